// The game tick over a scripted play of section 1 (walking, climbing,
// crouching, jumping), with no trace: the time per tick of the model, and its
// ratio to the same play with the rule tables evaluated row by row.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "against_reference.h"
#include "sim/sim.h"

namespace {

using zorbin::kKeyDown;
using zorbin::kKeyLeft;
using zorbin::kKeyRight;
using zorbin::kKeySpace;
using zorbin::kKeyUp;

// Hold a key for some ticks, then let go.
struct Hold {
  int key;
  int ticks;
};

// From the start place on floor 5, with seed 0: left to the ladder at 6750,
// up to floor 4 and down again into a crouch, a long and a short jump to the
// left, on to the ladder at 750, up and down it, the walk back to the right
// and a long jump over the lift shaft. The player lives through all of it.
constexpr std::array<Hold, 11> kPlay = {{
    {kKeyLeft, 3},
    {kKeyUp, 6},
    {kKeyDown, 6},
    {kKeyLeft, 2},
    {kKeySpace, 7},
    {kKeySpace, 2},
    {kKeyLeft, 13},
    {kKeyUp, 6},
    {kKeyDown, 6},
    {kKeyRight, 26},
    {kKeySpace, 7},
}};

constexpr int kTickMs = 70;

int play_ticks() {
  int n = 0;
  for (const Hold& h : kPlay) n += h.ticks;
  return n;
}

void play(zorbin::Sim& sim) {
  for (const Hold& h : kPlay) {
    sim.keydown(h.key);
    sim.wait(static_cast<std::int64_t>(kTickMs) * h.ticks);
    sim.keyup(h.key);
  }
  benchmark::DoNotOptimize(sim.form().playerx);
}

void BM_TickSection1(benchmark::State& state) {
  const int per_play = play_ticks();
  std::int64_t ticks = 0;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
    state.PauseTiming();
    zorbin::Sim sim(0);
    sim.menu_start();
    state.ResumeTiming();
    play(sim);
    state.PauseTiming();
    if (sim.form().dying != 0 || !sim.form().Tmr2.Enabled()) {
      state.SkipWithError("the scripted play ended before its last tick");
      break;
    }
    state.ResumeTiming();
    ticks += per_play;
  }
  state.counters["ticks"] = static_cast<double>(per_play);
  state.counters["time_per_tick"] = benchmark::Counter(
      static_cast<double>(ticks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // The same play with the rule tables evaluated row by row: a few plays
  // each way, the games set up before the clock starts.
  constexpr int kPlays = 20;
  std::vector<std::unique_ptr<zorbin::Sim>> sims;
  zorbin::bench::against_reference(
      state,
      [&sims](zorbin::Evaluation e) {
        sims.clear();
        for (int p = 0; p < kPlays; ++p) {
          sims.push_back(std::make_unique<zorbin::Sim>(0));
          sims.back()->menu_start();
          sims.back()->form().evaluation = e;
        }
      },
      [&sims, per_play] {
        for (auto& sim : sims) play(*sim);
        return std::int64_t{kPlays} * per_play;
      });
}
BENCHMARK(BM_TickSection1)->Unit(benchmark::kMicrosecond);

}  // namespace
