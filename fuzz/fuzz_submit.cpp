// Feeds arbitrary requests to the score server's own handler (Service, on
// a SQLite table of its own for each input, in a folder in memory), above
// all submissions of recordings, and checks what it answers:
//
// - no crash, no sanitizer report, no exception out of the handler;
// - every answer one of the API's statuses (200, 201 or a 4xx), and every
//   JSON answer one line of printable ASCII, whatever bytes were sent;
// - a submission is answered as the game's own checker of recordings says:
//   201 exactly when the name and key are good and the recording proves a
//   game, and then the entry's score, section, game time and games are the
//   checker's (its best game), never the recording's claim; 422 with the
//   checker's own message when it is no whole recording;
// - after a 201: the same recording again gives the same entry (200), the
//   entry and its recording read back as sent, the open table lists it,
//   and the name under another key is refused (403);
// - the access log's line of every answer is one line of printable ASCII
//   whose method and path read back as the bytes the client sent.
//
// An input is a request as it goes over the wire: "METHOD TARGET", header
// lines ("Authorization: Bearer KEY", "Content-Type: ..."), an empty line,
// then the body. The target's path and query are decoded as the HTTP
// library decodes them (%XX, and + as a space in the query).
//
// fuzz_submit --write-seeds DIR SCRIPT writes the seed inputs: the script
// (a tests/data script, begun at seed 0) played through the host and its
// recorder, as the window records a game, and submitted as it is, forged,
// under a bad name, for the live table and past the body limit.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "scores/http.h"
#include "scores/program.h"
#include "scores/service.h"
#include "scores/store.h"
#include "scores/text.h"
#include "sim/verify.h"
#include "submit_seeds.h"

namespace {

using zorbin::scores::Request;
using zorbin::scores::Response;

void check(bool holds) {
  if (!holds) __builtin_trap();
}

constexpr std::size_t kMaxBody = 16 << 10;  // small, so that the fuzzer reaches the limit
constexpr const char* kAddress = "192.0.2.7";
std::filesystem::path folder;  // where each input's table is made
// How many answers of each status the handler gave (printed at the end,
// so a run shows which paths it reached).
std::map<int, long> answers;

// --- The request as the HTTP library hands it over ---
int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string unescape(std::string_view s, bool plus) {
  std::string out;
  for (std::size_t k = 0; k < s.size(); ++k) {
    if (s[k] == '+' && plus) {
      out += ' ';
    } else if (s[k] == '%' && k + 2 < s.size() && hex(s[k + 1]) >= 0 && hex(s[k + 2]) >= 0) {
      out += static_cast<char>(hex(s[k + 1]) * 16 + hex(s[k + 2]));
      k += 2;
    } else {
      out += s[k];
    }
  }
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

Request parse_request(std::string_view input) {
  Request r;
  r.address = kAddress;
  auto next_line = [&input]() {
    const std::size_t nl = input.find('\n');
    std::string_view line = input.substr(0, nl);
    input = nl == std::string_view::npos ? std::string_view() : input.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  };
  const std::string_view first = next_line();
  const std::size_t space = first.find(' ');
  r.method = std::string(first.substr(0, space));
  std::string_view target = space == std::string_view::npos ? "/" : first.substr(space + 1);
  const std::size_t q = target.find('?');
  r.path = unescape(target.substr(0, q), false);
  if (q != std::string_view::npos) {
    std::string_view query = target.substr(q + 1);
    while (!query.empty()) {
      const std::size_t amp = query.find('&');
      const std::string_view arg = query.substr(0, amp);
      query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
      if (arg.empty()) continue;
      const std::size_t eq = arg.find('=');
      const std::string key = unescape(arg.substr(0, eq), true);
      const std::string value =
          eq == std::string_view::npos ? std::string() : unescape(arg.substr(eq + 1), true);
      // The HTTP side answers a NUL in the query itself (400), before the handler.
      if (key.find('\0') != std::string::npos || value.find('\0') != std::string::npos) {
        r.method.clear();
        return r;
      }
      r.query[key] = value;
    }
  }
  for (std::string_view line = next_line(); !line.empty(); line = next_line()) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string name = lower(trim(line.substr(0, colon)));
    const std::string value(trim(line.substr(colon + 1)));
    if (name == "authorization") r.authorization = value;
    if (name == "content-type") r.content_type = value;
  }
  r.body = std::string(input);
  r.content_length = r.body.size();
  return r;
}

// --- Reading the answers ---
std::optional<std::int64_t> json_int(const std::string& json, const std::string& field) {
  // Every string in an answer is escaped, so a quoted field name is the field.
  const std::size_t at = json.find("\"" + field + "\":");
  if (at == std::string::npos) return std::nullopt;
  const char* p = json.c_str() + at + field.size() + 3;
  char* end = nullptr;
  const long long v = std::strtoll(p, &end, 10);
  if (end == p) return std::nullopt;
  return v;
}

std::optional<std::string> json_raw(const std::string& json, const std::string& field) {
  const std::size_t at = json.find("\"" + field + "\":");
  if (at == std::string::npos) return std::nullopt;
  const std::size_t from = at + field.size() + 3;
  if (json[from] != '"') return json.substr(from, json.find_first_of(",}", from) - from);
  // A string: to its closing quote, past every escaped character.
  std::size_t to = from + 1;
  while (to < json.size() && json[to] != '"') to += json[to] == '\\' ? 2 : 1;
  check(to < json.size());
  return json.substr(from, to + 1 - from);
}

bool printable_line(std::string_view s) {
  if (s.empty() || s.back() != '\n') return false;
  s.remove_suffix(1);
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c >= 0x7f) return false;
  }
  return true;
}

