// zorbin-remake: the game in a desktop window.
#include "window/program.h"

int main(int argc, char** argv) { return zorbin::window_main(argc, argv); }
