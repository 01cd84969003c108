/*
 * Routes each API request to its handler and turns the outcome into a JSON answer or a recording
 * download. A write first passes through player, which ties a name to a key; post_seed then issues
 * a seed, and post_game later verifies a recording and uses that seed up to place it on the live
 * table. The Store holds what must last between requests, while the rate limiter's buckets live in
 * memory. gate is separate from handle, so the caller has to run it first for the rate limit to
 * apply.
 */
#include "scores/service.h"

#include <cstring>
#include <string_view>

#include "scores/secrets.h"
#include "scores/text.h"
#include "sim/verify.h"

namespace zorbin::scores {

namespace {

Response json(int status, std::string body) {
  body += '\n';
  return {status, std::move(body), "application/json", {}};
}

Response error(int status, const std::string& message) {
  return json(status, "{\"error\":" + json_string(message) + "}");
}

std::string opt_json(const std::optional<std::string>& s) {
  return s ? json_string(*s) : std::string("null");
}

// "/api/games/17" and "/api/games/17/recording": the id and what follows.
std::optional<std::int64_t> game_id(std::string_view rest, std::string_view& tail) {
  // "17/recording" gives the digits "17" and the tail "/recording". Without a slash, substr takes
  // all of `rest` and the tail is empty. The tail is set even when the id does not parse, so
  // callers must check both.
  const auto slash = rest.find('/');
  const std::string_view digits = rest.substr(0, slash);
  tail = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  return parse_int(digits, 1, INT64_MAX);
}

// The three values that place an entry in its table's order, such as "5000.61000.17" for score
// 5000, 61000 ms and id 17. parse_cursor must read the same fields in the same order.
std::string cursor_text(const Entry& e) {
  return std::to_string(e.score) + "." + std::to_string(e.game_ms) + "." + std::to_string(e.id);
}

std::optional<Cursor> parse_cursor(std::string_view s) {
  const auto a = s.find('.');
  if (a == std::string_view::npos) return std::nullopt;
  const auto b = s.find('.', a + 1);
  if (b == std::string_view::npos) return std::nullopt;
  const auto score = parse_int(s.substr(0, a), 0, INT64_MAX);
  const auto game = parse_int(s.substr(a + 1, b - a - 1), 0, INT64_MAX);
  const auto id = parse_int(s.substr(b + 1), 0, INT64_MAX);
  if (!score || !game || !id) return std::nullopt;
  return Cursor{*score, *game, *id};
}

// A missing type is accepted. Parameters are cut at the semicolon, so "text/plain; charset=utf-8"
// is compared as "text/plain".
bool body_type_ok(const std::optional<std::string>& type) {
  if (!type) return true;
  std::string t = name_key(type->substr(0, type->find(';')));
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t == "text/plain" || t == "application/octet-stream";
}

Response method_not_allowed(const char* allow) {
  Response r = error(405, std::string("use ") + allow + " here");
  r.headers.emplace_back("Allow", allow);
  return r;
}

}  // namespace

// The checks run in order and the first failure is the one reported. The test for a missing seed
// must come first, because the later ones read through `seed`.
std::optional<std::string> live_problem(const std::optional<IssuedSeed>& seed,
                                        std::uint64_t seed_value, std::size_t games,
                                        std::int64_t game_ms, std::int64_t now_ms,
                                        const ServiceOptions& options) {
  const std::string s = std::to_string(seed_value);
  if (!seed) return "seed " + s + " was not issued to this name by this server";
  if (seed->used) return "seed " + s + " is used already";
  const std::int64_t wall = now_ms - seed->issued_ms;
  if (wall > options.seed_life_ms) return "seed " + s + " has expired (a seed is good for 24 h)";
  if (games != 1) {
    return "a live recording holds one game; this one holds " + std::to_string(games);
  }
  // For a seed issued 300000 ms ago and a slack of 60000 ms, a game clock of 360000 ms passes and
  // 360001 is refused.
  if (game_ms > wall + options.clock_slack_ms) {
    return "the recording's game clock (" + std::to_string(game_ms) +
           " ms) is longer than the wall time since its seed was issued (" + std::to_string(wall) +
           " ms) and a minute";
  }
  return std::nullopt;
}

// rate_ reads options_, not the parameter, which has been moved from by then. This relies on
// options_ being declared before rate_ in the class, since members are initialised in that order.
Service::Service(Store& store, ServiceOptions options, std::string secret,
                 std::function<std::int64_t()> now_ms)
    : store_(store),
      options_(std::move(options)),
      secret_(std::move(secret)),
      now_ms_(std::move(now_ms)),
      rate_(options_.rate, options_.burst) {}

// Methods other than GET and HEAD pay write_cost. With the default options a full bucket of 200
// covers 20 POSTs in a row at 10 each. An empty result means the request may go on.
std::optional<Response> Service::gate(const Request& r) {
  const double cost = r.method == "GET" || r.method == "HEAD" ? 1 : options_.write_cost;
  if (const auto wait = rate_.take(r.address, cost, now_ms_())) {
    Response answer = error(
        429, "too many requests from this address; try again in " + std::to_string(*wait) + " s");
    answer.headers.emplace_back("Retry-After", std::to_string(*wait));
    return answer;
  }
  return std::nullopt;
}

// Fixed paths are compared whole, then the two prefixes are tried. The path is matched before the
// method, so a known place called with the wrong method answers 405 with an Allow header, and an
// unknown one 404.
Response Service::handle(const Request& r) {
  const std::string_view path = r.path;
  if (path == "/api/health") {
    if (r.method != "GET") return method_not_allowed("GET");
    return json(200, "{\"ok\":true,\"version\":" + json_string(options_.version) + "}");
  }
  if (path == "/api/seeds") {
    if (r.method != "POST") return method_not_allowed("POST");
    return post_seed(r);
  }
  if (path == "/api/games") {
    if (r.method != "POST") return method_not_allowed("POST");
    return post_game(r);
  }
  if (path == "/api/scores") {
    if (r.method != "GET") return method_not_allowed("GET");
    return get_scores(r);
  }
  constexpr std::string_view kGames = "/api/games/";
  if (path.starts_with(kGames)) {
    std::string_view tail;
    const auto id = game_id(path.substr(kGames.size()), tail);
    // A bad id or an unknown tail is not answered here; it falls through to the 404 at the end.
    if (id && (tail.empty() || tail == "/recording")) {
      if (r.method != "GET") return method_not_allowed("GET");
      return tail.empty() ? get_game(*id) : get_recording(*id);
    }
  }
  constexpr std::string_view kAdmin = "/api/admin/";
  if (path.starts_with(kAdmin)) return admin(r, std::string(path.substr(kAdmin.size())));
  return error(404, "no such place; the API is under /api/");
}

// Fills `out` and returns nothing when the request may write; otherwise returns the refusal. The
// name and key are checked for form before the store is asked, so malformed input never claims a
// name.
std::optional<Response> Service::player(const Request& r, Player& out) {
  const std::string* name = r.arg("name");
  if (name == nullptr) return error(400, "say whose it is: ?name=NAME");
  if (const auto why = name_problem(*name)) return error(400, *why);
  const auto key = r.authorization ? bearer(*r.authorization) : std::nullopt;
  if (!key) {
    Response answer = error(401, "send the player's key as Authorization: Bearer KEY");
    answer.headers.emplace_back("WWW-Authenticate", "Bearer");
    return answer;
  }
  if (const auto why = key_problem(*key)) return error(400, *why);
  out.name = *name;
  out.key = name_key(*name);
  // The store is given the key's SHA-256, not the key itself.
  switch (store_.claim_name(out.key, *name, sha256_hex(*key), now_ms_())) {
    case NameClaim::Ours:
      return std::nullopt;
    case NameClaim::Taken:
      return error(403, "the name '" + *name + "' belongs to another key");
    case NameClaim::Barred:
      return error(403, "the name '" + *name + "' is barred from this table");
  }
  return error(500, "internal error");
}

Response Service::post_seed(const Request& r) {
  Player p;
  if (auto refused = player(r, p)) return *refused;
  const std::int64_t now = now_ms_();
  // add_seed returns false when it does not take the seed, and another is drawn. After eight tries
  // the request fails with 503 instead of looping on.
  for (int attempt = 0; attempt < 8; ++attempt) {
    // The operating system's randomness keyed with the server's secret.
    const std::string mac = hmac_sha256(secret_, random_bytes(16));
    std::uint64_t seed = 0;
    // The first 8 of the HMAC's 32 bytes become the seed.
    std::memcpy(&seed, mac.data(), sizeof seed);
    seed >>= 11;  // below 2^53: exact in every JSON reader
    if (!store_.add_seed(seed, p.key, now)) continue;
    return json(201, "{\"seed\":" + std::to_string(seed) + ",\"name\":" + json_string(p.name) +
                         ",\"issued\":" + json_string(iso_time(now)) + ",\"expires\":" +
                         json_string(iso_time(now + options_.seed_life_ms)) + "}");
  }
  return error(503, "no new seed could be drawn; try again");
}

Response Service::post_game(const Request& r) {
  // Unset means the live table if the recording qualifies and the open one otherwise. "live" turns
  // a failed live check into a refusal, and "open" skips that check.
  std::optional<std::string> wanted;
  if (const std::string* t = r.arg("table")) {
    if (*t != "live" && *t != "open") return error(400, "table is live or open");
    wanted = *t;
  }
  Player p;
  if (auto refused = player(r, p)) return *refused;
  if (!body_type_ok(r.content_type)) {
    return error(415, "send the recording as text/plain");
  }
  if (r.body.size() > options_.max_body) return error(413, "the recording is too large");

  // The same bytes sent again are answered with the entry already stored and status 200, before
  // the recording is verified a second time.
  const std::string hash = sha256_hex(r.body);
  if (auto existing = store_.entry_by_hash(hash)) {
    return json(200, entry_json(*existing));
  }
  const Verdict v = verify_recording(r.body);
  if (v.status != 0) {
    return json(422, "{\"error\":" + json_string(v.message) +
                         ",\"status\":" + std::to_string(v.status) + "}");
  }
  if (v.games.empty()) return error(422, "the recording holds no game (Start was never chosen)");

  // The best game stands for the recording; the first of equals.
  std::size_t best = 0;
  // The strict comparison keeps the earliest of equal scores: with 300, 500 and 500, `best` stays
  // at 1 and the entry records game 2 of 3.
  for (std::size_t k = 1; k < v.games.size(); ++k) {
    if (v.games[k].score > v.games[best].score) best = k;
  }
  const VerifiedGame& g = v.games[best];
  const std::int64_t now = now_ms_();
  Entry e;
  e.hash = hash;
  e.name = p.name;
  e.name_key = p.key;
  e.score = g.score;
  e.section = g.section;
  // The length of the best game alone; recording_ms below is the clock of the whole recording.
  // With several games the two can differ widely.
  e.game_ms = g.end_ms - g.start_ms;
  e.recording_ms = v.game_ms;
  e.game = static_cast<std::int64_t>(best) + 1;
  e.games = static_cast<std::int64_t>(v.games.size());
  e.ended = g.ended;
  e.build = v.build;
  e.seed = std::to_string(v.seed);
  e.submitted_ms = now;
  e.proved_with = options_.version;

  std::optional<std::string> not_live;
  // An unset `wanted` also compares unequal to "open", so the live check runs for it too.
  if (wanted != "open") {
    std::optional<IssuedSeed> issued;
    // post_seed issues only seeds below 2^53, so a larger one is not looked up; `issued` stays
    // empty and live_problem reports it as not issued.
    if (v.seed < (std::uint64_t{1} << 53)) issued = store_.find_seed(v.seed, p.key);
    not_live = live_problem(issued, v.seed, v.games.size(), v.game_ms, now, options_);
    if (not_live && wanted == "live") return error(422, "not for the live table: " + *not_live);
  } else {
    not_live = "the open table was asked for";
  }
  e.table = not_live ? "open" : "live";
  // The seed is handed over only for a live entry. An open entry passes none, so it uses up no
  // seed.
  Store::Insert done =
      store_.insert_entry(e, r.body, not_live ? std::nullopt : std::optional(v.seed));
  // The check above and the insert are separate steps, so the seed can be taken between them. A
  // request that insisted on live is refused; any other is inserted again as an open entry, this
  // time without a seed.
  if (done.kind == Store::Insert::SeedUsed) {
    // Another submission took the seed meanwhile.
    not_live = "seed " + e.seed + " is used already";
    if (wanted == "live") return error(422, "not for the live table: " + *not_live);
    e.table = "open";
    done = store_.insert_entry(e, r.body, std::nullopt);
  }
  // An equal recording may have been stored after the hash lookup above. It gets the same 200 as
  // an earlier duplicate, not a 201.
  if (done.kind == Store::Insert::Existing) return json(200, entry_json(done.entry));
  std::string body = entry_json(done.entry);
  // The reason is added only when the client named no table and so may wonder why the entry is on
  // the open one. pop_back removes the object's closing brace, so entry_json must end with it.
  if (not_live && !wanted) {
    body.pop_back();
    body += ",\"not_live\":" + json_string(*not_live) + "}";
  }
  Response answer = json(201, std::move(body));
  answer.headers.emplace_back("Location", "/api/games/" + std::to_string(done.entry.id));
  return answer;
}

std::string Service::entry_json(const Entry& e) {
  // A hidden entry has no place, so the store is not asked for one. An empty answer from rank also
  // becomes null.
  const auto place = e.hidden ? std::nullopt : store_.rank(e, options_.ranked);
  const std::string rank = place ? std::to_string(*place) : "null";
  // The seed is written without quotes, as a JSON number, so Entry::seed must hold plain decimal
  // digits, as post_game stores it.
  return "{\"id\":" + std::to_string(e.id) + ",\"name\":" + json_string(e.name) +
         ",\"score\":" + std::to_string(e.score) + ",\"section\":" + std::to_string(e.section) +
         ",\"game_ms\":" + std::to_string(e.game_ms) + ",\"game\":" + std::to_string(e.game) +
         ",\"games\":" + std::to_string(e.games) + ",\"ended\":" + json_string(e.ended) +
         ",\"recording_ms\":" + std::to_string(e.recording_ms) + ",\"build\":" + opt_json(e.build) +
         ",\"seed\":" + e.seed + ",\"table\":" + json_string(e.table) + ",\"rank\":" + rank +
         ",\"submitted\":" + json_string(iso_time(e.submitted_ms)) +
         ",\"proved_with\":" + json_string(e.proved_with) +
         (e.hidden ? ",\"hidden\":" + json_string(e.hidden_reason) : std::string()) + "}";
}

Response Service::get_scores(const Request& r) {
  const std::string* table = r.arg("table");
  const std::string t = table != nullptr ? *table : "live";
  if (t != "live" && t != "open") return error(400, "table is live or open");
  std::int64_t limit = 20;
  if (const std::string* l = r.arg("limit")) {
    const auto v = parse_int(*l, 1, 100);
    if (!v) return error(400, "limit is 1 to 100");
    limit = *v;
  }
  std::optional<Cursor> after;
  if (const std::string* a = r.arg("after")) {
    after = parse_cursor(*a);
    if (!after) return error(400, "after is the next cursor of an earlier page");
  }
  // One more than asked: whether there is a next page.
  std::vector<Entry> rows = store_.page(t, static_cast<int>(limit) + 1, after);
  const bool more = rows.size() > static_cast<std::size_t>(limit);
  if (more) rows.pop_back();
  // The first page starts at rank 1 without a query. A later page asks for the rank of its first
  // row and counts on from there, so if that is 21, the third row is 23. This needs page and rank
  // to use the same order.
  std::optional<std::int64_t> rank = 1;
  if (!rows.empty() && after) rank = store_.rank(rows.front(), options_.ranked);
  std::string body = "{\"table\":" + json_string(t) + ",\"entries\":[";
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const Entry& e = rows[k];
    if (k != 0) body += ',';
    // The 0 is never shown: without a starting rank the row gets null, as does a place beyond
    // options_.ranked, such as 10001 with the default.
    const std::int64_t place = rank ? *rank + static_cast<std::int64_t>(k) : 0;
    body += "{\"rank\":" + (rank && place <= options_.ranked ? std::to_string(place) : "null") +
            ",\"id\":" + std::to_string(e.id) + ",\"name\":" + json_string(e.name) +
            ",\"score\":" + std::to_string(e.score) + ",\"section\":" + std::to_string(e.section) +
            ",\"game_ms\":" + std::to_string(e.game_ms) + ",\"build\":" + opt_json(e.build) +
            ",\"proved_with\":" + json_string(e.proved_with) +
            ",\"submitted\":" + json_string(iso_time(e.submitted_ms)) + "}";
  }
  // The cursor is taken from the last row that was kept, after the extra one was dropped, so the
  // next page begins with that dropped row.
  body +=
      "],\"next\":" + (more ? json_string(cursor_text(rows.back())) : std::string("null")) + "}";
  return json(200, std::move(body));
}

