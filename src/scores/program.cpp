/*
 * Turns a command line into one run of the score program: serving the table over HTTP, replaying
 * stored recordings, moderating the table directly, or sending a recording to a server. Control
 * enters at scores_main, which answers help and version requests, has the rest parsed into an
 * Options value, and hands that to the function for the command. Those working on the table open
 * it through open_store, which picks SQLite in the data folder or PostgreSQL by URL. Errors travel
 * as exceptions back to scores_main, where a UsageError becomes exit status 2 and other standard
 * exceptions 1. The server runs until a signal ends it, and its locals must outlive its threads.
 */
#include "scores/program.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "scores/client.h"
#include "scores/http.h"
#include "scores/secrets.h"
#include "scores/service.h"
#include "scores/site.h"
#include "scores/store.h"
#include "scores/text.h"
#include "sim/verify.h"

namespace zorbin::scores {

namespace {

// The defaults and ranges told here are set in Options and parse; a change there has to be
// repeated in this text.
constexpr const char* kUsage = R"(Usage:
  zorbin-scores [serve] [OPTIONS]     run the score server
  zorbin-scores reverify [--data DIR | --database URL]
                                      prove every stored recording again with this build
                                      (each one it proves is then listed as proved with it)
  zorbin-scores admin [--data DIR | --database URL] hide ID REASON | show ID REASON
                                      | bar NAME REASON | log
                                      moderate the table on its database directly
  zorbin-scores submit FILE --name NAME [--server URL]
                                      send a recording to a score server
  zorbin-scores --help | --version

A score table in which every score is proved by its recording: a recording
sent to the server is replayed by the game's own checker before it is
listed, and the listed score is the replayed one.

Server options:
  --listen ADDRESS:PORT  where to listen (default 127.0.0.1:8080; port 0 takes
                         a free one). The first line on standard output is
                         always "listening on http://ADDRESS:PORT/".
  --data DIR             the data folder: the SQLite table, the seed secret
                         and the admin token (default $XDG_DATA_HOME/zorbin-scores,
                         else ~/.local/share/zorbin-scores)
  --database URL         keep the table in PostgreSQL instead (postgresql://...,
                         or "postgresql://" with the PG* environment variables);
                         the data folder still holds the secrets
  --threads N            HTTP threads (default: one per core, 2 to 16)
  --rate N, --burst N    each client address's token bucket: N tokens a second,
                         at most N held (default 20 and 200; a POST takes 10, a
                         GET 1; --rate 0 turns it off, as for load tests)
  --timeout SECONDS      a connection idle this long, reading or writing, is
                         closed (default 10)
  --max-connections N    connections at once (default 4096)
  --per-address N        connections at once from one address (default 0: any)
  --behind-proxy         the client's address is the last one in the
                         X-Forwarded-For header of the reverse proxy in front
                         (for the rate limit and the log); only behind one
  --ranked N             places counted for an entry's rank (default 10000;
                         past them the rank is null): a rank costs at most N
                         index entries, however large the table
  --web DIR              serve the page's folder (./dev web builds it into
                         build/web; ./dev scores gives it) beside the API: the
                         game at /, the table at /scores, from one origin
  --quiet                no access log on standard error

Files in the data folder (made at first start, mode 0600, never logged):
  scores.sqlite3         the table (WAL; every answered entry is on disk)
  seed-secret            the secret live seeds are drawn with
  admin-token            the token of the /api/admin/ calls

The API (JSON answers, recordings as text/plain):
  POST /api/seeds?name=NAME              a seed for a live game (Authorization: Bearer KEY)
  POST /api/games?name=NAME[&table=live|open]
                                         a recording as the body (Authorization: Bearer KEY)
  GET  /api/scores?table=live|open&limit=N&after=CURSOR
  GET  /api/games/ID, /api/games/ID/recording
  POST /api/admin/games/ID/hide?reason=, .../show?reason=, /api/admin/names/bar?name=&reason=
  GET  /api/admin/log
docs/scores.md says more.

