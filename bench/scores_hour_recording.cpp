// Writes the recording of an hour's random play to standard output, made by
// the game's own recorder: the body the score server's load benchmark
// sends (bench/scores_load.sh). An hour of play with Start again after
// every game over, the size of a real hour's recording.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "playfield/key_codes.h"
#include "recording/replay.h"
#include "session/session.h"

int main(int argc, char** argv) {
  const std::uint64_t seed = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 3;
  std::string text;
  zorbin::Recorder recorder(seed, [&](std::string_view line) {
    text += line;
    text += '\n';
    return true;
  });
  zorbin::Session session(seed, [&](const zorbin::HandlerRun& run) { recorder.handler(run); });
  std::mt19937 random(static_cast<std::uint32_t>(seed));
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  constexpr std::array<int, 5> kKeys = {zorbin::kKeyLeft, zorbin::kKeyUp, zorbin::kKeyRight,
                                        zorbin::kKeyDown, zorbin::kKeySpace};
  constexpr std::array<std::int64_t, 9> kWaits = {1, 16, 35, 70, 70, 140, 300, 700, 1500};
  constexpr std::int64_t kHour = std::int64_t{60} * 60 * 1000;
  std::vector<int> held;
  session.menu(zorbin::MenuCommand::Start);
  while (session.now() < kHour) {
    const std::size_t c = pick(100);
    if (c < 45) {
      session.run_for(std::min(kHour - session.now(), kWaits[pick(kWaits.size())]));
    } else if (c < 75) {
      const int key = kKeys[pick(kKeys.size())];
      session.key_down(key);
      held.push_back(key);
    } else if (c < 97) {
      if (held.empty()) continue;
      const std::size_t k = pick(held.size());
      session.key_up(held[k]);
      held.erase(held.begin() + static_cast<std::ptrdiff_t>(k));
    } else {
      session.menu(zorbin::MenuCommand::Start);
    }
  }
  recorder.finish(session.now(), session.settled());
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    std::perror("scores_hour_recording");
    return 1;
  }
  return 0;
}
