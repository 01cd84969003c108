#include "host/gamepad.h"

#include <cstddef>

namespace zorbin {

namespace {

// A leaning of the stick along one way: pressed past kStickPress, held
// until back under kStickRelease.
bool lean(bool was, double along) { return was ? along > kStickRelease : along > kStickPress; }

}  // namespace

std::vector<PadKeys::Change> PadKeys::update(const PadState& now) {
  stick_left_ = lean(stick_left_, -now.stick_x);
  stick_right_ = lean(stick_right_, now.stick_x);
  stick_up_ = lean(stick_up_, -now.stick_y);
  stick_down_ = lean(stick_down_, now.stick_y);
  const std::array<bool, kCodes.size()> want = {
      now.left || stick_left_, now.up || stick_up_, now.right || stick_right_,
      now.down || stick_down_, now.south,           now.start};
  std::vector<Change> changes;
  for (bool down : {false, true}) {
    for (std::size_t k = 0; k < kCodes.size(); ++k) {
      if (want[k] == down && held_[k] != down) {
        held_[k] = down;
        changes.push_back({kCodes[k], down});
      }
    }
  }
  return changes;
}

}  // namespace zorbin