submit: the key of each name is kept in $XDG_CONFIG_HOME/zorbin-scores/keys
(else ~/.config/zorbin-scores/keys), mode 0600; --server defaults to
http://127.0.0.1:8080/. The key is sent over https:// (certificates checked),
or over plain http:// to this machine only (127.0.0.0/8, localhost, [::1]).

Exit status: 0 done; 1 a failure (reverify: an entry no longer proved);
2 a command-line error.
)";

// The system clock, not a steady one, because these times are stored and must mean the same after
// a restart.
std::int64_t wall_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A mistake in the command line, kept as a type of its own so that scores_main can tell it from a
// failure at work and exit with 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// An XDG_DATA_HOME that is not an absolute path is ignored and HOME is used. With neither there is
// no folder to fall back on, so the user is asked for one.
std::filesystem::path default_data() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && *xdg == '/') return std::filesystem::path(xdg) / "zorbin-scores";
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') {
    throw std::runtime_error("neither XDG_DATA_HOME nor HOME is set: say where with --data DIR");
  }
  return std::filesystem::path(home) / ".local/share/zorbin-scores";
}

// What the command line said, with the defaults for what it did not. The optional fields tell "not
// given" from a value: data stays empty until data_folder needs it, so a missing HOME matters only
// to a run that uses the default folder.
struct Options {
  std::string command = "serve";
  std::vector<std::string> args;
  std::string listen = "127.0.0.1:8080";
  std::optional<std::filesystem::path> data;
  std::optional<std::string> database;
  std::optional<std::filesystem::path> web;
  // hardware_concurrency may return 0 when the count is unknown; the clamp makes that 2.
  unsigned threads = std::clamp(std::thread::hardware_concurrency(), 2U, 16U);
  double rate = 20, burst = 200;
  unsigned timeout = 10, max_connections = 4096, per_address = 0, ranked = 10000;
  bool quiet = false, behind_proxy = false;
  std::optional<std::string> name, server;
};

// Callers pass limits that fit an unsigned, so the cast loses nothing. Zero is accepted here, and
// callers for whom it makes no sense raise it to 1.
unsigned parse_count(const std::string& opt, const std::string& v, std::int64_t max) {
  const auto n = parse_int(v, 0, max);
  if (!n) throw UsageError(opt + " takes a whole number 0 to " + std::to_string(max));
  return static_cast<unsigned>(*n);
}

// A command counts only as the first word; without one the run is serve, so options may come
// straight away. Options that belong to one command are matched together with it, and with another
// command they fall through to the unknown option error. Checks on the number of arguments are
// left to the commands that take them.
Options parse(int argc, char** argv) {
  Options o;
  int k = 1;
  if (k < argc) {
    const std::string first = argv[k];
    if (first == "serve" || first == "reverify" || first == "admin" || first == "submit") {
      o.command = first;
      ++k;
    }
  }
  for (; k < argc; ++k) {
    const std::string a = argv[k];
    // Steps k onto the value, so the loop does not read it again as an option. The next word is
    // taken whatever it looks like, even if it starts with a dash.
    auto value = [&]() -> std::string {
      if (k + 1 >= argc) throw UsageError(a + " needs a value");
      return argv[++k];
    };
    if (a == "--listen") {
      o.listen = value();
    } else if (a == "--data") {
      o.data = value();
    } else if (a == "--database") {
      o.database = value();
    } else if (a == "--web" && o.command == "serve") {
      o.web = value();
    } else if (a == "--threads") {
      // --threads 0 runs with 1 thread; the upper bound of 256 is wider than the default's 16.
      o.threads = std::max(1U, parse_count(a, value(), 256));
    } else if (a == "--rate") {
      // Zero is let through here, unlike for the burst below, because it turns the limit off.
      o.rate = parse_count(a, value(), 1000000);
    } else if (a == "--burst") {
      o.burst = std::max(1U, parse_count(a, value(), 1000000));
    } else if (a == "--timeout") {
      o.timeout = std::max(1U, parse_count(a, value(), 3600));
    } else if (a == "--max-connections") {
      o.max_connections = std::max(1U, parse_count(a, value(), 1000000));
    } else if (a == "--per-address") {
      o.per_address = parse_count(a, value(), 1000000);
    } else if (a == "--ranked") {
      o.ranked = std::max(1U, parse_count(a, value(), 100000000));
    } else if (a == "--quiet") {
      o.quiet = true;
    } else if (a == "--behind-proxy") {
      o.behind_proxy = true;
    } else if (a == "--name" && o.command == "submit") {
      o.name = value();
    } else if (a == "--server" && o.command == "submit") {
      o.server = value();
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      throw UsageError("unknown option '" + log_escape(a) + "' (zorbin-scores --help lists them)");
    } else {
      o.args.push_back(a);
    }
  }
  try {
    // Parsed here just to find a bad address early and report it as a usage error; serve parses it
    // again for the values.
    parse_listen(o.listen);
  } catch (const std::runtime_error& e) {
    throw UsageError(e.what());
  }
  const bool takes_args = o.command == "admin" || o.command == "submit";
  if (!takes_args && !o.args.empty()) {
    throw UsageError("unexpected argument '" + log_escape(o.args.front()) + "'");
  }
  return o;
}

