// What the page's script and the game's wasm (web_game.cpp) read of each
// other besides the exported functions, written once: the records the wasm
// lays out in its memory, the status word's bits and the menu commands.
// tools/key_codes_js.cpp writes them out for the page when it is built.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/host.h"
#include "session/session.h"

namespace zorbin::page {

// One label as the page reads it (32-bit words, in this order).
struct LabelOut {
  std::int32_t x, y, width, height;  // playfield pixels
  std::int32_t rgb;                  // 0xRRGGBB
  float font_pixels;                 // the face's size in device pixels
  std::int32_t weight;               // kLabelWeightBold or kLabelWeightNormal
  std::int32_t italic;
  std::int32_t caption;  // address of the caption's UTF-8 bytes
  std::int32_t caption_length;
};
static_assert(sizeof(LabelOut) == 10 * sizeof(std::int32_t));

// One place where the frame changed, in playfield pixels (32-bit words).
struct DamageOut {
  std::int32_t x, y, width, height;
};
static_assert(sizeof(DamageOut) == 4 * sizeof(std::int32_t));

// Where the playfield goes (zw_place), as doubles: device pixels, whole 1
// or 0, the whole scale to draw at and the scale.
struct PlaceOut {
  double x, y, width, height, whole, upscale, scale;
};
static_assert(sizeof(PlaceOut) == 7 * sizeof(double));

// The bits of zw_status.
inline constexpr int kStatusEnded = 1 << 0;  // the program has ended
inline constexpr int kStatusFile = 1 << 1;   // File enabled
// The item of MenuCommand k enabled: kStatusMenu << k.
inline constexpr int kStatusMenu = 1 << 2;
// The replay's state (ReplayState) in the bits from kStatusReplayShift on.
inline constexpr int kStatusReplayShift = 5;
inline constexpr int kStatusReplayMask = 3;
// The game is paused.
inline constexpr int kStatusPaused = 1 << 7;

// The menu's commands by the names the page gives them.
struct MenuName {
  std::string_view name;
  MenuCommand command;
};
inline constexpr MenuName kMenuNames[] = {
    {"start", MenuCommand::Start}, {"stop", MenuCommand::Stop}, {"exit", MenuCommand::Exit}};

// The replay's states by name.
struct ReplayName {
  std::string_view name;
  ReplayState state;
};
inline constexpr ReplayName kReplayNames[] = {{"none", ReplayState::None},
                                              {"playing", ReplayState::Playing},
                                              {"played", ReplayState::Played},
                                              {"differs", ReplayState::Differs}};

constexpr int status_bits(bool ended, const MenuState& m, ReplayState replay, bool paused) {
  const auto item = [](bool on, MenuCommand c) {
    return on ? kStatusMenu << static_cast<int>(c) : 0;
  };
  return (ended ? kStatusEnded : 0) | (m.file ? kStatusFile : 0) |
         item(m.start, MenuCommand::Start) | item(m.stop, MenuCommand::Stop) |
         item(m.exit, MenuCommand::Exit) | (static_cast<int>(replay) << kStatusReplayShift) |
         (paused ? kStatusPaused : 0);
}
static_assert(static_cast<int>(ReplayState::Differs) <= kStatusReplayMask);
static_assert((kStatusMenu << static_cast<int>(MenuCommand::Exit)) < (1 << kStatusReplayShift));
static_assert((kStatusReplayMask << kStatusReplayShift) < kStatusPaused);

}  // namespace zorbin::page
