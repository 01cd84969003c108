// The key codes the form sees for Qt's keys.
#pragma once

#include <Qt>

namespace zorbin {

// The key code the form sees for a Qt key: 37 to 40 for the arrows, 32 for
// space, letters and digits as upper-case ASCII, other keys as the usual
// Windows virtual-key code where there is an obvious one. Returns 0 for an
// event that carries no key.
int key_code(int qt_key, Qt::KeyboardModifiers modifiers);

}  // namespace zorbin