// The data folder, made (mode 0700) when it is not there.
std::filesystem::path data_folder(const Options& o) {
  std::filesystem::path dir = o.data ? *o.data : default_data();
  std::error_code ec;
  // Permissions are set only on a folder made here. One that exists keeps its mode, and a path
  // that is a file is refused.
  if (!std::filesystem::exists(dir, ec)) {
    std::filesystem::create_directories(dir, ec);
    if (ec) throw std::runtime_error(dir.string() + ": cannot create it: " + ec.message());
    chmod(dir.c_str(), 0700);
  } else if (!std::filesystem::is_directory(dir, ec)) {
    throw std::runtime_error(dir.string() + ": not a folder");
  }
  return dir;
}

// dir is used for SQLite alone, so callers with a database URL may pass an empty path.
std::unique_ptr<Store> open_store(const Options& o, const std::filesystem::path& dir) {
  if (o.database) {
    if (!o.database->starts_with("postgresql://") && !o.database->starts_with("postgres://")) {
      throw UsageError("--database takes a postgresql:// URL");
    }
    // One connection for each HTTP thread and one over, so a thread holding a single lease does
    // not keep another waiting.
    return open_postgresql(*o.database, o.threads + 1);
  }
  return open_sqlite((dir / "scores.sqlite3").string());
}