// log_escape read back: \xHH is the byte HH, every other byte itself.
std::string log_unescape(std::string_view s) {
  std::string out;
  for (std::size_t k = 0; k < s.size(); ++k) {
    if (s[k] == '\\') {
      check(k + 3 < s.size());
      check(s[k + 1] == 'x' && hex(s[k + 2]) >= 0 && hex(s[k + 3]) >= 0);
      out += static_cast<char>(hex(s[k + 2]) * 16 + hex(s[k + 3]));
      k += 3;
    } else {
      out += s[k];
    }
  }
  return out;
}

// What the log shows of `s` when it keeps at most `max` of its bytes.
bool shows(std::string_view logged, std::string_view s, std::size_t max) {
  if (s.size() <= max) return log_unescape(logged) == s;
  return logged.ends_with("...") &&
         log_unescape(logged.substr(0, logged.size() - 3)) == s.substr(0, max);
}

void check_log(const Request& r, const Response& a) {
  const std::string line =
      zorbin::scores::access_log_line(r, a.status, a.body.size(), 1.5);  // any time will do
  check(printable_line(line));
  // ADDRESS "METHOD PATH" STATUS BYTES TIME: the quotes are the line's own.
  const std::size_t open = line.find('"');
  const std::size_t close = line.rfind('"');
  check(open != std::string::npos && close > open);
  check(line.find('"', open + 1) == close);
  check(shows(line.substr(0, open - 1), r.address, 60));
  const std::string_view request = std::string_view(line).substr(open + 1, close - open - 1);
  const std::size_t space = request.find(' ');
  check(space != std::string_view::npos);
  check(shows(request.substr(0, space), r.method, 16));
  check(shows(request.substr(space + 1), r.path, 200));
  check(line.substr(close).starts_with("\" " + std::to_string(a.status) + " "));
}

// --- One input: a table of its own, the request, and what follows a 201 ---
class Table {
 public:
  Table() : file_(folder / "scores.sqlite3") {
    store_ = zorbin::scores::open_sqlite(file_.string());
    zorbin::scores::ServiceOptions o;
    o.version = "fuzz";
    o.rate = 0;
    o.max_body = kMaxBody;
    service_ = std::make_unique<zorbin::scores::Service>(*store_, o, std::string(32, 's'),
                                                         [this] { return now_ += 1000; });
  }
  ~Table() {
    service_.reset();
    store_.reset();
    for (const char* tail : {"", "-wal", "-shm", "-journal"}) {
      std::filesystem::remove(file_.string() + tail);
    }
  }
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // The answer to `r`, through the gate as the server sends it.
  Response ask(const Request& r) {
    check(!service_->gate(r).has_value());  // no rate limit here
    Response a;
    try {
      a = service_->handle(r);
    } catch (...) {
      check(false);  // the server would answer 500
    }
    check(a.status == 200 || a.status == 201 || (a.status >= 400 && a.status < 500));
    ++answers[a.status];
    if (a.content_type == "application/json") {
      check(printable_line(a.body) && a.body.starts_with("{") && a.body.ends_with("}\n"));
    }
    check_log(r, a);
    return a;
  }

 private:
  std::filesystem::path file_;
  std::unique_ptr<zorbin::scores::Store> store_;
  std::unique_ptr<zorbin::scores::Service> service_;
  std::int64_t now_ = std::int64_t{1799056800} * 1000;  // 2027-01-04 10:00 UTC
};

bool good_type(const std::optional<std::string>& type) {
  return !type || *type == "text/plain" || *type == "text/plain; charset=utf-8";
}

