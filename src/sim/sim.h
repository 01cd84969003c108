// The script driver behind zorbin-sim: a script parser over the session, on
// the form's own clock, printing one JSON line for every handler that runs.
// Tests, benchmarks and the fuzzer use it in-process.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "session/session.h"
#include "sim/trace.h"

namespace zorbin {

// A script line that is none of the commands; `line` counts from 1.
struct ScriptError : std::runtime_error {
  ScriptError(int line, const std::string& what)
      : std::runtime_error("line " + std::to_string(line) + ": " + what), line(line) {}
  int line;
};

// An `expect` line that did not hold.
struct ExpectError : ScriptError {
  using ScriptError::ScriptError;
};

class Sim {
 public:
  // Runs Load at 0 ms, printing nothing: the fast path.
  explicit Sim(std::uint64_t seed = 0);
  // The same, printing the trace (the Load line first) when trace is set.
  Sim(std::uint64_t seed, std::ostream* trace);
  // Runs script lines on a session of someone else's (a replay in a window):
  // no trace, and Load has already run there.
  explicit Sim(Session& session);
  ~Sim();
  Sim(const Sim&) = delete;
  Sim& operator=(const Sim&) = delete;

  // The command line gave the seed: a `seed` line is then checked but
  // changes nothing.
  void keep_seed() { seed_kept_ = true; }

  // Runs script text, one command a line (lines are counted across calls).
  // Throws ScriptError on a bad line and ExpectError on an `expect` that
  // does not hold; the lines before it have run. After `menu exit` the rest
  // is not read.
  void run(std::string_view script);
  // Runs one line (without its newline).
  void line(std::string_view text);
  // When the line is a well-formed `wait MS`, counts it as read and gives MS
  // without running it (a replay runs the wait at its own pace); otherwise
  // reads nothing.
  std::optional<std::int64_t> take_wait(std::string_view text);
  // Whether the line is `menu exit`.
  static bool is_exit(std::string_view text);
  // The seed of a well-formed `seed N` line.
  static std::optional<std::uint64_t> seed_of(std::string_view text);

  // The commands themselves, for code that needs no parsing.
  void wait(std::int64_t ms) { session_->run_for(ms); }
  void keydown(int code) { session_->key_down(code); }
  void keyup(int code) { session_->key_up(code); }
  void menu_start() { session_->menu(MenuCommand::Start); }
  void menu_stop() { session_->menu(MenuCommand::Stop); }
  void menu_exit() { session_->menu(MenuCommand::Exit); }
  void dump();

  // Called after every handler that runs, with its event name.
  void on_handler(std::function<void(std::string_view event)> f) { observer_ = std::move(f); }

  bool exited() const { return session_->ended(); }
  // How many lines have been read so far.
  int line_number() const { return line_no_; }
  Session& session() { return *session_; }
  Frmzorbin& form() { return session_->form(); }
  const Frmzorbin& form() const { return session_->form(); }

 private:
  Sim(std::uint64_t seed, std::unique_ptr<Trace> trace);

  std::unique_ptr<Trace> trace_;
  std::function<void(std::string_view)> observer_;
  std::unique_ptr<Session> own_session_;
  Session* session_ = nullptr;
  int line_no_ = 0;
  bool any_command_ = false;
  bool seed_kept_ = false;
};

// The whole program: arguments, script, output. Returns the exit status.
int sim_main(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace zorbin
