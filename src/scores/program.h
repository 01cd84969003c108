// zorbin-scores: the score server and its commands (reverify, admin,
// submit), as one function for the one-line main in tools/.
#pragma once

namespace zorbin::scores {

int scores_main(int argc, char** argv);

}  // namespace zorbin::scores
