// Prints the recording of MINUTES of random play at SEED (random_play.h),
// for the exporter's tests and benchmarks.
#include <cstdio>
#include <string>

#include "random_play.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: random_recording MINUTES SEED\n");
    return 2;
  }
  bool ok = true;
  zorbin::random_play(
      std::stoll(argv[1]) * 60 * 1000, std::stoull(argv[2]), [&](std::string_view line) {
        ok = ok && std::fwrite(line.data(), 1, line.size(), stdout) == line.size() &&
             std::fputc('\n', stdout) != EOF;
        return ok;
      });
  return ok && std::fflush(stdout) == 0 ? 0 : 1;
}
