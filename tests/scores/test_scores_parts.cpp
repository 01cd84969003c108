// The score server's parts on their own: names, escaping for logs and
// JSON, the token bucket, the live table's rules.
#include <gtest/gtest.h>

#include "scores/rate.h"
#include "scores/service.h"
#include "scores/text.h"

namespace zorbin::scores {
namespace {

// Calls the server's rules directly with fixed input, with no server, network or clock: the rate
// limiter and the live table's check are handed the time in milliseconds. Functions that look for
// a problem return nothing when all is well and a reason otherwise, so EXPECT_FALSE means
// accepted.
TEST(Names, OnlyPlainVisibleNamesOfOneToTwentyFourCharacters) {
  for (const char* ok : {"A", "Ann Lee", "x_y-z.9", "abcdefghijklmnopqrstuvwx"}) {
    EXPECT_FALSE(name_problem(ok)) << ok;
  }
  // The NUL case passes its length, or the string would end after "A". The "B" after the
  // zero-width space is a literal of its own because a hex escape would take it in as another
  // digit.
  for (const std::string& bad :
       {std::string(), std::string(" Ann"), std::string("Ann "), std::string("A  B"),
        std::string("abcdefghijklmnopqrstuvwxy"), std::string("A\tB"), std::string("A\nB"),
        std::string("A\0B", 3),
        std::string("A\xE2\x80\x8B"
                    "B"),
        std::string("\xD0\xB0nn"), std::string("<b>"), std::string("A/B")}) {
    EXPECT_TRUE(name_problem(bad)) << log_escape(bad);
  }
  EXPECT_EQ(name_key("Ann LEE"), "ann lee");
}

TEST(Escaping, NothingAClientSendsCanBreakALogLineOrAnAnswer) {
  EXPECT_EQ(log_escape("GET /a\r\nFAKE \"x\"\\"), "GET /a\\x0d\\x0aFAKE \\x22x\\x22\\x5c");
  EXPECT_EQ(log_escape("\x1b[31m\xff"), "\\x1b[31m\\xff");
  EXPECT_EQ(log_escape(std::string(300, 'a'), 10), "aaaaaaaaaa...");
  // Bytes above ASCII are escaped one at a time, so the two bytes of a UTF-8 é become two escapes.
  EXPECT_EQ(json_string("a\"b\\c\n\x01\xc3\xa9"), "\"a\\\"b\\\\c\\n\\u0001\\u00c3\\u00a9\"");
}

TEST(Keys, ABearerKeyOfVisibleCharacters) {
  EXPECT_EQ(bearer("Bearer abc"), "abc");
  EXPECT_EQ(bearer("bearer  abc "), "abc");
  EXPECT_FALSE(bearer("Basic abc"));
  EXPECT_FALSE(bearer("Bearer "));
  EXPECT_FALSE(key_problem(std::string(16, 'k')));
  EXPECT_TRUE(key_problem(std::string(15, 'k')));
  EXPECT_TRUE(key_problem(std::string(257, 'k')));
  EXPECT_TRUE(key_problem(std::string(15, 'k') + " x"));
}

TEST(RateLimit, ABucketForEachAddressFilledAtItsRate) {
  RateLimit r(2, 10);  // 2 tokens a second, 10 at most
  EXPECT_FALSE(r.take("a", 10, 0));
  EXPECT_EQ(r.take("a", 10, 0), 5);       // 10 tokens at 2 a second
  EXPECT_FALSE(r.take("b", 10, 0));       // another address has its own
  // The missing 0.2 tokens take 0.1 s, rounded up to a whole second. A refused take costs nothing,
  // so a full token is there at 500.
  EXPECT_EQ(r.take("a", 1, 400), 1);      // 0.8 tokens by then
  EXPECT_FALSE(r.take("a", 1, 500));      // 1 by then
  EXPECT_FALSE(r.take("a", 10, 100000));  // full again, never more than full
  EXPECT_TRUE(r.take("a", 1, 100000));
  RateLimit off(0, 1);
  for (int k = 0; k < 100; ++k) EXPECT_FALSE(off.take("a", 10, 0));
}

TEST(LiveTable, TheSeedsRules) {
  const ServiceOptions o;
  const std::int64_t now = 10'000'000;
  const IssuedSeed fresh{5, now - 120'000, false};  // issued two minutes ago
  struct Case {
    std::optional<IssuedSeed> seed;
    std::size_t games;
    std::int64_t game_ms;
    const char* problem;  // nullptr: live
  };
  // The seed is 120 s old and the slack 60 s, so 180'000 ms is the last length allowed. The
  // expired seed is one millisecond past its life.
  const std::vector<Case> cases = {
      {fresh, 1, 120'000, nullptr},
      {fresh, 1, 180'000, nullptr},  // a minute of slack
      {fresh, 1, 180'001, "longer than the wall time"},
      {std::nullopt, 1, 1000, "was not issued"},
      {IssuedSeed{5, now - 120'000, true}, 1, 1000, "used already"},
      {IssuedSeed{5, now - o.seed_life_ms - 1, false}, 1, 1000, "expired"},
      {fresh, 2, 1000, "holds one game"},
      {fresh, 0, 1000, "holds one game"},
  };
  for (const Case& c : cases) {
    const auto p = live_problem(c.seed, 5, c.games, c.game_ms, now, o);
    if (c.problem == nullptr) {
      EXPECT_FALSE(p) << *p;
    } else {
      ASSERT_TRUE(p) << c.problem;
      EXPECT_NE(p->find(c.problem), std::string::npos) << *p;
    }
  }
}

}  // namespace
}  // namespace zorbin::scores
