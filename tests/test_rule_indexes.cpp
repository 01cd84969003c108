// The game finds the rows of its rule tables through indexes worked out from
// the tables; these tests hold the indexes against the plain evaluation that
// tests every row in table order, over every place of the grid and the places
// between, beyond both walls, every lift height and every flag the rows read.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "enemies/sprites.h"
#include "game/frmzorbin.h"
#include "game/sets.h"
#include "playfield/geometry.h"
#include "sim/sim.h"

namespace zorbin {
namespace {

// ---- The grid ----

TEST(Grid, AFigureIsTwoTilesSquareFromItsTopLeftCorner) {
  std::array<Image, 4> q;
  place_2x2(q[0], q[1], q[2], q[3], 7500, 6315);
  const std::array<std::pair<i32, i32>, 4> want = {
      {{7500, 6315}, {7750, 6315}, {7500, 6565}, {7750, 6565}}};
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(q[k].Left, want[k].first) << "quarter " << k + 1;
    EXPECT_EQ(q[k].Top, want[k].second) << "quarter " << k + 1;
  }
}

TEST(Grid, RowsAndColumnsAreWholeTilesFromTheFloorsAndTheLeftWall) {
  struct Case {
    i32 v;
    int row, column;
  };
  const Case cases[] = {
      {65, 0, -1},    {1315, 5, -1},  {6315, 25, -1}, {7565, 30, -1}, {7815, -1, -1},
      {1314, -1, -1}, {1316, -1, -1}, {-185, -1, -1}, {0, -1, 2},     {-500, -1, 0},
      {-750, -1, -1}, {9250, -1, 39}, {9500, -1, 40}, {9750, -1, -1}, {249, -1, -1},
      {-499, -1, -1}, {8250, -1, 35},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(grid_row(c.v), c.row) << c.v;
    EXPECT_EQ(grid_column(c.v), c.column) << c.v;
  }
  for (std::size_t n = 0; n < kStandingRows.size(); ++n) {
    EXPECT_EQ(floor_near(kStandingRows[n] + 20), static_cast<int>(n) + 1);
    EXPECT_EQ(floor_near(kStandingRows[n] - 124), static_cast<int>(n) + 1);
    EXPECT_EQ(floor_near(kCrouchRows[n]), 0);
  }
}

// ---- What the sweeps visit ----

// Every column from four tiles left of the left wall to four right of the
// right one, and the places one twip beside each.
std::vector<i32> sweep_lefts() {
  std::vector<i32> xs;
  for (i32 x = -1000; x <= 10250; x += kTile) {
    for (i32 d : {-1, 0, 1}) xs.push_back(x + d);
  }
  return xs;
}

// Every row from one above the grid to one below it, and one twip beside each.
std::vector<i32> sweep_tops() {
  std::vector<i32> ys;
  for (int g = -1; g <= kGridRows; ++g) {
    for (i32 d : {-1, 0, 1}) ys.push_back(kRowOrigin + g * kTile + d);
  }
  return ys;
}

// 0 before the lift first moves, then every height of its cycle.
constexpr std::array<i16, 20> kLiftHeights = {0,    2075, 2330, 2570, 2825, 3080, 3320,
                                              3575, 3830, 4070, 4325, 4580, 4820, 5075,
                                              5315, 5570, 5825, 6075, 6320, 6570};

// The same game twice: one form evaluates the rules through the indexes, the
// other row by row in table order.
struct Twins {
  Frmzorbin indexed{3};
  Frmzorbin in_order{3};

  Twins() { in_order.evaluation = Evaluation::in_order; }

  template <typename F>
  void both(F&& f) {
    f(indexed);
    f(in_order);
  }

