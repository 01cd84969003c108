/*
 * Turns handler runs into script lines and plays such lines back on a session. Recorder writes the
 * seed, then a wait and a command for key, start and stop handlers, and last the expect lines for
 * the settled state. Replay steps through lines as host time passes, while check_script runs them
 * on a Sim of its own to find a bad line.
 */
#include "sim/replay.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace zorbin {

Recorder::Recorder(std::uint64_t seed, Sink write) : write_(std::move(write)) {
  write_("seed " + std::to_string(seed));
}

// Waits are relative, so written_to_ holds the time the lines so far add up to. With it at 100, an
// event at 250 writes "wait 150", and a second event at 250 writes no wait.
void Recorder::wait_to(std::int64_t t) {
  if (t <= written_to_) return;
  write_("wait " + std::to_string(t - written_to_));
  written_to_ = t;
}

void Recorder::handler(const HandlerRun& run) {
  if (finished_ || exited_) return;
  std::string line;
  if (run.event == "Pic1_KeyDown") {
    line = "keydown " + std::to_string(run.key);
  } else if (run.event == "Pic1_KeyUp") {
    line = "keyup " + std::to_string(run.key);
  } else if (run.event == "mnustart_Click") {
    line = "menu start";
  } else if (run.event == "mnustop_Click") {
    line = "menu stop";
  } else if (run.event == "mnuexit_Click") {
    exited_ = true;  // written last, after the expect lines
    return;
  } else {
    return;  // Load and the timers: the waits carry them
  }
  wait_to(run.t);
  write_(line);
}

std::vector<std::string> expect_lines(const GameState& state) {
  std::vector<std::string> out;
  for_each_field(state, [&](const char* name, const auto& v) {
    using V = std::remove_cvref_t<decltype(v)>;
    if constexpr (std::is_arithmetic_v<V>) {
      out.push_back(std::string("expect ") + name + " " +
                    std::to_string(static_cast<long long>(v)));
    } else {
      for (std::size_t k = 0; k < v.size(); ++k) {
        out.push_back(std::string("expect ") + name + "(" + std::to_string(k) + ") " +
                      std::to_string(static_cast<long long>(v[k])));
      }
    }
  });
  return out;
}

void Recorder::finish(std::int64_t t, const Frmzorbin& settled_form) {
  if (finished_) return;
  finished_ = true;
  wait_to(t);
  for (const std::string& line : expect_lines(settled_form)) write_(line);
  // Sim::line ignores what follows an exit, so expect lines after this one would not be checked.
  if (exited_) write_("menu exit");
}

Replay::Replay(Session& session, std::vector<std::string> lines)
    : session_(session), sim_(session), lines_(std::move(lines)) {}

std::optional<std::int64_t> Replay::next_stop() const {
  if (done_ || wait_left_ == 0) return std::nullopt;
  return session_.now() + wait_left_;
}

void Replay::play_until(std::int64_t t) {
  while (!done_) {
    if (wait_left_ > 0) {
      // A wait may take several calls: with 300 ms left at 1000, a call for 1100 runs 100 and
      // leaves 200; a call for 1400 then runs those 200 and plays the next line at 1300.
      const std::int64_t step = std::min(wait_left_, t - session_.now());
      if (step <= 0) return;
      session_.run_for(step);
      wait_left_ -= step;
      if (wait_left_ > 0) return;
      continue;
    }
    // An exit line ends the replay without being run, so it does not end the session.
    if (next_ == lines_.size() || session_.ended() || Sim::is_exit(lines_[next_])) {
      done_ = true;
      return;
    }
    const std::string& text = lines_[next_++];
    // take_wait counts the line but leaves the running to the loop above. A wait it refuses goes
    // on to sim_.line, which raises the error.
    if (const auto ms = sim_.take_wait(text)) {
      wait_left_ = *ms;
      continue;
    }
    try {
      sim_.line(text);
    } catch (const ScriptError& e) {
      failure_ = e.what();
      done_ = true;
    }
  }
}

void Replay::start(std::int64_t host_ms) { session_.follow_host(host_ms); }

void Replay::advance_to(std::int64_t host_ms) {
  if (done_) return;
  play_until(host_ms - session_.host_offset());
  if (done_) session_.follow_host(host_ms);
}

std::optional<std::int64_t> Replay::next_wake() const {
  if (done_) return std::nullopt;
  auto wake = session_.next_wake();
  if (const auto stop = next_stop()) {
    // Stops are in session time and wakes in host time: a stop at 700 with an offset of 10000
    // wakes at 10700.
    const std::int64_t host = *stop + session_.host_offset();
    if (!wake || host < *wake) wake = host;
  } else if (!wake) {
    // Between commands with no wait under way: at once.
    wake = session_.now() + session_.host_offset();
  }
  return wake;
}

ScriptCheck check_script(const std::vector<std::string>& lines) {
  ScriptCheck check;
  for (const std::string& text : lines) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos || text[first] == '#') continue;
    if (const auto seed = Sim::seed_of(text)) check.seed = *seed;
    break;
  }
  Sim sim(check.seed);
  try {
    for (const std::string& text : lines) {
      if (sim.exited()) break;
      sim.line(text);
    }
  } catch (const ExpectError&) {
    // Shown when the replay gets there.
  } catch (const ScriptError& e) {
    check.error = e.what();
  }
  return check;
}

}  // namespace zorbin
