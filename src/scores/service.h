// The score table's HTTP API on a Store: seeds for live games, submissions
// verified at once by the game's own checker, the two tables, names held
// by keys, moderation, and the limits in front of them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "scores/http.h"
#include "scores/rate.h"
#include "scores/store.h"

namespace zorbin::scores {

struct ServiceOptions {
  std::string version;  // this build, kept with every entry it proves
  std::int64_t seed_life_ms = std::int64_t{24} * 3600 * 1000;  // a live seed is good this long
  std::int64_t clock_slack_ms =
      std::int64_t{60} * 1000;  // a live game's clock may pass the wall time by this
  std::size_t max_body = 4 << 20;
  double rate = 20, burst = 200;  // the token bucket of each address (rate 0: none)
  double write_cost = 10;         // what a POST takes of it; a GET takes 1
  std::int64_t ranked = 10000;    // places past this many are not counted (rank null)
};

class Service {
 public:
  // `secret`: the server's secret that seeds are drawn with. `now_ms`: the
  // wall clock in milliseconds since 1970.
  Service(Store& store, ServiceOptions options, std::string secret,
          std::function<std::int64_t()> now_ms);

  // Before the body: the rate limit and the body's announced size.
  std::optional<Response> gate(const Request& r);
  // The whole request.
  Response handle(const Request& r);

  // The entry as JSON, with its rank among the shown entries of its table.
  std::string entry_json(const Entry& e);

 private:
  Response post_seed(const Request& r);
  Response post_game(const Request& r);
  Response get_scores(const Request& r);
  Response get_game(std::int64_t id);
  Response get_recording(std::int64_t id);
  Response admin(const Request& r, const std::string& what);

  // The name and key of a request that writes: the name held by this key,
  // or the answer that refuses it.
  struct Player {
    std::string name, key;
  };
  std::optional<Response> player(const Request& r, Player& out);

  Store& store_;
  ServiceOptions options_;
  std::string secret_;
  std::function<std::int64_t()> now_ms_;
  RateLimit rate_;
};

// Why a verified recording may not stand on the live table, or nothing
// when it may: its seed was issued to this name by this server and not
// used, within the seed's life, the recording holds one game, and its game
// clock fits in the wall time from the seed's issue to now plus the slack.
std::optional<std::string> live_problem(const std::optional<IssuedSeed>& seed,
                                        std::uint64_t seed_value, std::size_t games,
                                        std::int64_t game_ms, std::int64_t now_ms,
                                        const ServiceOptions& options);

}  // namespace zorbin::scores
