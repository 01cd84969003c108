// A game of section 1 started at 0 ms with seed 0, for the player's tests.
// With that seed the section's mines lie on floors 3 and 4 only (places 5, 6,
// 7, 9, 10), so floor 5 is clear. The first key starts the tick at the moment
// it is pressed; ticks then come every 70 ms, and a key event written after
// `ticks(n)` lands just after the n-th tick.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/sim.h"

namespace zorbin::testing {

inline constexpr int kTick = 70;

class Play {
 public:
  // `setup` runs after Start and before the first key (set lines).
  explicit Play(std::string_view setup = "") {
    sim_.run("menu start\n");
    sim_.run(setup);
  }

  void run(std::string_view script) { sim_.run(script); }
  void down(int key) { sim_.keydown(key); }
  void up(int key) { sim_.keyup(key); }
  void ticks(int n) { sim_.wait(static_cast<std::int64_t>(kTick) * n); }

  // Runs n ticks and gives the player's place after each.
  std::vector<std::pair<int, int>> path(int n) {
    std::vector<std::pair<int, int>> out;
    for (int k = 0; k < n; ++k) {
      ticks(1);
      out.emplace_back(f().playerx, f().playery);
    }
    return out;
  }

  // The Imgoma quarters (1 to 20) that are visible.
  std::vector<int> visible() const {
    std::vector<int> out;
    for (int q = 1; q <= 20; ++q) {
      if (sim_.form().Imgoma[static_cast<std::size_t>(q)].Visible) out.push_back(q);
    }
    return out;
  }

  Frmzorbin& f() { return sim_.form(); }
  Sim& sim() { return sim_; }

 private:
  Sim sim_{0};
};

}  // namespace zorbin::testing
