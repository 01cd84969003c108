// The game in a web page: the page's script calls these functions with the
// host clock (milliseconds of performance.now() since the game started) and
// the browser's key codes, and reads back what to show. The playfield's
// pictures are painted here into a 650 x 505 RGBA frame the page copies to
// its canvas where it changed; the labels are handed over as a list so the
// page can draw their text at the screen's own resolution.
//
// Every function that delivers something first runs the session up to the
// host clock, as the window does when an event arrives.
//
// Every game is recorded as it is played: the page can hand out the
// recording of the game so far, a zorbin-sim script that replays it. A
// recording opened in the page is played at its own pace on a new program
// run, as the window's --replay does; then the game is the player's.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "recording/replay.h"
#include "session/session.h"

namespace zorbin {
namespace {

constexpr std::size_t kFrameBytes =
    static_cast<std::size_t>(kPlayfieldWidth) * kPlayfieldHeight * 4;
constexpr std::size_t kTileBytes = static_cast<std::size_t>(kPictureSize) * kPictureSize * 4;

// What the page reads of one label (plain 32-bit words, in this order).
struct LabelOut {
  std::int32_t x, y, width, height;  // playfield pixels
  std::int32_t rgb;                  // 0xRRGGBB
  std::int32_t centipoints;          // the size in hundredths of a point
  std::int32_t bold, italic;
  std::int32_t caption;  // address of the caption's UTF-8 bytes
  std::int32_t caption_length;
};

std::int32_t address(const void* p) {
  return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(p));
}

class WebGame {
 public:
  explicit WebGame(std::uint64_t seed)
      : recorder_(seed,
                  [this](std::string_view line) {
                    target_->append(line);
                    target_->push_back('\n');
                    return true;
                  }),
        session_(seed, [this](const HandlerRun& run) { recorder_.handler(run); }) {
    for (int k = 0; k < static_cast<int>(Picture::Count); ++k) {
      std::uint8_t* t = tiles_[static_cast<std::size_t>(k)].data();
      for (int y = 0; y < kPictureSize; ++y) {
        for (int x = 0; x < kPictureSize; ++x) {
          const std::uint32_t rgb = pixel(static_cast<Picture>(k), x, y);
          *t++ = static_cast<std::uint8_t>(rgb >> 16);
          *t++ = static_cast<std::uint8_t>(rgb >> 8);
          *t++ = static_cast<std::uint8_t>(rgb);
          *t++ = 0xFF;
        }
      }
    }
  }

  Session& session() { return session_; }
  std::uint8_t* frame() { return frame_.data(); }

  // --- Time and input, as the window delivers them ---
  void advance_to(std::int64_t host_ms) {
    if (replay_ && !replay_->done()) {
      replay_->advance_to(host_ms);
    } else {
      session_.advance_to(host_ms);
    }
  }
  std::optional<std::int64_t> next_wake() const {
    return replaying() ? replay_->next_wake() : session_.next_wake();
  }
  // While a recording plays, the keys and the menu are its own; only Exit
  // still ends the program.
  bool replaying() const { return replay_ && !replay_->done(); }
  void ended_now() {
    if (session_.ended()) recording_done();
  }

  // --- Recordings ---
  // The game so far as a script: the lines up to now, then the wait to now,
  // the record as it stands and, after Exit, `menu exit`.
  const std::string& recording() {
    if (finished_) return text_;
    Recorder so_far = recorder_;
    std::string tail;
    target_ = &tail;
    so_far.finish(session_.now(), session_.settled());
    target_ = &text_;
    snapshot_ = text_ + tail;
    return snapshot_;
  }
  void recording_done() {
    if (finished_) return;
    recorder_.finish(session_.now(), session_.settled());
    finished_ = true;
  }
  void play(std::unique_ptr<ScriptReader> script, std::int64_t host_ms) {
    replay_.emplace(session_, std::move(script));
    replay_->start(host_ms);
  }
  // 0 no replay, 1 playing, 2 played to its end, 3 it differs from the recording.
  int replay_state() const {
    if (!replay_) return 0;
    if (!replay_->done()) return 1;
    return replay_->failure() ? 3 : 2;
  }
  std::string replay_failure() const {
    return replay_ && replay_->failure() ? *replay_->failure() : std::string();
  }

