// Verifying an hour's recording in process, as the score server does with
// each one it is sent: the recording made by the recorder itself, of an
// hour of random play with Start again after every game over.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "playfield/key_codes.h"
#include "recording/replay.h"
#include "session/session.h"
#include "sim/verify.h"

namespace {

std::string hour_recording() {
  std::string text;
  zorbin::Recorder recorder(2, [&](std::string_view line) {
    text += line;
    text += '\n';
    return true;
  });
  zorbin::Session session(2, [&](const zorbin::HandlerRun& run) { recorder.handler(run); });
  std::mt19937 random(2);
  const auto pick = [&](unsigned n) { return random() % n; };
  constexpr std::array<int, 5> kKeys = {zorbin::kKeyLeft, zorbin::kKeyUp, zorbin::kKeyRight,
                                        zorbin::kKeyDown, zorbin::kKeySpace};
  constexpr std::array<std::int64_t, 9> kWaits = {1, 16, 35, 70, 70, 140, 300, 700, 1500};
  constexpr std::int64_t kHour = std::int64_t{60} * 60 * 1000;
  std::vector<int> held;
  session.menu(zorbin::MenuCommand::Start);
  while (session.now() < kHour) {
    const unsigned c = pick(100);
    if (c < 45) {
      session.run_for(std::min(kHour - session.now(), kWaits[pick(kWaits.size())]));
    } else if (c < 75) {
      const int key = kKeys[pick(kKeys.size())];
      session.key_down(key);
      held.push_back(key);
    } else if (c < 97) {
      if (held.empty()) continue;
      const std::size_t k = pick(static_cast<unsigned>(held.size()));
      session.key_up(held[k]);
      held.erase(held.begin() + static_cast<std::ptrdiff_t>(k));
    } else {
      session.menu(zorbin::MenuCommand::Start);
    }
  }
  recorder.finish(session.now(), session.settled());
  return text;
}

void BM_VerifyAnHourRecording(benchmark::State& state) {
  const std::string recording = hour_recording();
  std::size_t games = 0;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
    const zorbin::Verdict v = zorbin::verify_recording(recording);
    if (v.status != 0) {
      state.SkipWithError(v.message.c_str());
      break;
    }
    games = v.games.size();
  }
  state.counters["recording_bytes"] = static_cast<double>(recording.size());
  state.counters["games"] = static_cast<double>(games);
  state.counters["hours_a_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VerifyAnHourRecording)->Unit(benchmark::kMillisecond);

}  // namespace
