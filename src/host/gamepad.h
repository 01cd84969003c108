// A gamepad as keys of the game, the same for every front end: the d-pad
// and the left stick are the arrows, the bottom face button is Space and
// Start is F2 (which the host makes Start). The stick presses an arrow when
// it leans past kStickPress of its way and lets go only back under
// kStickRelease, so a stick resting near the edge of its dead zone does not
// chatter.
#pragma once

#include <array>
#include <vector>

namespace zorbin {

struct PadState {
  bool up = false, down = false, left = false, right = false;  // the d-pad
  bool south = false;                                          // the bottom face button
  bool start = false;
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
  // then presses, each in the order of the codes.
  std::vector<Change> update(const PadState& now);
  // Every key of the pad up (the pad went away); what to release.
  std::vector<Change> release_all();

 private:
  // The codes: Left, Up, Right, Down, Space, F2.
  static constexpr std::array<int, 6> kCodes = {37, 38, 39, 40, 32, 113};
  std::array<bool, 6> held_{};
  // Which way the stick counts as leaning, with hysteresis.
  bool stick_left_ = false, stick_right_ = false, stick_up_ = false, stick_down_ = false;
};

}  // namespace zorbin
