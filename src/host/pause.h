// What the playfield shows while the game is paused: a black box over its
// middle with "Paused" on it and the key that goes on, drawn by the front
// end as labels over the pictures, like the game's own.
#pragma once

#include <array>

#include "host/input.h"
#include "playfield/geometry.h"
#include "session/session.h"

namespace zorbin {

// The box the cover takes, in playfield pixels: the place damaged when the
// pause begins and when it ends.
inline constexpr PixelRect kPauseCover = {175, 210, 300, 80};

// The cover's labels in drawing order (the box, "Paused", how to go on),
// the last telling the key of the source that paused: P on the keyboard,
// the Pause control on the touch pad, Back on a gamepad.
std::array<DrawLabel, 3> pause_labels(InputSource by);

}  // namespace zorbin
