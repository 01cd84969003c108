// The key codes the form sees for Qt's keys.
#pragma once

#include <Qt>

namespace zorbin {

// The key code the form sees for a Qt key: 37 to 40 for the arrows, 32 for
// space, letters and digits as upper-case ASCII, other keys as the usual
// Windows virtual-key code where there is an obvious one. Returns 0 for an
// event that carries no key.
int key_code(int qt_key, Qt::KeyboardModifiers modifiers);

// P and the Pause key pause the game and go on: keys of the window, never
// of the game.
constexpr bool is_pause_key(int qt_key) { return qt_key == Qt::Key_P || qt_key == Qt::Key_Pause; }

}  // namespace zorbin
