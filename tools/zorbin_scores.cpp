// zorbin-scores: the score table's server, every score proved by its recording.
#include "scores/program.h"

int main(int argc, char** argv) { return zorbin::scores::scores_main(argc, argv); }
