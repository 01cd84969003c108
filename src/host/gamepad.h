// A gamepad as keys of the game, the same for every front end: the d-pad
// and the left stick are the arrows, the bottom face button is Space and
// Start is F2 (which the host makes Start); Back (Select) is no key of the
// game: the host makes each press of it the pause. The stick presses an arrow when
// it leans past kStickPress of its way and lets go only back under
// kStickRelease, so a stick resting near the edge of its dead zone does not
// chatter. A front end only reads its pads into a PadState and hands it to
// Host::pad; the host keeps a PadKeys and presses and lets go of the keys.
#pragma once

#include <array>
#include <vector>

#include "playfield/key_codes.h"

namespace zorbin {

// What a front end reads of its pads, merged into one (any button held, the
// stick leaning furthest). No pad at all is the state of a pad at rest.
struct PadState {
  bool up = false, down = false, left = false, right = false;  // the d-pad
  bool south = false;                                          // the bottom face button
  bool start = false;
  bool back = false;                // Back, Select: pauses and goes on
  double stick_x = 0, stick_y = 0;  // the left stick, -1 .. 1, y down
};

inline constexpr double kStickPress = 0.5;
inline constexpr double kStickRelease = 0.3;

class PadKeys {
 public:
  struct Change {
    int code;
    bool down;
    bool operator==(const Change&) const = default;
  };
  // The keys that go down or up as the pad goes to `now`: releases first,
  // then presses, each in the order of kCodes.
  std::vector<Change> update(const PadState& now);

  // The pad's keys, in the order they are given.
  static constexpr std::array<int, 6> kCodes = {kKeyLeft, kKeyUp,    kKeyRight,
                                                kKeyDown, kKeySpace, kKeyF2};

 private:
  std::array<bool, kCodes.size()> held_{};
  // Which way the stick counts as leaning, with hysteresis.
  bool stick_left_ = false, stick_right_ = false, stick_up_ = false, stick_down_ = false;
};

}  // namespace zorbin
