// The script driver behind zorbin-sim: the game's own form and handlers on
// a virtual clock, driven by script lines, printing one JSON line for every
// handler that runs. Tests, benchmarks and the fuzzer use it in-process.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "game/frmzorbin.h"

namespace zorbin {

// A script line that is none of the commands; `line` counts from 1.
struct ScriptError : std::runtime_error {
  ScriptError(int line, const std::string& what)
      : std::runtime_error("line " + std::to_string(line) + ": " + what), line(line) {}
  int line;
};

class Sim {
 public:
  // Runs Load at 0 ms (and prints its line when tracing). With trace null,
  // nothing is printed and no control is compared: the fast path.
  explicit Sim(std::uint64_t seed = 0, std::ostream* trace = nullptr);
  ~Sim();
  Sim(const Sim&) = delete;
  Sim& operator=(const Sim&) = delete;

  // Runs script text, one command a line (lines are counted across calls).
  // Throws ScriptError on a bad line; the lines before it have run. After
  // `menu exit` the rest is not read.
  void run(std::string_view script);
  // Runs one line (without its newline).
  void line(std::string_view text);

  // The commands themselves, for code that needs no parsing.
  void wait(std::int64_t ms);
  void keydown(int code);
  void keyup(int code);
  void menu_start();
  void menu_stop();
  void menu_exit();
  void dump();

  // Called after every handler that runs, with its event name.
  void on_handler(std::function<void(std::string_view event)> f) { observer_ = std::move(f); }

  bool exited() const { return form_->ended(); }
  Frmzorbin& form() { return *form_; }
  const Frmzorbin& form() const { return *form_; }

 private:
  template <class H>
  void handler(const char* event, int key, H&& h);

  std::unique_ptr<Frmzorbin> form_;
  std::ostream* trace_;
  std::unique_ptr<Controls> before_;
  std::function<void(std::string_view)> observer_;
  int line_no_ = 0;
};

// The whole program: arguments, script, output. Returns the exit status.
int sim_main(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace zorbin
