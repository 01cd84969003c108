// zorbin-export: a recording made into a moving picture, each frame what
// the window shows at that time of the game, through the host alone.
#pragma once

namespace zorbin {

// The program: the status it ends with (0 written, 1 the export failed,
// 2 a bad command line or a recording refused or that does not replay).
int export_main(int argc, char** argv);

}  // namespace zorbin