  // Brings the frame up to date where the screen changed; returns how many
  // rectangles changed (their x, y, width, height are at damage()).
  int take_damage() {
    damage_.clear();
    for (const PixelRect& d : session_.take_damage()) {
      const PixelRect r = clipped(d);
      if (r.empty()) continue;
      paint(r);
      damage_.insert(damage_.end(), {r.x, r.y, r.width, r.height});
    }
    return static_cast<int>(damage_.size() / 4);
  }
  const std::int32_t* damage() const { return damage_.data(); }

  // The visible labels in drawing order; returns how many (at labels()).
  int list_labels() {
    session_.draw_labels(kPlayfieldRect, draw_.labels);
    labels_.clear();
    for (const DrawLabel& l : draw_.labels) {
      const LabelStyle& s = *l.style;
      labels_.push_back({l.box.x, l.box.y, l.box.width, l.box.height,
                         (s.colour.r << 16) | (s.colour.g << 8) | s.colour.b,
                         static_cast<std::int32_t>(std::lround(s.points * 100)), s.bold, s.italic,
                         address(l.caption.data()), static_cast<std::int32_t>(l.caption.size())});
    }
    return static_cast<int>(labels_.size());
  }
  const LabelOut* labels() const { return labels_.data(); }

 private:
  static PixelRect clipped(const PixelRect& d) {
    const int x0 = std::max(d.x, 0);
    const int y0 = std::max(d.y, 0);
    const int x1 = std::min(d.x + d.width, kPlayfieldWidth);
    const int y1 = std::min(d.y + d.height, kPlayfieldHeight);
    return {x0, y0, x1 - x0, y1 - y0};
  }

  // Black, then every picture that reaches into the clip, in drawing order.
  void paint(const PixelRect& clip) {
    for (int y = clip.y; y < clip.y + clip.height; ++y) {
      std::memset(at(clip.x, y), 0, static_cast<std::size_t>(clip.width) * 4);
      for (int x = clip.x; x < clip.x + clip.width; ++x) at(x, y)[3] = 0xFF;
    }
    session_.draw_images(clip, draw_.images);
    for (const DrawImage& im : draw_.images) {
      const std::uint8_t* tile = tiles_[static_cast<std::size_t>(im.picture)].data();
      const int x0 = std::max(im.x, clip.x);
      const int x1 = std::min(im.x + kPictureSize, clip.x + clip.width);
      const int y0 = std::max(im.y, clip.y);
      const int y1 = std::min(im.y + kPictureSize, clip.y + clip.height);
      if (x0 >= x1) continue;
      for (int y = y0; y < y1; ++y) {
        const std::uint8_t* src =
            tile + (static_cast<std::size_t>(y - im.y) * kPictureSize + (x0 - im.x)) * 4;
        std::memcpy(at(x0, y), src, static_cast<std::size_t>(x1 - x0) * 4);
      }
    }
  }

  std::uint8_t* at(int x, int y) {
    return frame_.data() + (static_cast<std::size_t>(y) * kPlayfieldWidth + x) * 4;
  }

  std::string text_;  // the recording's lines so far
  std::string* target_ = &text_;
  std::string snapshot_;
  bool finished_ = false;
  Recorder recorder_;
  Session session_;
  std::optional<Replay> replay_;
  std::array<std::array<std::uint8_t, kTileBytes>, static_cast<std::size_t>(Picture::Count)>
      tiles_{};
  std::vector<std::uint8_t> frame_ = std::vector<std::uint8_t>(kFrameBytes, 0);
  std::vector<std::int32_t> damage_;
  DrawList draw_;
  std::vector<LabelOut> labels_;
};

std::unique_ptr<WebGame> game;
// Text between the page and the game: a recording either way, a message.
std::string text;

// The host clock comes as a double from the page; whole milliseconds here.
std::int64_t ms(double host_ms) { return host_ms > 0 ? static_cast<std::int64_t>(host_ms) : 0; }

bool running() { return game && !game->session().ended(); }

}  // namespace
}  // namespace zorbin

using zorbin::game;
using zorbin::ms;
using zorbin::running;
using zorbin::text;

