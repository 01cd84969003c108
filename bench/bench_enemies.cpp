// The game tick with all four enemies in play: the player standing at the start
// place, the lift running, every check of the tick made. Each figure comes with
// its ratio to the same ticks with the rule tables evaluated row by row.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "against_reference.h"
#include "sim/sim.h"

namespace zorbin {
namespace {

struct Start {
  i32 x, y, dir;
};

// Walking on the upper floors, two of them just out of their pipes, none near the bottom.
constexpr std::array<Start, 4> kStarts = {{
    {750, 1315, 1},
    {8500, 1315, 3},
    {250, 2565, 1},
    {2000, 2565, 1},
}};

// Every so many ticks the enemies are put back, so all four stay in play
// and none reaches the player.
constexpr int kRound = 32;

void put_back(Frmzorbin& f) {
  for (std::size_t k = 0; k < 4; ++k) {
    f.enemyactive[k] = 1;
    f.enemyemerge[k] = 22;
    f.enemyx[k] = kStarts[k].x;
    f.enemyy[k] = kStarts[k].y;
    f.enemydir[k] = kStarts[k].dir;
    f.enemystep[k] = 0;
  }
}

std::int64_t in_play(const Frmzorbin& f) {
  return f.enemyactive[0] + f.enemyactive[1] + f.enemyactive[2] + f.enemyactive[3];
}

using Clock = std::chrono::steady_clock;

void report(benchmark::State& state, Clock::time_point start, std::int64_t seen) {
  const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  const auto ticks = static_cast<double>(state.iterations());
  state.counters["ns_per_tick"] = ns / ticks;
  state.counters["enemies_in_play"] = static_cast<double>(seen) / ticks;
}

// Four enemies kept in play: STEP runs once an iteration, and the enemies
// are put back every round before they walk out of play. The rules are
// evaluated as `evaluation` says; with `compare`, the ratio to the plain
// reference follows, measured on the same game.
template <typename Step>
void in_rounds(benchmark::State& state, Evaluation evaluation, bool compare, Step step) {
  Sim sim(11);
  sim.run("menu start\nkeydown 65\n");
  Frmzorbin& f = sim.form();
  f.evaluation = evaluation;
  put_back(f);
  int n = 0;
  std::int64_t seen = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    step(f);
    seen += in_play(f);
    if (++n == kRound) {
      n = 0;
      put_back(f);
    }
  }
  report(state, start, seen);
  state.counters["player_killed"] = f.dying;  // 0: no death cut the work short
  if (!compare) return;
  bench::against_reference(
      state, [&](Evaluation e) { f.evaluation = e; },
      [&] {
        constexpr int kRounds = 500;
        for (int r = 0; r < kRounds; ++r) {
          put_back(f);
          for (int t = 0; t < kRound; ++t) step(f);
        }
        benchmark::DoNotOptimize(f.enemyx);
        return std::int64_t{kRounds} * kRound;
      });
}

void tick(Frmzorbin& f) { f.Tmr2_Timer(); }

void enemies_and_contact(Frmzorbin& f) {
  f.vihollisliike();
  f.enemy_contact();
}

void BM_TickFourEnemiesReference(benchmark::State& state) {
  in_rounds(state, Evaluation::in_order, false, tick);
}
BENCHMARK(BM_TickFourEnemiesReference);

void BM_TickFourEnemies(benchmark::State& state) {
  in_rounds(state, Evaluation::indexed, true, tick);
}
BENCHMARK(BM_TickFourEnemies);

// The enemies' share of the tick.
void BM_EnemiesAndContact(benchmark::State& state) {
  in_rounds(state, Evaluation::indexed, true, enemies_and_contact);
}
BENCHMARK(BM_EnemiesAndContact);

}  // namespace
}  // namespace zorbin
