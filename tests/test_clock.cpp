// The form's clock, its timers and the random source.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "game/frmzorbin.h"
#include "playfield/random.h"

namespace zorbin {
namespace {

// The other tests work out their expected draws with SplitMix64 itself, so fixed numbers are
// needed here to catch a change in its arithmetic.
TEST(RandomSource, SeedZeroGivesTheKnownSplitMix64Outputs) {
  SplitMix64 r(0);
  EXPECT_EQ(r.next64(), 0xE220A8397B1DCDAFULL);
  EXPECT_EQ(r.next64(), 0x6E789E6AA1B965F4ULL);
  EXPECT_EQ(r.next64(), 0x06C45D188009454FULL);
  EXPECT_EQ(r.next64(), 0xF88BB8A8724C81ECULL);
}

// skip(n) must return the n-th draw, as n calls of next24 would, and leave the generator just
// after it; the last comparison checks that state.
TEST(RandomSource, SkipLandsWhereSteppingDoes) {
  SplitMix64 a(12345);
  SplitMix64 b(12345);
  std::uint32_t last = 0;
  for (int k = 0; k < 1000; ++k) last = a.next24();
  EXPECT_EQ(b.skip(1000), last);
  EXPECT_EQ(a.next24(), b.next24());
}

// A 24-bit value v becomes v * n / 2^24 rounded down, so the result stays in 0..n-1: the largest v
// gives 20 for n = 21, and the halves of the range split evenly for n = 2.
TEST(RandomSource, DrawScalesTheTopBits) {
  EXPECT_EQ(SplitMix64::scale(0, 21), 0);
  EXPECT_EQ(SplitMix64::scale((1U << 24) - 1, 21), 20);
  EXPECT_EQ(SplitMix64::scale(1U << 23, 2), 1);
  EXPECT_EQ(SplitMix64::scale((1U << 23) - 1, 2), 0);
}

// A form whose timer events are only recorded.
struct Recorder : FormModel {
  std::vector<std::pair<std::int64_t, int>> fired;
  std::uint64_t tmr1_batches = 0;
  // begin_tick comes before now() is read, so each entry holds the time the timer was due. The
  // handler runs before next_due is asked again, so what it switches takes effect at once.
  void run_until(std::int64_t t) {
    while (auto n = next_due(t)) {
      begin_tick(*n);
      fired.emplace_back(now(), *n);
      on_tick(*n);
    }
    set_now(t);
  }
  std::function<void(int)> on_tick = [](int) {};
  void tmr1_fired(std::uint32_t) override { ++tmr1_batches; }
};

// Interval 1 is stretched to 16 ms, but 70 is not rounded up to a multiple of 16.
TEST(Clock, ShortIntervalsFireAtTheTimerResolution) {
  Recorder f;
  f.Tmr3.setEnabled(true);  // Interval 1
  f.Tmr2.setEnabled(true);  // Interval 70
  f.run_until(80);
  const std::vector<std::pair<std::int64_t, int>> want = {{16, 3}, {32, 3}, {48, 3},
                                                          {64, 3}, {70, 2}, {80, 3}};
  EXPECT_EQ(f.fired, want);
}

// The timers are enabled in the order 5, 4, 3, so the expected order can come only from their
// numbers.
TEST(Clock, SameMillisecondFiresInTimerOrder) {
  Recorder f;
  f.Tmr5.setInterval(16);
  f.Tmr4.setInterval(16);
  f.Tmr5.setEnabled(true);
  f.Tmr4.setEnabled(true);
  f.Tmr3.setEnabled(true);
  f.run_until(16);
  const std::vector<std::pair<std::int64_t, int>> want = {{16, 3}, {16, 4}, {16, 5}};
  EXPECT_EQ(f.fired, want);
}

TEST(Clock, ADisabledTimerGetsNoFurtherTick) {
  Recorder f;
  f.Tmr3.setEnabled(true);
  f.Tmr4.setEnabled(true);
  // Tmr3's handler disables Tmr4, due at the same millisecond.
  f.on_tick = [&](int n) {
    if (n == 3) f.Tmr4.setEnabled(false);
  };
  f.run_until(100);
  for (const auto& [t, n] : f.fired) EXPECT_EQ(n, 3) << "at " << t;
}

TEST(Clock, EnablingStartsThePeriodAndIntervalRestartsIt) {
  Recorder f;
  f.set_now(100);
  f.Tmr2.setEnabled(true);
  EXPECT_EQ(f.next_wake(), 170);
  f.set_now(150);
  // The new period counts from the change: 150 + 30 = 180, not 100 + 30.
  f.Tmr2.setInterval(30);
  EXPECT_EQ(f.next_wake(), 180);
  f.Tmr2.setEnabled(true);  // already on: no restart
  EXPECT_EQ(f.next_wake(), 180);
}

// Tmr1 runs without asking for a wake-up; catch_up hands over all its missed firings in one
// tmr1_fired call, and each firing still uses up one draw.
TEST(Clock, Tmr1NeverWakesAndIsTakenInOneJump) {
  Recorder f;
  EXPECT_FALSE(f.next_wake().has_value());
  f.run_until(1000);
  EXPECT_TRUE(f.fired.empty());
  f.catch_up();
  EXPECT_EQ(f.tmr1_batches, 1U);
  // 62 firings (16 .. 992) were taken: the next draw is value 63.
  SplitMix64 r(0);
  r.skip(62);
  const int want = SplitMix64::scale(r.next24(), 1000);
  EXPECT_EQ(f.draw(1000), want);
}

TEST(Clock, RndShowsTheLastTmr1Value) {
  Frmzorbin f(7);
  f.set_now(80);  // five Tmr1 firings
  f.catch_up();
  SplitMix64 r(7);
  EXPECT_EQ(f.rnd, static_cast<float>(SplitMix64::scale(r.skip(5), 21)));
}

}  // namespace
}  // namespace zorbin
