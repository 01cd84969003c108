// The recording of an hour's random play, made by the game's own recorder
// (tests/random_play.h): keys pressed and let go at random, Start again
// after every game over, the size of a real hour's recording. What the
// verifier's benchmark checks and the score server's load benchmark sends.
#pragma once

#include <cstdint>
#include <string>

#include "random_play.h"

namespace zorbin {

inline std::string hour_recording(std::uint64_t seed) {
  return random_play(std::int64_t{60} * 60 * 1000, seed).text;
}

}  // namespace zorbin
