// A game of section 1 started at 0 ms with seed 0, for the player's tests.
// With that seed the section's mines lie on floors 3 and 4 only (places 5, 6,
// 7, 9, 10), so floor 5 is clear. The first key starts the tick at the moment
// it is pressed; ticks then come every 70 ms, and a key event written after
// `ticks(n)` lands just after the n-th tick.
#pragma once

#include <ostream>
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

// The movement state the keys write: direction, climbdir, moving, then the
// key latches and the direction latches, each right, down, left, up.
struct Latches {
  int direction, climbdir, moving;
  int rightkey, downkey, leftkey, upkey;
  int goright, godown, goleft, goup;

  static Latches of(const Frmzorbin& f) {
    return {f.direction, f.climbdir, f.moving, f.rightkey, f.downkey, f.leftkey,
            f.upkey,     f.goright,  f.godown, f.goleft,   f.goup};
  }
  bool operator==(const Latches&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Latches& l) {
  return os << "direction " << l.direction << " climbdir " << l.climbdir << " moving " << l.moving
            << " keys " << l.rightkey << l.downkey << l.leftkey << l.upkey << " go " << l.goright
            << l.godown << l.goleft << l.goup;
}

}  // namespace zorbin::testing
