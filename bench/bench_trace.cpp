// zorbin-sim's trace per printed line over ten minutes of random play, beside
// the same play with no trace; and `zorbin-sim --no-trace` checking a
// recording of an hour's random play, its expect lines and all.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <istream>
#include <ostream>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "recording/replay.h"
#include "sim/sim.h"

namespace {

// Random play of total_ms: Start, keys pressed and let go, waits, now and
// then Start again after a game over, as a script.
std::string random_game(std::int64_t total_ms, std::uint32_t seed) {
  std::mt19937 random(seed);
  const auto pick = [&](unsigned n) { return random() % n; };
  constexpr std::array<int, 5> kKeys = {zorbin::kKeyLeft, zorbin::kKeyUp, zorbin::kKeyRight,
                                        zorbin::kKeyDown, zorbin::kKeySpace};
  constexpr std::array<std::int64_t, 9> kWaits = {1, 16, 35, 70, 70, 140, 300, 700, 1500};
  std::string script = "seed " + std::to_string(seed) + "\nmenu start\n";
  std::vector<int> held;
  for (std::int64_t t = 0; t < total_ms;) {
    const unsigned c = pick(100);
    if (c < 45) {
      const std::int64_t w = std::min(total_ms - t, kWaits[pick(kWaits.size())]);
      script += "wait " + std::to_string(w) + "\n";
      t += w;
    } else if (c < 75) {
      const int key = kKeys[pick(kKeys.size())];
      script += "keydown " + std::to_string(key) + "\n";
      held.push_back(key);
    } else if (c < 97) {
      if (held.empty()) continue;
      const std::size_t k = pick(static_cast<unsigned>(held.size()));
      script += "keyup " + std::to_string(held[k]) + "\n";
      held.erase(held.begin() + static_cast<std::ptrdiff_t>(k));
    } else {
      script += "menu start\n";
    }
  }
  return script;
}

// Takes the trace and keeps only how many lines it had.
class LineCounter : public std::streambuf {
 public:
  std::int64_t lines = 0;

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    for (std::streamsize k = 0; k < n; ++k) lines += s[k] == '\n';
    return n;
  }
  int_type overflow(int_type c) override {
    if (c == '\n') ++lines;
    return traits_type::not_eof(c);
  }
};

const std::string& ten_minutes() {
  static const std::string script = random_game(std::int64_t{10} * 60 * 1000, 1);
  return script;
}

void BM_TracePerLine(benchmark::State& state) {
  std::int64_t lines = 0;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
    LineCounter counter;
    std::ostream out(&counter);
    zorbin::Sim sim(0, &out);
    sim.run(ten_minutes());
    lines += counter.lines;
  }
  state.counters["lines"] = static_cast<double>(lines) / static_cast<double>(state.iterations());
  state.counters["time_per_line"] = benchmark::Counter(
      static_cast<double>(lines), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TracePerLine)->Unit(benchmark::kMillisecond);

// The same play with no trace: what the game itself costs of each line.
void BM_NoTracePerLine(benchmark::State& state) {
  std::int64_t lines = 0;
  {
    LineCounter counter;
    std::ostream out(&counter);
    zorbin::Sim sim(0, &out);
    sim.run(ten_minutes());
    lines = counter.lines;
  }
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
    zorbin::Sim sim(0);
    sim.run(ten_minutes());
    benchmark::DoNotOptimize(sim.form().score);
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["time_per_line"] =
      benchmark::Counter(static_cast<double>(lines) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NoTracePerLine)->Unit(benchmark::kMillisecond);

// An hour's random play as the recording of it: the script, then where it
// ends as expect lines.
std::string hour_recording() {
  std::string script = random_game(std::int64_t{60} * 60 * 1000, 2);
  zorbin::Sim sim(0);
  sim.run(script);
  for (const std::string& line : zorbin::expect_lines(sim.session().settled())) {
    script += line;
    script += '\n';
  }
  return script;
}

// The whole program on it, as `zorbin-sim --no-trace RECORDING` runs.
void BM_NoTraceChecksAnHourRecording(benchmark::State& state) {
  const std::string recording = hour_recording();
  std::array<char, 16> name = {"zorbin-sim"};
  std::array<char, 16> option = {"--no-trace"};
  std::array<char*, 3> argv = {name.data(), option.data(), nullptr};
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
    std::istringstream in(recording);
    std::ostringstream out, err;
    if (zorbin::sim_main(2, argv.data(), in, out, err) != 0 || !out.str().empty()) {
      state.SkipWithError("the recording did not check");
      break;
    }
  }
  state.counters["recording_bytes"] = static_cast<double>(recording.size());
}
BENCHMARK(BM_NoTraceChecksAnHourRecording)->Unit(benchmark::kMillisecond);

}  // namespace