extern "C" {

// A new program run: the form loads at host clock 0 with the random source
// at the seed (two 32-bit halves).
EMSCRIPTEN_KEEPALIVE void zw_start(std::uint32_t seed_low, std::uint32_t seed_high) {
  game.reset();
  game = std::make_unique<zorbin::WebGame>((std::uint64_t{seed_high} << 32) | seed_low);
}

EMSCRIPTEN_KEEPALIVE void zw_advance(double host_ms) {
  if (!running()) return;
  game->advance_to(ms(host_ms));
  game->ended_now();
}

EMSCRIPTEN_KEEPALIVE void zw_key_down(int code, double host_ms) {
  if (!running() || game->replaying()) return;
  game->advance_to(ms(host_ms));
  game->session().key_down(code);
}

EMSCRIPTEN_KEEPALIVE void zw_key_up(int code, double host_ms) {
  if (!running() || game->replaying()) return;
  game->advance_to(ms(host_ms));
  game->session().key_up(code);
}

// The page lost the focus or went out of sight.
EMSCRIPTEN_KEEPALIVE void zw_release_keys(double host_ms) {
  if (!running() || game->replaying()) return;
  game->advance_to(ms(host_ms));
  game->session().release_keys();
}

// 0 Start, 1 Stop, 2 Exit.
EMSCRIPTEN_KEEPALIVE void zw_menu(int command, double host_ms) {
  if (!running() || command < 0 || command > 2) return;
  const auto c = static_cast<zorbin::MenuCommand>(command);
  if (game->replaying() && c != zorbin::MenuCommand::Exit) return;
  game->advance_to(ms(host_ms));
  game->session().menu(c);
  game->ended_now();
}

// Bit 0: the program has ended; bits 1 to 4: File, Start, Stop, Exit
// enabled; bits 5 and 6: the replay's state (see replay_state).
EMSCRIPTEN_KEEPALIVE int zw_status() {
  if (!game) return 1;
  const zorbin::MenuState m = game->session().menu_state();
  return (game->session().ended() ? 1 : 0) | (m.file ? 2 : 0) | (m.start ? 4 : 0) |
         (m.stop ? 8 : 0) | (m.exit ? 16 : 0) | (game->replay_state() << 5);
}

// When the page must wake next (host clock), or -1 while nothing is due.
EMSCRIPTEN_KEEPALIVE double zw_next_wake() {
  if (!running()) return -1;
  const auto next = game->next_wake();
  return next ? static_cast<double>(*next) : -1.0;
}

EMSCRIPTEN_KEEPALIVE std::uint8_t* zw_frame() { return game ? game->frame() : nullptr; }
EMSCRIPTEN_KEEPALIVE int zw_take_damage() { return game ? game->take_damage() : 0; }
EMSCRIPTEN_KEEPALIVE const std::int32_t* zw_damage() { return game ? game->damage() : nullptr; }
EMSCRIPTEN_KEEPALIVE int zw_list_labels() { return game ? game->list_labels() : 0; }
EMSCRIPTEN_KEEPALIVE const void* zw_labels() { return game ? game->labels() : nullptr; }

// The text buffer: the page writes `length` bytes there, or reads
// zw_text_length() bytes from it.
EMSCRIPTEN_KEEPALIVE char* zw_text(int length) {
  if (length >= 0) text.assign(static_cast<std::size_t>(length), '\0');
  return text.data();
}
EMSCRIPTEN_KEEPALIVE int zw_text_length() { return static_cast<int>(text.size()); }

// The recording of the game so far into the text buffer; returns its length.
EMSCRIPTEN_KEEPALIVE int zw_recording(double host_ms) {
  if (!game) return 0;
  if (running()) {
    game->advance_to(ms(host_ms));
    game->ended_now();
  }
  text = game->recording();
  return zw_text_length();
}

// Plays the recording in the text buffer on a new program run. Returns 1,
// or 0 with the reason in the text buffer when it is no recording to play.
EMSCRIPTEN_KEEPALIVE int zw_replay() {
  zorbin::ScriptReader check_reader(std::make_unique<zorbin::TextSource>(text));
  const zorbin::ScriptCheck check = zorbin::check_script(check_reader);
  if (check.error || check.empty) {
    text = check.error ? *check.error : "the file is empty";
    return 0;
  }
  game.reset();
  game = std::make_unique<zorbin::WebGame>(check.seed);
  game->play(std::make_unique<zorbin::ScriptReader>(
                 std::make_unique<zorbin::TextSource>(std::exchange(text, std::string()))),
             0);
  return 1;
}

// Why the replay stopped short ("line N: expected ..."), into the text buffer.
EMSCRIPTEN_KEEPALIVE int zw_replay_failure() {
  text = game ? game->replay_failure() : std::string();
  return zw_text_length();
}

}  // extern "C"