// Sets up from the bottom: secrets, store, site, service, then the HTTP server, whose handlers
// hold references to the ones before. Being declared last, the server is also destroyed first;
// keep that order.
int serve(const Options& o) {
  const auto [host, port] = parse_listen(o.listen);
  const std::filesystem::path dir = data_folder(o);
  bool made = false;
  const std::string secret = load_or_make_secret(dir / "seed-secret", made);
  if (made) std::fprintf(stderr, "zorbin-scores: made a new seed secret in %s\n", dir.c_str());
  const std::string admin = load_or_make_secret(dir / "admin-token", made);
  if (made) std::fprintf(stderr, "zorbin-scores: made a new admin token in %s\n", dir.c_str());
  std::unique_ptr<Store> store = open_store(o, dir);
  // The table gets the hash of the token, not the token. Doing this at each start is harmless, as
  // a known hash is left alone, and it makes a token file that was replaced work with an existing
  // table.
  store->add_admin_token(sha256_hex(admin), wall_ms());
  std::unique_ptr<Site> site;
  if (o.web) site = std::make_unique<Site>(*o.web);

  ServiceOptions so;
  so.version = ZORBIN_VERSION;
  so.rate = o.rate;
  so.burst = o.burst;
  so.ranked = o.ranked;
  Service service(*store, so, secret, wall_ms);

  HttpOptions ho;
  ho.host = host;
  ho.port = port;
  ho.threads = o.threads;
  ho.timeout_s = o.timeout;
  ho.max_connections = o.max_connections;
  ho.per_address = o.per_address;
  // The service's own limit on a body is handed to the HTTP layer, so the two cannot differ.
  ho.max_body = so.max_body;
  ho.behind_proxy = o.behind_proxy;
  std::mutex log_mutex;
  HttpServer::Log log;
  if (!o.quiet) {
    // Called from the server's threads. The line is built before the lock is taken, which then
    // covers just the write and keeps lines whole.
    log = [&](const Request& r, int status, std::size_t bytes, double ms) {
      const std::string line = access_log_line(r, status, bytes, ms);
      std::lock_guard lock(log_mutex);
      std::fputs(line.c_str(), stderr);
    };
  }
  HttpServer server(
      ho, [&](const Request& r) { return service.gate(r); },
      [&](const Request& r) {
        // With a site, paths under /api/ still go to the service and the rest to the page's
        // folder. Without one the service answers them all.
        if (site && !r.path.starts_with("/api/")) return site->answer(r);
        return service.handle(r);
      },
      log);

  // SIGTERM and SIGINT end the server cleanly: every thread but this one
  // has them blocked, this one waits for them.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  // Must come before server.start(): new threads inherit the mask, and a thread with these signals
  // unblocked could be ended by one before sigwait sees it.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // Writing to a connection the client has closed would otherwise end the whole process; ignored,
  // the write fails with an error instead.
  signal(SIGPIPE, SIG_IGN);
  server.start();
  // Printed after the start, when a port given as 0 has become a real one. The flush matters when
  // output goes to a pipe, where the line would sit in the buffer while this thread waits.
  std::printf("listening on %s\n", server.url().c_str());
  std::fflush(stdout);
  int sig = 0;
  sigwait(&set, &sig);
  server.stop();
  std::fprintf(stderr, "zorbin-scores: stopped (%s)\n", sig == SIGINT ? "SIGINT" : "SIGTERM");
  return 0;
}

// Replays each stored recording and compares the result with what is listed. An entry that fails
// is printed and counted but not changed or hidden; one that passes is marked with this build
// unless it already was. A single failure makes the exit status 1.
int reverify(const Options& o) {
  // On PostgreSQL the commands need no data folder.
  std::unique_ptr<Store> store =
      open_store(o, o.database ? std::filesystem::path() : data_folder(o));
  std::int64_t checked = 0, failed = 0, updated = 0;
  store->each_recording([&](const Entry& e, const std::string& body) {
    ++checked;
    std::string problem;
    const Verdict v = verify_recording(body);
    // The hash is looked at first: if the bytes are not those that were sent, what they replay to
    // says nothing about the entry.
    if (sha256_hex(body) != e.hash) {
      problem = "the stored recording is not the one that was sent (its hash differs)";
    } else if (v.status != 0) {
      // Entries count their games from 1, so in a recording of 3 games, game 2 is index 1, and 0
      // or 4 is refused before the index is used.
      problem = v.message;
    } else if (e.game < 1 || static_cast<std::size_t>(e.game) > v.games.size()) {
      problem = "it holds " + std::to_string(v.games.size()) + " games, not game " +
                std::to_string(e.game);
    } else {
      const VerifiedGame& g = v.games[static_cast<std::size_t>(e.game - 1)];
      // The three numbers must match exactly. A game from 5000 to 95000 ms has to be listed with
      // game_ms 90000.
      if (g.score != e.score || g.section != e.section || g.end_ms - g.start_ms != e.game_ms) {
        problem = "it replays to score " + std::to_string(g.score) + ", section " +
                  std::to_string(g.section) + ", " + std::to_string(g.end_ms - g.start_ms) + " ms";
      }
    }
    if (problem.empty()) {
      if (e.proved_with != ZORBIN_VERSION) {
        // Writes to the store from inside its own walk, which each_recording has to allow.
        store->set_proved_with(e.id, ZORBIN_VERSION);
        ++updated;
      }
    } else {
      ++failed;
      std::printf("entry %lld (%s, score %lld, proved with %s): %s\n", static_cast<long long>(e.id),
                  e.name.c_str(), static_cast<long long>(e.score),
                  log_escape(e.proved_with).c_str(), log_escape(problem, 400).c_str());
    }
  });
  std::printf(
      "reverify: %lld entries replayed with build %s, %lld no longer proved, %lld now proved "
      "with it\n",
      static_cast<long long>(checked), ZORBIN_VERSION, static_cast<long long>(failed),
      static_cast<long long>(updated));
  return failed == 0 ? 0 : 1;
}