void after_created(Table& table, const Request& r, const std::string& entry) {
  const auto id = json_int(entry, "id");
  check(id.has_value());
  // The same recording again: the same entry, no second row.
  const Response again = table.ask(r);
  check(again.status == 200 && json_int(again.body, "id") == id &&
        json_int(again.body, "score") == json_int(entry, "score"));

  Request get;
  get.method = "GET";
  get.address = kAddress;
  get.path = "/api/games/" + std::to_string(*id);
  const Response shown = table.ask(get);
  check(shown.status == 200 && json_int(shown.body, "score") == json_int(entry, "score"));
  get.path += "/recording";
  const Response file = table.ask(get);
  check(file.status == 200 && file.body == r.body);
  get.path = "/api/scores";
  get.query["table"] = "open";
  const Response open = table.ask(get);
  check(open.status == 200 &&
        open.body.find("\"id\":" + std::to_string(*id) + ",") != std::string::npos);

  // The name is held by the key that first used it.
  Request other = r;
  other.authorization = "Bearer " + std::string(40, 'Z');
  if (*r.authorization == *other.authorization)
    other.authorization = "Bearer " + std::string(40, 'Y');
  check(table.ask(other).status == 403);
}

void check_submission(Table& table, const Request& r, const Response& a) {
  const std::string* name = r.arg("name");
  const std::string* wanted = r.arg("table");
  const auto key = r.authorization ? zorbin::scores::bearer(*r.authorization) : std::nullopt;
  if (wanted != nullptr && *wanted != "live" && *wanted != "open") {
    check(a.status == 400);
    return;
  }
  if (name == nullptr || zorbin::scores::name_problem(*name)) {
    check(a.status == 400);
    return;
  }
  if (!key) {
    check(a.status == 401);
    return;
  }
  if (zorbin::scores::key_problem(*key)) {
    check(a.status == 400);
    return;
  }
  if (a.status == 415) {
    check(!good_type(r.content_type));
    return;
  }
  if (r.body.size() > kMaxBody) {
    check(a.status == 413);
    return;
  }
  const zorbin::Verdict v = zorbin::verify_recording(r.body);
  if (v.status != 0) {
    // The checker's own reason, and nothing listed.
    check(a.status == 422);
    check(json_raw(a.body, "error") == zorbin::scores::json_string(v.message));
    check(json_int(a.body, "status") == v.status);
    return;
  }
  if (v.games.empty() || (wanted != nullptr && *wanted == "live")) {
    // No game; or the live table, for which this table issued no seed.
    check(a.status == 422);
    return;
  }
  check(a.status == 201);
  std::size_t best = 0;
  for (std::size_t k = 1; k < v.games.size(); ++k) {
    if (v.games[k].score > v.games[best].score) best = k;
  }
  const zorbin::VerifiedGame& g = v.games[best];
  check(json_int(a.body, "score") == g.score);
  check(json_int(a.body, "section") == g.section);
  check(json_int(a.body, "game_ms") == g.end_ms - g.start_ms);
  check(json_int(a.body, "game") == static_cast<std::int64_t>(best) + 1);
  check(json_int(a.body, "games") == static_cast<std::int64_t>(v.games.size()));
  check(json_int(a.body, "recording_ms") == v.game_ms);
  check(json_raw(a.body, "seed") == std::to_string(v.seed));
  check(json_raw(a.body, "ended") == zorbin::scores::json_string(g.ended));
  check(json_raw(a.body, "table") == "\"open\"");
  after_created(table, r, a.body);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  if (*argc == 4 && std::strcmp((*argv)[1], "--write-seeds") == 0) {
    write_submit_seeds((*argv)[2], (*argv)[3]);
    std::exit(0);
  }
  // Each input's table in memory, where a synced write costs nothing.
  const char* shm = "/dev/shm";
  std::string base =
      std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path().string();
  base += "/fuzz_submit.XXXXXX";
  if (mkdtemp(base.data()) == nullptr) {
    std::perror("fuzz_submit: mkdtemp");
    std::exit(1);
  }
  folder = base;
  std::atexit([] {
    std::string counts;
    for (const auto& [status, n] : answers) {
      counts += ' ' + std::to_string(status) + ": " + std::to_string(n);
    }
    if (!counts.empty())
      std::fprintf(stderr, "fuzz_submit: answers by status:%s\n", counts.c_str());
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Request r = parse_request({reinterpret_cast<const char*>(data), size});
  if (r.method.empty()) return 0;
  Table table;
  const Response a = table.ask(r);
  if (r.method == "POST" && r.path == "/api/games") check_submission(table, r, a);
  return 0;
}
