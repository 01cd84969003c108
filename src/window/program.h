// The window program as a whole: arguments, the session, the window and Qt's event loop.
#pragma once

namespace zorbin {

// Returns the exit status.
int window_main(int argc, char** argv);

}  // namespace zorbin