// Each form needs an exact number of words, so a reason of several words has to be quoted. What
// fits no form ends in the usage error at the bottom.
int admin_command(const Options& o) {
  const auto& a = o.args;
  if (a.empty())
    throw UsageError("admin takes hide ID REASON, show ID REASON, bar NAME REASON or log");
  // On PostgreSQL the commands need no data folder.
  std::unique_ptr<Store> store =
      open_store(o, o.database ? std::filesystem::path() : data_folder(o));
  const std::string& what = a[0];
  if (what == "log" && a.size() == 1) {
    for (const AdminAction& x : store->admin_log(1000)) {
      std::printf("%s %s %s: %s\n", iso_time(x.at_ms).c_str(), x.action.c_str(),
                  log_escape(x.target).c_str(), log_escape(x.reason, 500).c_str());
    }
    return 0;
  }
  if ((what == "hide" || what == "show") && a.size() == 3) {
    // Ids start at 1; zero, a negative number or something that is no number is a usage error,
    // while a well-formed id with no entry is a failure with status 1.
    const auto id = parse_int(a[1], 1, INT64_MAX);
    if (!id) throw UsageError("admin " + what + " takes an entry's id");
    if (a[2].empty()) throw UsageError("say why");
    if (!store->set_hidden(*id, what == "hide", a[2], wall_ms())) {
      std::fprintf(stderr, "zorbin-scores: no entry %lld\n", static_cast<long long>(*id));
      return 1;
    }
    std::printf("entry %lld %s\n", static_cast<long long>(*id),
                what == "hide" ? "hidden" : "shown");
    return 0;
  }
  if (what == "bar" && a.size() == 3) {
    // The name is checked before name_key is made from it, so a name that breaks the rules does
    // not reach the table.
    if (const auto why = name_problem(a[1])) throw UsageError(*why);
    if (a[2].empty()) throw UsageError("say why");
    store->bar_name(name_key(a[1]), a[1], a[2], wall_ms());
    std::printf("name '%s' barred\n", a[1].c_str());
    return 0;
  }
  throw UsageError("admin takes hide ID REASON, show ID REASON, bar NAME REASON or log");
}

}  // namespace

std::string access_log_line(const Request& r, int status, std::size_t bytes, double ms) {
  char tail[64];
  std::snprintf(tail, sizeof tail, "\" %d %zu %.1fms\n", status, bytes, ms);
  return log_escape(r.address, 60) + " \"" + log_escape(r.method, 16) + " " + log_escape(r.path) +
         tail;
}

// Returns the exit status instead of calling exit, so locals such as the store are destroyed on
// the way out.
int scores_main(int argc, char** argv) {
  try {
    // Looked for before parsing, so --help works beside options that are wrong or incomplete. It
    // is found anywhere in the line, even where a value was expected.
    for (int k = 1; k < argc; ++k) {
      const std::string a = argv[k];
      if (a == "-h" || a == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
      }
      if (a == "--version") {
        std::printf("zorbin-scores %s\n", ZORBIN_VERSION);
        return 0;
      }
    }
    const Options o = parse(argc, argv);
    // Set before a command runs, as the files that the commands create take their mode from it.
    umask(077);  // the table holds the hashes of the players' keys: only for its owner
    if (o.command == "reverify") return reverify(o);
    if (o.command == "admin") return admin_command(o);
    if (o.command == "submit") {
      if (o.args.size() != 1 || !o.name) throw UsageError("submit takes FILE --name NAME");
      // Submit needs no store or data folder and goes straight to the client.
      return submit(o.args[0], *o.name, o.server.value_or("http://127.0.0.1:8080/"));
    }
    return serve(o);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "zorbin-scores: %s\n", e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zorbin-scores: %s\n", e.what());
    return 1;
  }
}

}  // namespace zorbin::scores
