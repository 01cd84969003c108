// Writes the recording of an hour's random play to standard output: the
// body the score server's load benchmark sends (bench/scores_load.sh).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hour_recording.h"

int main(int argc, char** argv) {
  const std::uint64_t seed = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 3;
  const std::string text = zorbin::hour_recording(seed);
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    std::perror("scores_hour_recording");
    return 1;
  }
  return 0;
}
