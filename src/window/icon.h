// The game's icon, from the same pixel art as the game: the player's set A.
#pragma once

#include <QImage>

namespace zorbin {

// The player's set A, 34 x 34, the black around him left clear.
QImage player_figure();

// The icon as a square PNG of `size` pixels: make_icon SIZE FILE. Returns
// the exit status.
int make_icon_main(int argc, char** argv);

}  // namespace zorbin