  // Both random sources still give the same values: both drew alike.
  void expect_drawn_alike() { EXPECT_EQ(indexed.draw(1 << 24), in_order.draw(1 << 24)); }
};

class EachLiftHeight : public ::testing::TestWithParam<i16> {};

std::string height_name(const ::testing::TestParamInfo<i16>& info) {
  return "lifty_" + std::to_string(info.param);
}

// ---- The route rules ----

using enemies::kOvih;
using enemies::kPvih;
using enemies::kVih;

// The ladder groups the rules read: none shown, all shown, or just one.
std::vector<std::array<bool, 6>> group_patterns() {
  std::vector<std::array<bool, 6>> patterns = {{}, {true, true, true, true, true, true}};
  for (std::size_t g = 0; g < 6; ++g) {
    std::array<bool, 6> one{};
    one[g] = true;
    patterns.push_back(one);
  }
  return patterns;
}

struct EnemyPlace {
  std::size_t k;
  i32 active, x, y, dir;
};

void put_enemy(Frmzorbin& f, const EnemyPlace& e, i16 lifty, const std::array<bool, 6>& groups) {
  f.lifty = lifty;
  for (std::size_t g = 0; g < 6; ++g) f.Imgltikas[4 * g].Visible = groups[g];
  f.enemyactive[e.k] = e.active;
  f.enemyemerge[e.k] = 22;
  f.enemyx[e.k] = e.x;
  f.enemyy[e.k] = e.y;
  f.enemydir[e.k] = e.dir;
  f.enemystep[e.k] = 7;
  f.rnd = -1;
  enemies::show_set(f, kVih, e.k, true);
  enemies::show_set(f, kPvih, e.k, false);
  enemies::show_set(f, kOvih, e.k, false);
}

// What the rules left of enemy k, as one comparable value.
std::array<double, 19> enemy_after(const Frmzorbin& f, std::size_t k) {
  std::array<double, 19> v = {static_cast<double>(f.enemyactive[k]),
                              static_cast<double>(f.enemyemerge[k]),
                              static_cast<double>(f.enemyx[k]),
                              static_cast<double>(f.enemyy[k]),
                              static_cast<double>(f.enemydir[k]),
                              static_cast<double>(f.enemystep[k]),
                              f.rnd};
  std::size_t n = 7;
  for (const auto* set : {&kVih, &kPvih, &kOvih}) {
    for (auto q : *set) v[n++] = (f.*q)[k].Visible ? 1 : 0;
  }
  return v;
}

TEST_P(EachLiftHeight, TheRouteIndexFindsWhatEveryRuleInOrderFinds) {
  const i16 lifty = GetParam();
  Twins t;
  const auto xs = sweep_lefts();
  const auto ys = sweep_tops();
  const auto patterns = group_patterns();
  int mismatches = 0;
  std::size_t k = 0;
  for (const auto& groups : patterns) {
    for (i32 y : ys) {
      for (i32 x : xs) {
        for (i32 dir = 0; dir <= 5; ++dir) {
          for (i32 active : {0, 1}) {
            k = (k + 1) % 4;
            const EnemyPlace e{k, active, x, y, dir};
            t.both([&](Frmzorbin& f) {
              put_enemy(f, e, lifty, groups);
              enemies::route_rules(f, e.k);
            });
            if (enemy_after(t.indexed, k) != enemy_after(t.in_order, k) && ++mismatches <= 5) {
              ADD_FAILURE() << "enemy " << k << " at (" << x << ", " << y << ") code " << dir
                            << " active " << active << ", lifty " << lifty;
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  t.expect_drawn_alike();
}

// ---- The position rules ----

struct PlayerPlace {
  i32 x, y, jumpphase;
  i16 crouch;
  i32 onlift;
  bool group5;
};

void put_player(Frmzorbin& f, const PlayerPlace& p, i16 lifty) {
  f.playerx = p.x;
  f.playery = p.y;
  f.lifty = lifty;
  f.jumpphase = p.jumpphase;
  f.crouch = p.crouch;
  f.onlift = p.onlift;
  f.Imgltikas[20].Visible = p.group5;
  f.dying = 0;
  f.lives = 5;
  f.Tmr2.setEnabled(true);
  f.Tmr3.setEnabled(false);
  f.Pic1.Enabled = true;
  f.Imgoma[kSetC].Left = 0;
  f.Imgoma[kSetC].Top = 0;
  f.Imgoma[kSetC].Visible = false;
}

// Where the rows left the player, and whether and where he died.
std::array<i32, 11> player_after(const Frmzorbin& f) {
  return {f.playerx,
          f.playery,
          f.onlift,
          f.dying,
          f.lives,
          f.Imgoma[kSetC].Left,
          f.Imgoma[kSetC].Top,
          f.Imgoma[kSetC].Visible ? 1 : 0,
          f.Tmr2.Enabled() ? 1 : 0,
          f.Tmr3.Enabled() ? 1 : 0,
          f.Pic1.Enabled ? 1 : 0};
}

TEST_P(EachLiftHeight, ThePositionIndexFindsWhatEveryRowInOrderFinds) {
  const i16 lifty = GetParam();
  Twins t;
  const auto xs = sweep_lefts();
  const auto ys = sweep_tops();
  int mismatches = 0;
  int deaths = 0;
  for (i32 y : ys) {
    for (i32 x : xs) {
      for (i32 jumpphase : {0, 5}) {
        for (i16 crouch : {0, 1}) {
          for (i32 onlift : {0, 1}) {
            for (bool group5 : {false, true}) {
              const PlayerPlace p{x, y, jumpphase, crouch, onlift, group5};
              t.both([&](Frmzorbin& f) {
                put_player(f, p, lifty);
                f.tarkistus3();
              });
              const auto after = player_after(t.indexed);
              deaths += t.indexed.dying;
              if (after != player_after(t.in_order) && ++mismatches <= 5) {
                ADD_FAILURE() << "player at (" << x << ", " << y << ") jumpphase " << jumpphase
                              << " crouch " << crouch << " onlift " << onlift << " group 5 "
                              << group5 << ", lifty " << lifty;
              }
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(deaths, 0) << "the sweep reached no row that kills";
}

INSTANTIATE_TEST_SUITE_P(Sweep, EachLiftHeight, ::testing::ValuesIn(kLiftHeights), height_name);

// ---- Houses, mines and enemies touching the player ----

// The end-of-tick checks from the pick-ups on, at every place, with every
// house and mine shown, none, or just one.
TEST(RuleIndexes, PickUpsAndMinesFindWhatEveryPlaceInOrderFinds) {
  Twins t;
  std::vector<std::pair<int, int>> patterns = {{-1, -1}, {-2, -2}};  // none, all
  for (int h = 0; h < 21; ++h) patterns.emplace_back(h, -1);
  for (int m = 0; m < 14; ++m) patterns.emplace_back(-1, m);
  int mismatches = 0;
  int picked = 0;
  for (const auto& pattern : patterns) {
    const int house = pattern.first;
    const int mine = pattern.second;
    for (i32 y : sweep_tops()) {
      for (i32 x : sweep_lefts()) {
        t.both([&](Frmzorbin& f) {
          put_player(f, {x, y, 0, 0, 0, false}, 0);
          f.itemsleft = 10;
          f.score = 0;
          f.collected = 0;
          for (std::size_t k = 0; k < 21; ++k) {
            f.Imgtalo1[k].Visible = house == -2 || house == static_cast<int>(k);
          }
          for (std::size_t k = 0; k < 14; ++k) {
            f.Imgmiina1[k].Visible = mine == -2 || mine == static_cast<int>(k);
          }
          f.tarkistus1();
        });
        auto after = [](const Frmzorbin& f) {
          std::array<i32, 11 + 2 + 21> v{};
          const auto player = player_after(f);
          std::copy(player.begin(), player.end(), v.begin());
          v[11] = f.itemsleft;
          v[12] = f.score;
          for (std::size_t k = 0; k < 21; ++k) v[13 + k] = f.Imgtalo4[k].Visible ? 1 : 0;
          return v;
        };
        picked += 10 - t.indexed.itemsleft;
        if (after(t.indexed) != after(t.in_order) && ++mismatches <= 5) {
          ADD_FAILURE() << "player at (" << x << ", " << y << "), house " << house << ", mine "
                        << mine;
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(picked, 2 * 21) << "each house picked up alone and with all shown";
}

// Whole tiles, and one twip beside them.
bool near_the_grid(i32 d) {
  const i32 r = ((d % kTile) + kTile) % kTile;
  return r <= 1 || r >= kTile - 1;
}

TEST(RuleIndexes, EnemyContactFindsWhatEveryOffsetInOrderFinds) {
  Twins t;
  int mismatches = 0;
  int deaths = 0;
  for (const auto& place : {std::pair<i32, i32>{0, 1315}, {4000, 3815}, {9250, 6315}}) {
    const i32 px = place.first;
    const i32 py = place.second;
    for (i32 dy = -4 * kTile - 1; dy <= 4 * kTile + 1; ++dy) {
      if (!near_the_grid(dy)) continue;
      for (i32 dx = -3 * kTile - 1; dx <= 3 * kTile + 1; ++dx) {
        if (!near_the_grid(dx)) continue;
        for (i32 active : {0, 1}) {
          const std::size_t k = static_cast<std::size_t>((dx + dy) & 3);
          t.both([&](Frmzorbin& f) {
            put_player(f, {px, py, 0, 0, 0, false}, 0);
            f.enemyactive.fill(0);
            f.enemyactive[k] = active;
            f.enemyx[k] = px + dx;
            f.enemyy[k] = py + dy;
            f.enemy_contact();
          });
          deaths += t.indexed.dying;
          if (player_after(t.indexed) != player_after(t.in_order) || t.indexed.i != t.in_order.i) {
            if (++mismatches <= 5) {
              ADD_FAILURE() << "player at (" << px << ", " << py << "), enemy " << k << " at " << dx
                            << ", " << dy << " from him, active " << active;
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(deaths, 3 * 8) << "eight places touch the player";
}

// ---- Whole games ----

// A random session: keys held and let go, waits, and the player, the lift
// and the enemies put anywhere on the way, so that the rules fire in play.
std::string random_session(std::uint32_t seed) {
  std::mt19937 r(seed);
  auto pick = [&r](int n) { return static_cast<int>(r() % static_cast<std::uint32_t>(n)); };
  std::ostringstream s;
  s << "menu start\n";
  const int keys[] = {kKeyLeft, kKeyUp, kKeyRight, kKeyDown, kKeySpace};
  for (int n = 0; n < 600; ++n) {
    const int c = pick(100);
    if (c < 30) {
      s << "keydown " << keys[pick(5)] << "\n";
    } else if (c < 50) {
      s << "keyup " << keys[pick(5)] << "\n";
    } else if (c < 80) {
      s << "wait " << (1 + pick(400)) << "\n";
    } else if (c < 86) {
      s << "set playerx " << kTile * pick(38) << "\nset playery " << 815 + kTile * pick(24) << "\n";
    } else if (c < 90) {
      s << "set liftphase " << pick(53) << "\nset onlift " << pick(2) << "\n";
    } else if (c < 96) {
      const int k = pick(4);
      s << "set enemyactive(" << k << ") 1\nset enemyemerge(" << k << ") 22\n"
        << "set enemyx(" << k << ") " << -500 + kTile * pick(39) << "\n"
        << "set enemyy(" << k << ") " << 1315 + kTile * pick(21) << "\n"
        << "set enemydir(" << k << ") " << pick(6) << "\n";
    } else if (c < 98) {
      s << "wait " << 1000 + pick(20000) << "\n";
    } else {
      s << (pick(2) == 0 ? "menu stop\n" : "menu start\n");
    }
  }
  s << "dump\n";
  return s.str();
}

TEST(RuleIndexes, RandomGamesPrintTheSameTraceEitherWay) {
  int ticks = 0;
  int deaths = 0;
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    const std::string script = random_session(seed);
    std::ostringstream indexed_trace;
    std::ostringstream in_order_trace;
    {
      Sim sim(seed, &indexed_trace);
      sim.run(script);
    }
    {
      Sim sim(seed, &in_order_trace);
      sim.form().evaluation = Evaluation::in_order;
      sim.run(script);
    }
    const std::string trace = indexed_trace.str();
    const std::string reference = in_order_trace.str();
    if (trace != reference) {
      std::size_t line = 1;
      std::size_t at = 0;
      while (at < trace.size() && at < reference.size() && trace[at] == reference[at]) {
        if (trace[at++] == '\n') ++line;
      }
      FAIL() << "seed " << seed << ": the traces part at line " << line;
    }
    // A tick that kills shows the tick's own line with the death begun.
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
      if (line.find("\"event\":\"Tmr2_Timer\"") == std::string::npos) continue;
      ++ticks;
      if (line.find("\"Tmr2\":{\"Enabled\":false}") != std::string::npos &&
          line.find("\"dying\":1") != std::string::npos) {
        ++deaths;
      }
    }
  }
  EXPECT_GT(ticks, 3000);
  EXPECT_GT(deaths, 30) << "the sessions died often enough to reach the hazard rules";
}

}  // namespace
}  // namespace zorbin