Response Service::get_game(std::int64_t id) {
  const auto e = store_.entry(id);
  // A hidden entry gets the same answer as one that does not exist, so the reply does not tell the
  // two apart. get_recording keeps to the same rule.
  if (!e || e->hidden) return error(404, "no such entry");
  return json(200, entry_json(*e));
}

Response Service::get_recording(std::int64_t id) {
  const auto e = store_.entry(id);
  if (!e || e->hidden) return error(404, "no such entry");
  auto body = store_.recording(id);
  if (!body) return error(404, "no such entry");
  Response r{200, std::move(*body), "text/plain; charset=utf-8", {}};
  r.headers.emplace_back("Content-Disposition",
                         "attachment; filename=\"zorbin-" + std::to_string(id) + ".zs\"");
  return r;
}

Response Service::admin(const Request& r, const std::string& what) {
  // The token is checked before the path or the method, so a caller without one gets 401 even for
  // an admin call that does not exist. The store is asked by the token's SHA-256.
  const auto token = r.authorization ? bearer(*r.authorization) : std::nullopt;
  if (!token || !store_.admin_token(sha256_hex(*token))) {
    Response answer = error(401, "an admin call needs the admin token as Authorization: Bearer");
    answer.headers.emplace_back("WWW-Authenticate", "Bearer");
    return answer;
  }
  // The log is the one admin call made with GET, so it is handled before the POST and reason
  // checks that the others share.
  if (what == "log") {
    if (r.method != "GET") return method_not_allowed("GET");
    std::string body = "{\"actions\":[";
    bool first = true;
    for (const AdminAction& a : store_.admin_log(100)) {
      if (!first) body += ',';
      first = false;
      body += "{\"at\":" + json_string(iso_time(a.at_ms)) + ",\"action\":" + json_string(a.action) +
              ",\"target\":" + json_string(a.target) + ",\"reason\":" + json_string(a.reason) + "}";
    }
    return json(200, body + "]}");
  }
  if (r.method != "POST") return method_not_allowed("POST");
  const std::string* reason = r.arg("reason");
  // size() counts bytes, so text with multi-byte characters reaches the limit of 500 sooner.
  if (reason == nullptr || reason->empty() || reason->size() > 500) {
    return error(400, "say why: ?reason=... (1 to 500 characters)");
  }
  const std::int64_t now = now_ms_();
  constexpr std::string_view kGames = "games/";
  if (std::string_view(what).starts_with(kGames)) {
    std::string_view tail;
    const auto id = game_id(std::string_view(what).substr(kGames.size()), tail);
    // "games/17/hide" gives id 17 and the tail "/hide", which sets the hidden flag; "/show" clears
    // it. Any other tail goes on to the 404 at the end.
    if (id && (tail == "/hide" || tail == "/show")) {
      if (!store_.set_hidden(*id, tail == "/hide", *reason, now)) {
        return error(404, "no such entry");
      }
      // Read again after the change, so the answer shows the new state, including the reason when
      // the entry is now hidden.
      const auto e = store_.entry(*id);
      return json(200, entry_json(*e));
    }
  }
  if (what == "names/bar") {
    const std::string* name = r.arg("name");
    if (name == nullptr) return error(400, "say which: ?name=NAME");
    if (const auto why = name_problem(*name)) return error(400, *why);
    // The store gets both the name_key form, which player also uses to claim a name, and the
    // spelling that was sent.
    store_.bar_name(name_key(*name), *name, *reason, now);
    return json(200, "{\"barred\":" + json_string(*name) + "}");
  }
  return error(404, "no such admin call");
}

}  // namespace zorbin::scores
