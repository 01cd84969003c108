// The sources of keys a host has (the keyboard, a touch screen's buttons, a
// gamepad), each holding its own keys, merged into the one keyboard the game
// knows: a KeyDown when the first source presses a code, and on every
// repeated press of a source that already holds it; a KeyUp when the last
// source holding the code lets it go. A source with no repeat of its own
// gets the keyboard's: while it holds a key, and no source that repeats by
// itself holds it too, the key is pressed again kRepeatDelayMs after the
// press and then every kRepeatIntervalMs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zorbin {

enum class InputSource : std::uint8_t { Keyboard, Touch, Gamepad };

struct InputSourceInfo {
  std::string_view name;  // as the page's script names it: SOURCE.touch
  bool repeats_itself;    // its presses already repeat while a key is held
};

inline constexpr std::array<InputSourceInfo, 3> kInputSources = {{
    {"keyboard", true},
    {"touch", false},
    {"gamepad", false},
}};

// The repeat of a held key where the source has none: the desktop's usual
// default (the X server's), a first repeat 660 ms after the press, then 25
// a second.
inline constexpr std::int64_t kRepeatDelayMs = 660;
inline constexpr std::int64_t kRepeatIntervalMs = 40;
// After a stall only this many repeats of the backlog are pressed; the rest
// are dropped, as the session drops the timers' backlog.
inline constexpr int kMaxRepeatBacklog = 5;

class KeySources {
 public:
  // A press of `code` by `source` at host_ms; true when the game is to get
  // a KeyDown for it.
  bool press(InputSource source, int code, std::int64_t host_ms);
  // A release; true when the game is to get a KeyUp for it (the source held
  // the code and no other source holds it).
  bool release(InputSource source, int code, std::int64_t host_ms);
  // Every source lets go of every key (the host lost the focus).
  void release_all();

  bool holds(InputSource source, int code) const;
  bool held(int code) const;

  // When the next repeat is due (host clock), or nothing while no key repeats.
  std::optional<std::int64_t> next_repeat() const;
  // The code of the earliest repeat due at or before host_ms and when it is
  // due, moving that key's repeat on; nothing when none is due. Of a long
  // backlog only the last kMaxRepeatBacklog repeats are given.
  struct Repeat {
    int code;
    std::int64_t at;
  };
  std::optional<Repeat> take_repeat(std::int64_t host_ms);

 private:
  struct Repeating {
    int code;
    std::int64_t due;
  };
  static constexpr std::size_t kSources = kInputSources.size();

  // Starts or stops the host's repeat of `code` as the sources now hold it;
  // a repeat that starts counts its delay from host_ms.
  void update_repeat(int code, std::int64_t host_ms);

  std::array<std::vector<int>, kSources> held_;  // each source's held codes
  std::vector<Repeating> repeating_;
};

}  // namespace zorbin
