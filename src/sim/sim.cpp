/*
 * Carries out the script language on a session. Sim::line splits a line into words, checks the
 * arguments and calls the session, while set and expect reach the record's fields by name through
 * visit_field. A bad line leaves as a ScriptError and a failed expectation as an ExpectError, both
 * with the line number. sim_main reads the arguments, feeds the script in line by line and turns
 * those exceptions into the exit status.
 */
#include "sim/sim.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

namespace zorbin {
namespace {

// In milliseconds, about 11.6 days. take_wait and line share it, so both accept the same waits.
constexpr std::int64_t kMaxWait = 1000000000;
// A script line longer than this is an error, not a reason to run out of memory.
constexpr std::size_t kMaxLine = std::size_t{1} << 20;

enum class LineRead { Line, End, TooLong };

// Reads one line without its newline, at most kMaxLine bytes of it.
LineRead read_line(std::istream& in, std::string& text) {
  // The bytes come straight from the stream buffer, which sets no state on the stream, so the end
  // and error bits are set here by hand. The check of good() makes the call after an unfinished
  // last line return End.
  text.clear();
  std::streambuf* buf = in.rdbuf();
  if (!in.good()) return LineRead::End;
  for (;;) {
    int c = 0;
    try {
      c = buf->sbumpc();
    } catch (...) {
      // sim_main looks at badbit after its loop to tell a read error from a plain end.
      in.setstate(std::ios::badbit);
      return text.empty() ? LineRead::End : LineRead::Line;
    }
    if (c == std::char_traits<char>::eof()) {
      in.setstate(std::ios::eofbit);
      // A last line without a newline still counts as a line.
      return text.empty() ? LineRead::End : LineRead::Line;
    }
    if (c == '\n') return LineRead::Line;
    // Checked before the append, so a line of exactly kMaxLine bytes passes if its newline comes
    // next; one byte more is TooLong.
    if (text.size() == kMaxLine) return LineRead::TooLong;
    text.push_back(static_cast<char>(c));
  }
}

// The words are views into the line, so they last only as long as its text does. A carriage return
// separates words like a blank, which lets scripts with CRLF line ends through.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> w;
  std::size_t k = 0;
  while (k < line.size()) {
    while (k < line.size() && (line[k] == ' ' || line[k] == '\t' || line[k] == '\r')) ++k;
    const std::size_t start = k;
    while (k < line.size() && line[k] != ' ' && line[k] != '\t' && line[k] != '\r') ++k;
    if (k > start) w.push_back(line.substr(start, k - start));
  }
  return w;
}

// A whole number in decimal, with an optional minus sign.
std::optional<long long> whole_number(std::string_view s) {
  long long v = 0;
  const auto* end = s.data() + s.size();
  if (s.empty() || s[0] == '+') return std::nullopt;
  auto [p, ec] = std::from_chars(s.data(), end, v);
  // from_chars stops at the first character that is no digit, so "12x" leaves p short of the end
  // and is refused. A value too large for the type shows up in ec.
  if (ec != std::errc() || p != end) return std::nullopt;
  return v;
}

// Seeds go up to 2^64-1, past what whole_number can hold.
std::optional<std::uint64_t> unsigned_number(std::string_view s) {
  std::uint64_t v = 0;
  const auto* end = s.data() + s.size();
  if (s.empty() || s[0] == '-' || s[0] == '+') return std::nullopt;
  auto [p, ec] = std::from_chars(s.data(), end, v);
  if (ec != std::errc() || p != end) return std::nullopt;
  return v;
}

template <class T>
bool fits(long long v) {
  // The bounds are compared as long long, so T's whole range has to fit in one. A signed 16-bit T
  // takes -32768 to 32767.
  return v >= static_cast<long long>(std::numeric_limits<T>::min()) &&
         v <= static_cast<long long>(std::numeric_limits<T>::max());
}

// Finds FIELD or FIELD(K) in the record and calls f(name, v) with the
// field (entry K of an array field); returns an error text, or what f
// returns ("" when all is well).
template <class S, class F>
std::string visit_field(S& s, std::string_view target, F&& f) {
  std::string_view name = target;
  std::optional<long long> index;
  if (const auto open = target.find('('); open != std::string_view::npos) {
    if (target.back() != ')') return "bad field '" + std::string(target) + "'";
    name = target.substr(0, open);
    // For "a(12)" open is 1 and the size 5, so two characters from position 2 are read. "a()"
    // gives an empty text, which whole_number refuses.
    index = whole_number(target.substr(open + 1, target.size() - open - 2));
    if (!index) return "bad index in '" + std::string(target) + "'";
  }
  // Stands unless a field of that name is visited and replaces it.
  std::string error = "no field '" + std::string(name) + "'";
  for_each_field(s, [&](const char* field, auto& v) {
    if (name != field) return;
    using V = std::remove_cvref_t<decltype(v)>;
    // f is compiled for each type of field or array entry the record has, so it has to be generic.
    if constexpr (std::is_arithmetic_v<V>) {
      error = index ? std::string(field) + " is not an array" : f(field, v);
    } else if (!index) {
      error = std::string(field) + " needs an index";
    } else if (*index < 0 || *index >= static_cast<long long>(v.size())) {
      error = "index " + std::to_string(*index) + " past the array " + field;
    } else {
      error = f(field, v[static_cast<std::size_t>(*index)]);
    }
  });
  return error;
}

// `set FIELD VALUE` or `set FIELD(K) VALUE`; returns an error text or "".
std::string set_field(GameState& s, std::string_view target, std::string_view value_text) {
  const auto value = whole_number(value_text);
  if (!value) return "'" + std::string(value_text) + "' is not a whole number";
  return visit_field(s, target, [&](const char* field, auto& v) -> std::string {
    using V = std::remove_reference_t<decltype(v)>;
    if constexpr (std::is_same_v<V, float>) {
      return "rnd cannot be set";
    } else {
      // Must come before the cast, which would change the value without a word: 70000 in a signed
      // 16-bit field would become 4464.
      if (!fits<V>(*value)) {
        return "value " + std::to_string(*value) + " outside the width of " + field;
      }
      v = static_cast<V>(*value);
      return "";
    }
  });
}

// The whole number a field holds (rnd, too, always holds one).
std::optional<long long> read_field(const GameState& s, std::string_view target,
                                    std::string& error) {
  long long found = 0;
  error = visit_field(s, target, [&](const char*, const auto& v) -> std::string {
    found = static_cast<long long>(v);
    return "";
  });
  if (!error.empty()) return std::nullopt;
  return found;
}

}  // namespace

