// The ratio of a benchmark's figure to the same work with the rule tables
// evaluated row by row in table order (the plain reference), measured in the
// same run: short stretches of each, taken in turn, so that a noisy machine
// weighs on both alike.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>

#include "game/frmzorbin.h"

namespace zorbin::bench {

// PREPARE(evaluation) sets up one stretch of the work with the rules
// evaluated that way, off the clock; RUN() then does it and returns how many
// ticks it ran. Adds the counters reference_ns (a tick of the reference) and
// vs_reference (this figure's share of it: the median over the rounds of
// indexed / in order).
template <typename Prepare, typename Run>
void against_reference(benchmark::State& state, Prepare prepare, Run run) {
  using Clock = std::chrono::steady_clock;
  constexpr int kRounds = 11;
  const auto per_tick = [&](Evaluation e) {
    prepare(e);
    const auto start = Clock::now();
    const std::int64_t ticks = run();
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
           static_cast<double>(ticks);
  };
  std::array<double, kRounds> ratio{};
  std::array<double, kRounds> reference{};
  for (int r = 0; r < kRounds; ++r) {
    // Which goes first alternates, so neither always runs on a warm cache.
    double indexed = 0;
    double in_order = 0;
    if (r % 2 == 0) {
      indexed = per_tick(Evaluation::indexed);
      in_order = per_tick(Evaluation::in_order);
    } else {
      in_order = per_tick(Evaluation::in_order);
      indexed = per_tick(Evaluation::indexed);
    }
    ratio[static_cast<std::size_t>(r)] = indexed / in_order;
    reference[static_cast<std::size_t>(r)] = in_order;
  }
  const auto median = [](std::array<double, kRounds> v) {
    std::nth_element(v.begin(), v.begin() + kRounds / 2, v.end());
    return v[kRounds / 2];
  };
  state.counters["vs_reference"] = median(ratio);
  state.counters["reference_ns"] = median(reference);
}

}  // namespace zorbin::bench
