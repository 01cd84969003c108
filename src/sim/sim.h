// The script driver behind zorbin-sim: the script language on a session of
// its own, on the form's own clock, printing one JSON line for every handler
// that runs. Tests, benchmarks and the fuzzer use it in-process.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string_view>

#include "recording/script.h"
#include "session/session.h"
#include "sim/trace.h"

namespace zorbin {

class Sim {
 public:
  // Runs Load at 0 ms, printing nothing: the fast path.
  explicit Sim(std::uint64_t seed = 0);
  // The same, printing the trace (the Load line first) when trace is set.
  Sim(std::uint64_t seed, std::ostream* trace);
  ~Sim();
  Sim(const Sim&) = delete;
  Sim& operator=(const Sim&) = delete;

  // The command line gave the seed: a `seed` line is then checked but
  // changes nothing.
  void keep_seed() { script_.keep_seed(); }

  // Runs script text, one command a line (lines are counted across calls).
  // Throws ScriptError on a bad line and ExpectError on an `expect` that
  // does not hold; the lines before it have run. After `menu exit` the rest
  // is not read.
  void run(std::string_view script);
  // Runs one line (without its newline).
  void line(std::string_view text) { script_.line(text); }

  // The commands themselves, for code that needs no parsing.
  void wait(std::int64_t ms) { session_->run_for(ms); }
  void keydown(int code) { session_->key_down(code); }
  void keyup(int code) { session_->key_up(code); }
  void menu_start() { session_->menu(MenuCommand::Start); }
  void menu_stop() { session_->menu(MenuCommand::Stop); }
  void dump();

  // Called after every handler that runs, with its event name.
  void on_handler(std::function<void(std::string_view event)> f) { observer_ = std::move(f); }

  bool exited() const { return session_->ended(); }
  // How many lines have been read so far.
  std::int64_t line_number() const { return script_.line_number(); }
  Script& script() { return script_; }
  Session& session() { return *session_; }
  Frmzorbin& form() { return session_->form(); }
  const Frmzorbin& form() const { return session_->form(); }

 private:
  Sim(std::uint64_t seed, std::unique_ptr<Trace> trace);

  std::unique_ptr<Trace> trace_;
  std::function<void(std::string_view)> observer_;
  std::unique_ptr<Session> session_;
  Script script_;
};

// The whole program: arguments, script, output. Returns the exit status.
int sim_main(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace zorbin