Sim::Sim(std::uint64_t seed, std::ostream* trace)
    : trace_(trace ? std::make_unique<TraceWriter>(*trace) : nullptr) {
  // trace_ is set up before the session is made, so a handler that runs while it is being
  // constructed can already be traced. The callback holds this and reads observer_ at each run, so
  // an observer set later is called from then on.
  own_session_ = std::make_unique<Session>(seed, [this](const HandlerRun& run) {
    if (observer_) observer_(run.event);
    if (trace_) trace_->handler(run);
  });
  session_ = own_session_.get();
}

// The session belongs to the caller and must outlive this Sim. A seed line is checked but does not
// reseed it.
Sim::Sim(Session& session) : session_(&session), seed_kept_(true) {}

std::optional<std::int64_t> Sim::take_wait(std::string_view text) {
  const auto w = words(text);
  if (w.size() != 2 || w[0] != "wait") return std::nullopt;
  const auto ms = whole_number(w[1]);
  if (!ms || *ms < 0 || *ms > kMaxWait) return std::nullopt;
  // Counted only once the line is accepted. A refused line leaves the Sim unchanged, so the same
  // text can go to line() without being counted twice.
  ++line_no_;
  any_command_ = true;
  return ms;
}

std::optional<std::uint64_t> Sim::seed_of(std::string_view text) {
  const auto w = words(text);
  if (w.size() != 2 || w[0] != "seed") return std::nullopt;
  return unsigned_number(w[1]);
}

bool Sim::is_exit(std::string_view text) {
  const auto w = words(text);
  return w.size() == 2 && w[0] == "menu" && w[1] == "exit";
}

Sim::~Sim() = default;

void Sim::dump() {
  if (trace_) trace_->dump(session_->now(), session_->settled());
}

void Sim::run(std::string_view script) {
  while (!script.empty() && !exited()) {
    const std::size_t nl = script.find('\n');
    line(script.substr(0, nl));
    // A newline at the end of the script leaves nothing after it, so "a\nb\n" counts as two lines,
    // not three.
    if (nl == std::string_view::npos) break;
    script.remove_prefix(nl + 1);
  }
}

