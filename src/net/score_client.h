// The client's side of the score table, for every program that sends to
// it (`zorbin-scores submit`, the window's --live): the player's keys kept
// in the user's config, the server's address and what may be sent to it,
// the requests for a live seed and for a listed game, sent through libcurl
// with a time limit on each, and the server's answers read. No game, no
// toolkit, nothing of the server.
//
// The key is a secret: it goes only into the Authorization header of a
// request, never into an answer, a message or a log line of these.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorbin::net {

// --- The player's keys ---

// The user's key file: $XDG_CONFIG_HOME/zorbin-scores/keys, else
// ~/.config/zorbin-scores/keys. Throws std::runtime_error without a home.
std::filesystem::path key_file();

// The key kept for `name` in `file` (lines "NAME<TAB>KEY"; names match
// without regard to case, as the table holds them), made of 24 random
// bytes (48 hex digits) and added when there is none. The file is written
// whole or not at all, with mode 0600, and refused when others may read it
// or it is not a regular file. Throws std::runtime_error with the reason.
std::string key_for(const std::filesystem::path& file, const std::string& name);

// The names that have a key in `file`, in the order they were added; none
// when there is no file. Throws std::runtime_error as key_for does.
std::vector<std::string> kept_names(const std::filesystem::path& file);

// --- The server ---

// Why `url` cannot be a score server's address, or nothing when it can:
// https:// to any host (its certificate verified), plain http:// only to
// this machine (127.0.0.0/8, localhost, [::1]), since a key sent in plain
// text may be read on the way.
std::optional<std::string> server_problem(const std::string& url);

// The address of `path_and_query` ("api/seeds?name=...") on the server at
// `server`, which may name a folder ("https://example.org/zorbin").
std::string api_url(std::string_view server, std::string_view path_and_query);

// `text` for a URL's query: every byte but letters, digits and -._~ as %HH.
std::string query_escape(std::string_view text);

// A POST to the score server.
struct Request {
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  std::string body;
};

// POST /api/seeds?name=NAME with the name's key.
Request seed_request(std::string_view server, std::string_view name, std::string_view key);
// POST /api/games?name=NAME with the name's key and the recording as text:
// to the live table when every live rule holds, else to the open one.
Request game_request(std::string_view server, std::string_view name, std::string_view key,
                     std::string recording);

// What came back: the status and body of the server's answer, or why there
// was none (no connection, a certificate refused, the time limit, cancelled).
struct Reply {
  long status = 0;
  std::string body;
  std::optional<std::string> retry_after;  // its Retry-After header, seconds
  std::optional<std::string> failure;
  bool cancelled = false;  // given up when asked to, before an answer
};

struct Limits {
  std::chrono::milliseconds connect{10000};  // to connect, TLS included
  std::chrono::milliseconds total{60000};    // the whole request and its answer
};

// Sends `request` and waits for the answer, within `limits`, on the
// calling thread. No redirect is followed, no proxy is asked for this
// machine's addresses, and TLS certificates and host names are verified.
// When `cancel` turns true the request is given up within a few hundred
// milliseconds.
Reply send(const Request& request, const Limits& limits = {},
           const std::atomic<bool>* cancel = nullptr);

// --- The answers ---

// The answer to a seed request.
struct SeedAnswer {
  std::optional<std::uint64_t> seed;
  std::string expires;  // "...Z", when it is good no more
  std::string problem;  // why there is no seed
};
SeedAnswer read_seed_answer(const Reply& reply);

// The answer to a game sent.
struct GameAnswer {
  enum class Outcome {
    Listed,     // the table has it (201, or 200 for the same bytes sent before)
    Refused,    // the server said no, and why (the verifier's reason among them)
    Unreached,  // no answer came, or one that is not the server's
  };
  Outcome outcome = Outcome::Unreached;
  std::string problem;  // why it is not listed
  bool before = false;  // listed already: the same recording was sent before
  std::int64_t id = 0;
  std::int64_t score = 0;
  std::int64_t section = 0;
  std::string table;                    // "live" or "open"
  std::optional<std::int64_t> rank;     // its place on that table, when ranked
  std::optional<std::string> not_live;  // why it went to the open table
};
GameAnswer read_game_answer(const Reply& reply);

// The table's page that begins with the entry `id`, marked.
std::string entry_page(std::string_view server, std::int64_t id);

// Text from a server made fit to show or print: printable ASCII as it is,
// every other byte as \xHH, at most `max` bytes of it, then "...".
std::string shown_text(std::string_view text, std::size_t max = 300);

}  // namespace zorbin::net
