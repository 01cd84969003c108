// make_icon: writes the game's icon as a PNG, at build time.
#include "window/icon.h"

int main(int argc, char** argv) { return zorbin::make_icon_main(argc, argv); }
