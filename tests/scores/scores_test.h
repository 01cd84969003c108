// The score server as its users meet it: the real zorbin-scores program
// started on a free loopback port with a data folder of its own (on SQLite,
// or on a PostgreSQL database of its own when the suite runs under
// pg_virtualenv with ZORBIN_SCORES_POSTGRESQL=1), the plain HTTP client of
// loopback_http.h, and real recordings made by the host the window and the
// page use.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "loopback_http.h"

namespace zorbin::scores::testing {

// --- JSON answers, read as far as the tests need ---
// The number or string after "field": in an object's text; nothing when absent.
std::optional<std::int64_t> json_int(const std::string& json, const std::string& field);
std::optional<std::string> json_text(const std::string& json, const std::string& field);
// The objects of the array "field": as texts.
std::vector<std::string> json_objects(const std::string& json, const std::string& field);

// --- Recordings made as the window makes them ---
struct Step {
  std::int64_t at;  // the host clock, ms
  enum Kind { Start, Stop, Exit, Down, Up } kind;
  int code = 0;
};
// The recording of a program run at `seed`: the steps, then the program
// closed at `close_ms` (the recorder writes its end block then).
std::string record(std::uint64_t seed, const std::vector<Step>& steps, std::int64_t close_ms);
// A short game: Start, a key at the banner, a walk to the right of
// `walk_ms`, Stop, close. Its game clock is about walk_ms + 1 s.
std::string short_game(std::uint64_t seed, std::int64_t walk_ms = 600);

// The recording with every line for which `edit` gives something replaced
// by that (an empty optional keeps the line; "\x01" drops it).
std::string edit_lines(const std::string& recording,
                       const std::function<std::optional<std::string>(const std::string&)>& edit);

// --- The server program ---
bool on_postgresql();

class Server {
 public:
  // Starts zorbin-scores on 127.0.0.1:0 with `data` (and `database` on
  // PostgreSQL) and the extra options, and waits for its first line.
  Server(const std::filesystem::path& data, const std::string& database,
         std::vector<std::string> extra = {});
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  const std::string& first_line() const { return first_line_; }
  // Ends it with `sig` and waits for it; gives its exit status (or 128 + signal).
  int stop(int sig = SIGTERM);

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string first_line_;
};

// Runs zorbin-scores with these arguments to its end: exit status and stdout.
struct Ran {
  int status;
  std::string out, err;
};
Ran run_program(const std::vector<std::string>& args, const std::vector<std::string>& env = {});

// A test's own data folder and database, gone after it (the database is
// left to pg_virtualenv, which drops the whole cluster).
class ScoresTest : public ::testing::Test {
 protected:
  ScoresTest();
  ~ScoresTest() override;

  // Starts a server on this test's data and database.
  std::unique_ptr<Server> start(std::vector<std::string> extra = {});
  // The options that name this test's data (and database), for the commands.
  std::vector<std::string> where() const;

  // A player's key, made for the test: 32 visible characters.
  static std::string key(char c) { return std::string(32, c); }

  std::filesystem::path data_;
  std::string database_;  // empty on SQLite
};

}  // namespace zorbin::scores::testing
