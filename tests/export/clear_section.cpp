// Plays section 1 to its end and prints the recording, as the recorder
// writes it: Start, then the arrow keys and the space bar held tick by
// tick, found by a search that replays the game from its start for every
// step it tries, so every choice is the game's own. From where the player
// stands it looks, breadth first over the keys held in each tick, for the
// nearest house he can take and live a second longer; where none can be
// reached yet (a creature in the way) it waits and looks again. After the
// tenth house it waits for the next section's banner and ends the game
// there. Standard error tells when each house was taken.
//
//   clear_section SEED > game.zs
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "playfield/key_codes.h"
#include "recording/replay.h"
#include "session/session.h"

namespace zorbin {
namespace {

constexpr std::int64_t kTickMs = 70;
constexpr std::int64_t kBannerMs = 1500;  // at Start's banner before the first key
constexpr std::int64_t kAfterMs = 2500;   // after the last house: the pause and the new banner
constexpr int kLiveTicks = 15;            // the player must live this long after a house
constexpr int kMaxDepth = 90;             // ticks a search looks ahead
constexpr int kMaxWaits = 60;

// The keys held in one tick.
using Held = std::uint8_t;
constexpr std::array<int, 5> kKeys = {kKeyLeft, kKeyRight, kKeyUp, kKeyDown, kKeySpace};
constexpr std::array<Held, 8> kChoices = {0, 1, 2, 4, 8, 16, 1 | 16, 2 | 16};

// A game played from Start with `plan`'s keys, one entry a tick.
class Game {
 public:
  explicit Game(std::uint64_t seed, Recorder* recorder = nullptr)
      : session_(seed, [recorder](const HandlerRun& run) {
          if (recorder) recorder->handler(run);
        }) {
    session_.settle_reports(recorder != nullptr);
    session_.menu(MenuCommand::Start);
    session_.run_for(kBannerMs);
  }
  void tick(Held held) {
    for (std::size_t k = 0; k < kKeys.size(); ++k) {
      const bool now = (held >> k) & 1, was = (held_ >> k) & 1;
      if (was && !now) session_.key_up(kKeys[k]);
    }
    for (std::size_t k = 0; k < kKeys.size(); ++k) {
      const bool now = (held >> k) & 1, was = (held_ >> k) & 1;
      if (now && !was) session_.key_down(kKeys[k]);
    }
    held_ = held;
    session_.run_for(kTickMs);
  }
  void play(const std::vector<Held>& plan) {
    for (Held h : plan) {
      tick(h);
      if (dead()) return;
    }
  }
  bool dead() const { return f().dying != 0 || f().lives < 5; }
  bool cleared() const { return f().section > 1 || f().itemsleft == 0; }
  const Frmzorbin& f() const { return session_.form(); }
  Session& session() { return session_; }
  // Where the player stands and what he is doing, without the clock.
  auto place() const {
    const Frmzorbin& s = f();
    return std::make_tuple(s.playerx, s.playery, s.crouch, s.jumpphase, s.jumpstage, s.direction,
                           s.climbdir, s.moving, s.onlift, s.onladder, held_);
  }

 private:
  Session session_;
  Held held_ = 0;
};

// The nearest house from the end of `plan`: the ticks to it, or nothing.
std::optional<std::vector<Held>> next_house(std::uint64_t seed, const std::vector<Held>& plan) {
  Game start(seed);
  start.play(plan);
  const int left = start.f().itemsleft;
  std::set<decltype(start.place())> seen{start.place()};
  std::vector<std::vector<Held>> level{{}};
  for (int depth = 0; depth < kMaxDepth && !level.empty(); ++depth) {
    std::vector<std::vector<Held>> next;
    for (const std::vector<Held>& path : level) {
      for (Held h : kChoices) {
        if (plan.empty() && path.empty() && h == 0) continue;  // the first key starts play
        std::vector<Held> tried = plan;
        tried.insert(tried.end(), path.begin(), path.end());
        tried.push_back(h);
        Game g(seed);
        g.play(tried);
        if (g.dead()) continue;
        if (g.f().itemsleft < left || g.cleared()) {
          // Taken: he must live on a while, standing still.
          if (!g.cleared()) {
            for (int t = 0; t < kLiveTicks && !g.dead(); ++t) g.tick(0);
            if (g.dead()) continue;
          }
          std::vector<Held> found = path;
          found.push_back(h);
          return found;
        }
        if (!seen.insert(g.place()).second) continue;
        std::vector<Held> longer = path;
        longer.push_back(h);
        next.push_back(std::move(longer));
      }
    }
    level = std::move(next);
  }
  return std::nullopt;
}

int run(std::uint64_t seed) {
  std::vector<Held> plan;
  for (int house = 1; house <= 10; ++house) {
    std::optional<std::vector<Held>> path;
    for (int waits = 0; waits <= kMaxWaits && !path; ++waits) {
      path = next_house(seed, plan);
      if (!path) {
        // Nothing in reach: stand a tick (or start play) and look again.
        plan.push_back(plan.empty() ? Held{4} : Held{0});
        Game g(seed);
        g.play(plan);
        if (g.dead()) break;
      }
    }
    if (!path) {
      std::fprintf(stderr, "clear_section: no way to house %d found\n", house);
      return 1;
    }
    plan.insert(plan.end(), path->begin(), path->end());
    std::fprintf(stderr, "house %d at %lld ms\n", house,
                 static_cast<long long>(kBannerMs + kTickMs * static_cast<long long>(plan.size())));
  }
  // The recording of the game found.
  bool ok = true;
  Recorder recorder(seed, [&](std::string_view line) {
    ok = ok && std::fwrite(line.data(), 1, line.size(), stdout) == line.size() &&
         std::fputc('\n', stdout) != EOF;
    return ok;
  });
  Game g(seed, &recorder);
  g.play(plan);
  g.tick(0);
  g.session().run_for(kAfterMs);
  if (g.dead() || g.f().section != 2) {
    std::fprintf(stderr, "clear_section: the replay of the route did not reach section 2\n");
    return 1;
  }
  std::fprintf(stderr, "section 2 at %lld ms\n", static_cast<long long>(g.session().now()));
  recorder.finish(g.session().now(), g.session().settled());
  return ok && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace
}  // namespace zorbin

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: clear_section SEED\n");
    return 2;
  }
  return zorbin::run(std::stoull(argv[1]));
}
