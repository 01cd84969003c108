// Verifying an hour's recording in process, as the score server does with
// each one it is sent: the recording made by the recorder itself, of an
// hour of random play with Start again after every game over.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "hour_recording.h"
#include "sim/verify.h"

namespace {

std::string hour_recording() { return zorbin::hour_recording(2); }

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
