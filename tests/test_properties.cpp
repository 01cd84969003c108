// Long random sessions: keys pressed and released at random moments, games
// started and stopped at random, over many seeds. After every handler the
// game must still make sense.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "sim/sim.h"

namespace zorbin {
namespace {

int poses_shown(const Frmzorbin& f) {
  const auto any = [&](std::initializer_list<std::size_t> quarters) {
    for (std::size_t n : quarters) {
      if (f.Imgoma[n].Visible) return 1;
    }
    return 0;
  };
  return any({1, 2, 3, 4}) + any({17, 18, 19, 20}) + any({5, 6, 7, 8}) + any({9, 10, 11, 12}) +
         any({13, 14, 15, 16});
}

struct Session {
  long long ticks = 0;
  long long handlers = 0;
  long long new_sections = 0;
  long long deaths = 0;
  std::string failure;
};

Session play(std::uint64_t seed, long long tick_budget) {
  Session s;
  Sim sim(seed);
  const Frmzorbin& f = sim.form();
  i32 last_score = 0;
  i32 last_lives = 0;
  std::string where;
  sim.on_handler([&](std::string_view event) {
    ++s.handlers;
    if (event == "Tmr2_Timer") ++s.ticks;
    if (event == "mnustart_Click") last_score = 0;
    if (event == "Tmr5_Timer") ++s.new_sections;
    if (f.lives < last_lives && event == "Tmr2_Timer") ++s.deaths;
    last_lives = f.lives;
    if (!s.failure.empty()) return;
    const auto fail = [&](const std::string& what) {
      s.failure = "seed " + std::to_string(seed) + " after " + std::string(event) + " at " +
                  std::to_string(f.now()) + " ms: " + what;
    };
    if (f.playerx % 250 != 0) fail("playerx " + std::to_string(f.playerx));
    if (((f.playery % 250) + 250) % 250 != 65) fail("playery " + std::to_string(f.playery));
    if (f.lives < 0) fail("lives " + std::to_string(f.lives));
    if (f.itemsleft < 0 || f.itemsleft > 10) fail("itemsleft " + std::to_string(f.itemsleft));
    if (f.score < last_score) fail("score fell to " + std::to_string(f.score));
    if (poses_shown(f) > 1) fail(std::to_string(poses_shown(f)) + " poses shown at once");
    last_score = f.score;
  });

  std::mt19937_64 pick(seed * 0x9E3779B97F4A7C15ULL + 1);
  const int keys[] = {kKeyLeft, kKeyUp, kKeyRight, kKeyDown, kKeySpace, 65};
  const auto roll = [&](int n) { return static_cast<int>(pick() % static_cast<unsigned>(n)); };
  while (s.ticks < tick_budget && s.failure.empty() && !sim.exited()) {
    const int what = roll(1000);
    if (what < 450) {
      sim.keydown(keys[roll(6)]);
    } else if (what < 800) {
      sim.keyup(keys[roll(6)]);
    } else if (what < 802) {
      sim.menu_stop();
    } else {
      if (sim.form().mnustart.Enabled) {
        sim.menu_start();
        // Now and then a game starts deep into the run, a house or two from
        // the end of its section, so later sections and faster ticks are
        // played too.
        if (roll(3) == 0) {
          sim.form().section = 1 + roll(90);
          sim.form().itemsleft = 1 + roll(3);
        }
      }
      sim.wait(1 + roll(roll(10) == 0 ? 3000 : 150));
    }
  }
  return s;
}

TEST(Properties, RandomSessionsKeepTheGameConsistent) {
  long long ticks = 0, new_sections = 0, deaths = 0;
  for (std::uint64_t seed = 0; seed < 200; ++seed) {
    const Session s = play(seed, 5200);
    ASSERT_TRUE(s.failure.empty()) << s.failure;
    ticks += s.ticks;
    new_sections += s.new_sections;
    deaths += s.deaths;
  }
  EXPECT_GE(ticks, 1000000);
  // The sessions reach the end of sections and lose lives, not just walk.
  EXPECT_GT(new_sections, 20);
  EXPECT_GT(deaths, 1000);
  std::printf("random sessions: %lld ticks, %lld new sections, %lld deaths\n", ticks, new_sections,
              deaths);
}

}  // namespace
}  // namespace zorbin