void Sim::line(std::string_view text) {
  // Blank and comment lines count too, so that the numbers in error messages match the script.
  ++line_no_;
  if (exited()) return;
  const auto w = words(text);
  if (w.empty() || w[0][0] == '#') return;
  // Taken before the flag is set, as the seed command needs to know whether another command came
  // before it.
  const bool first_command = !any_command_;
  any_command_ = true;
  // fail always throws, which is why the code after a failed check may use the optional's value.
  const auto fail = [&](const std::string& what) { throw ScriptError(line_no_, what); };
  const auto args = [&](std::size_t n) {
    if (w.size() - 1 != n) {
      fail(std::string(w[0]) + " takes " + std::to_string(n) +
           (n == 1 ? " argument" : " arguments") + ", got " + std::to_string(w.size() - 1));
    }
  };
  const auto number = [&](std::string_view s, long long lo, long long hi) {
    const auto v = whole_number(s);
    if (!v) fail(std::string(w[0]) + ": '" + std::string(s) + "' is not a whole number");
    if (*v < lo || *v > hi) {
      fail(std::string(w[0]) + ": " + std::string(s) + " is outside " + std::to_string(lo) +
           " to " + std::to_string(hi));
    }
    return *v;
  };

  const std::string_view cmd = w[0];
  if (cmd == "wait") {
    args(1);
    wait(number(w[1], 0, kMaxWait));
  } else if (cmd == "keydown" || cmd == "keyup") {
    args(1);
    const int code = static_cast<int>(number(w[1], 0, 65535));
    if (cmd == "keydown") {
      keydown(code);
    } else {
      keyup(code);
    }
  } else if (cmd == "menu") {
    args(1);
    if (w[1] == "start") {
      menu_start();
    } else if (w[1] == "stop") {
      menu_stop();
    } else if (w[1] == "exit") {
      menu_exit();
    } else {
      fail("menu: unknown item '" + std::string(w[1]) + "' (start, stop or exit)");
    }
  } else if (cmd == "dump") {
    args(0);
    dump();
  } else if (cmd == "set") {
    args(2);
    // set writes to the form itself, while expect reads the settled one.
    const std::string error = set_field(form(), w[1], w[2]);
    if (!error.empty()) fail("set: " + error);
  } else if (cmd == "seed") {
    args(1);
    if (!first_command) fail("seed: only as the first command of the script");
    const auto v = unsigned_number(w[1]);
    if (!v) fail("seed: '" + std::string(w[1]) + "' is not a whole number 0 to 2^64-1");
    if (!seed_kept_) session_->reseed(*v);
  } else if (cmd == "expect") {
    args(2);
    const auto want = whole_number(w[2]);
    if (!want) fail("expect: '" + std::string(w[2]) + "' is not a whole number");
    std::string error;
    const auto found = read_field(session_->settled(), w[1], error);
    if (!found) fail("expect: " + error);
    if (*found != *want) {
      // An exception type of its own, so that sim_main can return 3 for it rather than 2.
      throw ExpectError(line_no_, "expected " + std::string(w[1]) + " " + std::string(w[2]) +
                                      ", found " + std::to_string(*found));
    }
  } else {
    fail("unknown command '" + std::string(cmd) + "'");
  }
}

int sim_main(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err) {
  std::uint64_t seed = 0;
  bool seed_given = false;
  std::optional<std::string> script_path;
  for (int k = 1; k < argc; ++k) {
    const std::string_view a = argv[k];
    if (a == "-h" || a == "--help") {
      out << "usage: zorbin-sim [--seed N] [SCRIPT]\n"
             "Runs the game headless on a virtual clock, driven by SCRIPT (or standard\n"
             "input), and prints one JSON line for every handler that runs.\n"
             "  --seed N   state of the random source at start, 0 to 2^64-1 (default 0;\n"
             "             wins over a seed line in the script)\n"
             "Exit status: 0 at the end of the script or after `menu exit`, 2 for a bad\n"
             "line or a script that cannot be read, 3 when an expect line does not hold.\n";
      return 0;
    }
    if (a == "--seed") {
      if (k + 1 >= argc) {
        err << "zorbin-sim: --seed needs a value\n";
        return 2;
      }
      // Takes the next argument whatever it looks like, so "--seed -5" is reported as a bad seed
      // and not as an unknown option.
      const auto v = unsigned_number(argv[++k]);
      if (!v) {
        err << "zorbin-sim: bad seed '" << argv[k] << "' (a whole number 0 to 2^64-1)\n";
        return 2;
      }
      seed = *v;
      seed_given = true;
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      err << "zorbin-sim: unknown option '" << a << "'\n";
      return 2;
    } else if (script_path) {
      err << "zorbin-sim: unexpected argument '" << a << "' (one SCRIPT at most)\n";
      return 2;
    } else {
      script_path = std::string(a);
    }
  }

  std::ifstream file;
  std::istream* source = &in;
  std::string source_name = "standard input";
  if (script_path && *script_path != "-") {
    source_name = "'" + *script_path + "'";
    std::error_code ec;
    // Some platforms let a directory be opened as a file and fail only on reading. With ec the
    // test does not throw; if it fails, the open below decides.
    if (std::filesystem::is_directory(*script_path, ec)) {
      err << "zorbin-sim: " << source_name << " is a directory, not a script\n";
      return 2;
    }
    file.open(*script_path);
    if (!file) {
      err << "zorbin-sim: cannot read " << source_name << "\n";
      return 2;
    }
    source = &file;
  }

  Sim sim(seed, &out);
  // Has to come before the first line runs, or a seed line in the script would win.
  if (seed_given) sim.keep_seed();
  std::string text;
  int status = 0;
  try {
    while (!sim.exited()) {
      const LineRead got = read_line(*source, text);
      if (got == LineRead::End) break;
      if (got == LineRead::TooLong) {
        // The long line never reached Sim::line and so is not counted yet, hence the 1 added.
        throw ScriptError(sim.line_number() + 1,
                          "longer than " + std::to_string(kMaxLine) + " bytes");
      }
      sim.line(text);
    }
    if (source->bad()) {
      err << "zorbin-sim: error reading " << source_name << "\n";
      status = 2;
    }
  } catch (const ExpectError& e) {
    err << e.what() << '\n';
    status = 3;
  } catch (const ScriptError& e) {
    err << e.what() << '\n';
    status = 2;
  }
  // Output may be buffered until now, so a failed write can first show here. Status 1 is used only
  // when the script itself gave no error.
  if (!out.flush()) {
    err << "zorbin-sim: cannot write the trace\n";
    return status == 0 ? 1 : status;
  }
  return status;
}

}  // namespace zorbin
