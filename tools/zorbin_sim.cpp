// zorbin-sim: the game without a window, driven by a script.
#include <iostream>

#include "sim/sim.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return zorbin::sim_main(argc, argv, std::cin, std::cout, std::cerr);
}
