// A game just started, with every house and mine taken off the field, so a
// case shows only the ones it needs. The player stands at the start place,
// which is also the pick-up place of house 19.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "playfield/geometry.h"
#include "sim/sim.h"

namespace zorbin::testing {

inline constexpr int kStartHouse = 19;  // picked up at (7500, 6315)

struct PlayedGame {
  Sim sim;
  Frmzorbin& f;

  explicit PlayedGame(std::uint64_t seed = 7) : sim(seed), f(sim.form()) {
    sim.run("menu start\n");
    clear_field();
  }

  void run(std::string_view script) { sim.run(script); }

  void clear_field() {
    for (std::size_t k = 0; k < f.Imgtalo1.size(); ++k) show_house(static_cast<int>(k), false);
    for (std::size_t k = 0; k < f.Imgmiina1.size(); ++k) show_mine(static_cast<int>(k), false);
  }

  void show_house(int k, bool on = true) {
    const auto n = static_cast<std::size_t>(k);
    f.Imgtalo1[n].Visible = on;
    f.Imgtalo2[n].Visible = on;
    f.Imgtalo3[n].Visible = on;
    f.Imgtalo4[n].Visible = on;
  }

  void show_mine(int k, bool on = true) {
    f.Imgmiina1[static_cast<std::size_t>(k)].Visible = on;
    f.Imgmiina2[static_cast<std::size_t>(k)].Visible = on;
  }

  void put_player(int x, int y) {
    sim.run("set playerx " + std::to_string(x) + "\nset playery " + std::to_string(y) + "\n");
  }

  // Any key at the banner starts the ticks; the first one runs 70 ms later.
  void first_tick() { sim.run("keydown 65\nwait 70\n"); }

  // The quarters n..n+3 of a player set stand with their top-left at (x, y).
  ::testing::AssertionResult set_at(int n, int x, int y) const {
    const auto& q = f.Imgoma;
    const auto k = static_cast<std::size_t>(n);
    bool placed = true;
    for (std::size_t e = 0; e < kQuarterOffsets.size(); ++e) {
      placed = placed && q[k + e].Left == x + kQuarterOffsets[e].dx &&
               q[k + e].Top == y + kQuarterOffsets[e].dy;
    }
    if (placed) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "set from Imgoma" << n << " is at (" << q[k].Left << ", " << q[k].Top << ") ("
           << q[k + 1].Left << ", " << q[k + 1].Top << ") (" << q[k + 2].Left << ", "
           << q[k + 2].Top << ") (" << q[k + 3].Left << ", " << q[k + 3].Top << "), not at (" << x
           << ", " << y << ")";
  }

  // How many of the quarters n..n+3 of a player set are visible.
  int shown(int n) const {
    int c = 0;
    for (int k = n; k < n + 4; ++k) c += f.Imgoma[static_cast<std::size_t>(k)].Visible ? 1 : 0;
    return c;
  }
};

}  // namespace zorbin::testing
