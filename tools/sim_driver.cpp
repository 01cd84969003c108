/*
 * Turns script lines into calls on the game form's handlers and, when tracing, prints a JSON line
 * for each handler with the full game state and the controls it changed. sim_main feeds lines to
 * Sim::line, which checks a command and its arguments and calls the matching Sim method. Those
 * methods run the form's code through Sim::handler, which copies the controls before the call and
 * compares them afterwards. The form keeps the clock, and Sim::wait carries it from one due timer
 * to the next. `set` writes straight into the form's fields, so it prints nothing and shows up in
 * the state of the next traced line.
 */
#include "sim_driver.h"

#include <charconv>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>
#include <type_traits>
#include <vector>

namespace zorbin {
namespace {

// Longest single `wait` a script may ask for, in milliseconds: about eleven and a half days.
// Sim::line applies it; Sim::wait itself takes what it is given.
constexpr std::int64_t kMaxWait = 1000000000;

// A negative index marks a control that is not in an array: ("A", 3) gives A(3), ("A", -1) gives
// A.
std::string control_name(std::string_view family, int index) {
  std::string name(family);
  if (index >= 0) name += "(" + std::to_string(index) + ")";
  return name;
}

void json_string(std::ostream& out, std::string_view s) {
  out << '"';
  for (char c : s) {
    switch (c) {
      case '"':
        out << "\\\"";
        break;
      case '\\':
        out << "\\\\";
        break;
      case '\n':
        out << "\\n";
        break;
      case '\t':
        out << "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          static constexpr char kHex[] = "0123456789abcdef";
          out << "\\u00" << kHex[(c >> 4) & 0xF] << kHex[c & 0xF];
        } else {
          out << c;
        }
    }
  }
  out << '"';
}

const char* json_bool(bool b) { return b ? "true" : "false"; }

// Writes "name":{...} entries for the controls; with `before`, only the
// properties that differ from it.
class ControlsWriter {
 public:
  ControlsWriter(std::ostream& out, const Controls& now, const Controls* before)
      : out_(out), now_(now), before_(before) {}

  // Each kind of control is paired by position: the old ones are gathered in visiting order, then
  // matched one by one with the new. This holds only while for_each_* visits both sets in the same
  // order and number.
  void write() {
    out_ << '{';
    std::vector<const Image*> old_images;
    if (before_)
      for_each_image(*before_,
                     [&](std::string_view, int, const Image& im) { old_images.push_back(&im); });
    std::size_t k = 0;
    for_each_image(now_, [&](std::string_view family, int index, const Image& im) {
      // Advances for each image, changed or not; skipping one would compare all later images with
      // the wrong partner.
      const Image* old = before_ ? old_images[k++] : nullptr;
      begin_props();
      if (!old || old->Left != im.Left) prop("Left") << im.Left;
      if (!old || old->Top != im.Top) prop("Top") << im.Top;
      if (!old || old->Visible != im.Visible) prop("Visible") << json_bool(im.Visible);
      end_props(family, index);
    });
    std::vector<const Label*> old_labels;
    if (before_)
      for_each_label(*before_, [&](std::string_view, const Label& l) { old_labels.push_back(&l); });
    k = 0;
    for_each_label(now_, [&](std::string_view name, const Label& l) {
      const Label* old = before_ ? old_labels[k++] : nullptr;
      begin_props();
      // prop() runs as the argument, so the comma and the property's name are in the stream before
      // json_string adds the value.
      if (!old || old->Caption != l.Caption) json_string(prop("Caption"), l.Caption);
      if (!old || old->Visible != l.Visible) prop("Visible") << json_bool(l.Visible);
      end_props(name, -1);
    });
    std::vector<const Timer*> old_timers;
    if (before_)
      for_each_timer(*before_, [&](std::string_view, const Timer& t) { old_timers.push_back(&t); });
    k = 0;
    for_each_timer(now_, [&](std::string_view name, const Timer& t) {
      const Timer* old = before_ ? old_timers[k++] : nullptr;
      begin_props();
      if (!old || old->Enabled() != t.Enabled()) prop("Enabled") << json_bool(t.Enabled());
      if (!old || old->Interval() != t.Interval()) prop("Interval") << t.Interval();
      end_props(name, -1);
    });
    std::vector<const Switch*> old_switches;
    if (before_)
      for_each_switch(*before_,
                      [&](std::string_view, const Switch& s) { old_switches.push_back(&s); });
    k = 0;
    for_each_switch(now_, [&](std::string_view name, const Switch& s) {
      const Switch* old = before_ ? old_switches[k++] : nullptr;
      begin_props();
      if (!old || old->Enabled != s.Enabled) prop("Enabled") << json_bool(s.Enabled);
      end_props(name, -1);
    });
    out_ << '}';
  }

 private:
  // str() empties the text and clear() resets the stream's error flags; both are needed because
  // one stream serves all the controls in turn.
  void begin_props() {
    props_.str(std::string());
    props_.clear();
    any_prop_ = false;
  }
  // Writes the separator and the name, then hands back the stream; the caller must put exactly one
  // JSON value into it.
  std::ostream& prop(const char* name) {
    if (any_prop_) props_ << ',';
    any_prop_ = true;
    props_ << '"' << name << "\":";
    return props_;
  }
  // Only here is it known whether the control has anything to show. One without properties leaves
  // neither name nor comma, so a handler that changed no control gives {}.
  void end_props(std::string_view family, int index) {
    if (!any_prop_) return;
    if (any_control_) out_ << ',';
    any_control_ = true;
    json_string(out_, control_name(family, index));
    out_ << ":{" << props_.str() << '}';
  }

  std::ostream& out_;
  const Controls& now_;
  const Controls* before_;
  std::ostringstream props_;
  bool any_prop_ = false;
  // Spans the whole object and is not reset, unlike any_prop_, so a new writer is made for each
  // object.
  bool any_control_ = false;
};

// Takes a number or an array of numbers. The cast to long long also keeps a byte-wide field from
// being printed as a character.
template <class T>
void json_value(std::ostream& out, const T& v) {
  if constexpr (std::is_arithmetic_v<T>) {
    out << static_cast<long long>(v);  // rnd, too, always holds a whole number
  } else {
    out << '[';
    for (std::size_t k = 0; k < v.size(); ++k) {
      if (k) out << ',';
      out << static_cast<long long>(v[k]);
    }
    out << ']';
  }
}

void write_state(std::ostream& out, const GameState& s) {
  out << '{';
  bool first = true;
  for_each_field(s, [&](const char* name, const auto& v) {
    if (!first) out << ',';
    first = false;
    out << '"' << name << "\":";
    json_value(out, v);
  });
  out << '}';
}

// The words are views into `line` and last no longer than its text. A carriage return counts as a
// blank, so scripts with CRLF line ends work.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> w;
  std::size_t k = 0;
  while (k < line.size()) {
    while (k < line.size() && (line[k] == ' ' || line[k] == '\t' || line[k] == '\r')) ++k;
    const std::size_t start = k;
    while (k < line.size() && line[k] != ' ' && line[k] != '\t' && line[k] != '\r') ++k;
    // Trailing blanks end with k == start and add nothing, so no word is empty and line() may read
    // w[0][0] once it knows there is a word.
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
  // from_chars stops at the first character it cannot use, so p != end turns down 12x, while ec
  // reports a missing digit or a number too large.
  if (ec != std::errc() || p != end) return std::nullopt;
  return v;
}

// Separate from whole_number because a seed may reach 2^64-1, beyond long long.
std::optional<std::uint64_t> unsigned_number(std::string_view s) {
  std::uint64_t v = 0;
  const auto* end = s.data() + s.size();
  if (s.empty() || s[0] == '-' || s[0] == '+') return std::nullopt;
  auto [p, ec] = std::from_chars(s.data(), end, v);
  if (ec != std::errc() || p != end) return std::nullopt;
  return v;
}

// Tested before narrowing: 300 does not fit std::uint8_t, where a bare cast would store 44. The
// limits of T must themselves fit in long long.
template <class T>
bool fits(long long v) {
  return v >= static_cast<long long>(std::numeric_limits<T>::min()) &&
         v <= static_cast<long long>(std::numeric_limits<T>::max());
}

// The element type of a std::array, so that set_field can check a value against the width of one
// element.
template <class T>
struct ArrayElement {
  using type = void;
};
template <class T, std::size_t N>
struct ArrayElement<std::array<T, N>> {
  using type = T;
};

// `set FIELD VALUE` or `set FIELD(K) VALUE`; returns an error text or "".
std::string set_field(GameState& s, std::string_view target, std::string_view value_text) {
  std::string_view name = target;
  std::optional<long long> index;
  if (const auto open = target.find('('); open != std::string_view::npos) {
    if (target.back() != ')') return "bad field '" + std::string(target) + "'";
    name = target.substr(0, open);
    // For A(3), open is 1 and the size 4, so one character is taken from position 2. A() gives an
    // empty text, which whole_number refuses.
    index = whole_number(target.substr(open + 1, target.size() - open - 2));
    if (!index) return "bad index in '" + std::string(target) + "'";
  }
  const auto value = whole_number(value_text);
  if (!value) return "'" + std::string(value_text) + "' is not a whole number";

  // Stands unless a field of that name is visited, which replaces it with its own error or clears
  // it once the value is stored.
  std::string error = "no field '" + std::string(name) + "'";
  for_each_field(s, [&](const char* field, auto& v) {
    if (name != field) return;
    using V = std::remove_reference_t<decltype(v)>;
    if constexpr (std::is_same_v<V, float>) {
      error = "rnd cannot be set";
    } else if constexpr (std::is_integral_v<V>) {
      if (index) {
        error = std::string(field) + " is not an array";
      } else if (!fits<V>(*value)) {
        error = "value " + std::to_string(*value) + " outside the width of " + field;
      } else {
        v = static_cast<V>(*value);
        error.clear();
      }
    } else {
      using E = typename ArrayElement<V>::type;
      if (!index) {
        error = std::string(field) + " needs an index";
      } else if (*index < 0 || *index >= static_cast<long long>(v.size())) {
        error = "index " + std::to_string(*index) + " past the array " + field;
      } else if (!fits<E>(*value)) {
        error = "value " + std::to_string(*value) + " outside the width of " + field;
      } else {
        v[static_cast<std::size_t>(*index)] = static_cast<E>(*value);
        error.clear();
      }
    }
  });
  return error;
}

// Indexed by the timer number from next_due, so Tmr1 stands at 1 and the entry at 0 belongs to no
// timer.
constexpr const char* kTimerEvents[] = {"",           "Tmr1_Timer", "Tmr2_Timer",
                                        "Tmr3_Timer", "Tmr4_Timer", "Tmr5_Timer"};

}  // namespace

Sim::Sim(std::uint64_t seed, std::ostream* trace)
    : form_(std::make_unique<Frmzorbin>(seed)), trace_(trace) {
  // Allocated once and overwritten by handler() before each event; without a trace it stays null.
  if (trace_) before_ = std::make_unique<Controls>();
  form_->Form_Load();
  if (trace_) {
    form_->catch_up();
    *trace_ << "{\"t\":" << form_->now() << ",\"event\":\"Load\",\"state\":";
    write_state(*trace_, *form_);
    *trace_ << ",\"controls\":";
    // With nothing to compare against, every control is written in full, which gives the later
    // lines a base for their differences.
    ControlsWriter(*trace_, *form_, nullptr).write();
    *trace_ << "}\n";
  }
}

Sim::~Sim() = default;

// The observer runs before the trace line is written, so anything it changes on the form appears
// in that line. A negative key means the event has none. The event name is written unescaped and
// must need no escaping.
template <class H>
void Sim::handler(const char* event, int key, H&& h) {
  if (trace_) *before_ = static_cast<const Controls&>(*form_);
  h();
  if (observer_) observer_(event);
  if (!trace_) return;
  form_->catch_up();
  *trace_ << "{\"t\":" << form_->now() << ",\"event\":\"" << event << '"';
  if (key >= 0) *trace_ << ",\"key\":" << key;
  *trace_ << ",\"state\":";
  write_state(*trace_, *form_);
  *trace_ << ",\"controls\":";
  ControlsWriter(*trace_, *form_, before_.get()).write();
  *trace_ << "}\n";
}

// The end is fixed at the start, and the next timer is asked for anew after each handler, since a
// handler may switch timers or change their intervals.
void Sim::wait(std::int64_t ms) {
  const std::int64_t until = form_->now() + ms;
  while (auto n = form_->next_due(until)) {
    // Runs before handler() copies the controls, so any change it made to them would not be listed
    // as the handler's.
    form_->begin_tick(*n);
    handler(kTimerEvents[*n], -1, [&] { form_->fire_timer(*n); });
  }
  // Covers the stretch after the last timer; with none due, this alone moves the clock.
  form_->set_now(until);
}

// While Pic1 is disabled the key is dropped: no handler, no observer call, no trace line. keyup
// does the same.
void Sim::keydown(int code) {
  if (!form_->Pic1.Enabled) return;
  handler("Pic1_KeyDown", code, [&] { form_->Pic1_KeyDown(code); });
}

void Sim::keyup(int code) {
  if (!form_->Pic1.Enabled) return;
  handler("Pic1_KeyUp", code, [&] { form_->Pic1_KeyUp(code); });
}

// An item works only while both it and the menu holding it are enabled; otherwise the click is
// dropped silently. The other two items follow the same rule.
void Sim::menu_start() {
  if (!form_->mnufile.Enabled || !form_->mnustart.Enabled) return;
  handler("mnustart_Click", -1, [&] { form_->mnustart_Click(); });
}

void Sim::menu_stop() {
  if (!form_->mnufile.Enabled || !form_->mnustop.Enabled) return;
  handler("mnustop_Click", -1, [&] { form_->mnustop_Click(); });
}

void Sim::menu_exit() {
  if (!form_->mnufile.Enabled || !form_->mnuexit.Enabled) return;
  handler("mnuexit_Click", -1, [&] { form_->mnuexit_Click(); });
}

// Runs no handler and does not call the observer; it lists every control, changed or not.
void Sim::dump() {
  if (!trace_) return;
  form_->catch_up();
  *trace_ << "{\"t\":" << form_->now() << ",\"event\":\"dump\",\"state\":";
  write_state(*trace_, *form_);
  *trace_ << ",\"controls\":";
  ControlsWriter(*trace_, *form_, nullptr).write();
  *trace_ << "}\n";
}

// A last line without a newline still runs: in "wait 5\ndump" the newline is at 6, 7 characters
// are removed, and "dump" is run before the loop breaks.
void Sim::run(std::string_view script) {
  while (!script.empty() && !exited()) {
    const std::size_t nl = script.find('\n');
    line(script.substr(0, nl));
    if (nl == std::string_view::npos) break;
    script.remove_prefix(nl + 1);
  }
}

void Sim::line(std::string_view text) {
  // Counted before any early return, so blank and comment lines keep the numbers in error messages
  // in step with the script.
  ++line_no_;
  if (exited()) return;
  const auto w = words(text);
  if (w.empty() || w[0][0] == '#') return;
  const auto fail = [&](const std::string& what) { throw ScriptError(line_no_, what); };
  // w is not empty here, so the subtraction cannot wrap. Each command calls this before it reads
  // w[1] or w[2].
  const auto args = [&](std::size_t n) {
    if (w.size() - 1 != n) {
      fail(std::string(w[0]) + " takes " + std::to_string(n) +
           (n == 1 ? " argument" : " arguments") + ", got " + std::to_string(w.size() - 1));
    }
  };
  // Both bounds are allowed values. fail throws, so v holds a number wherever it is read.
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
    const std::string error = set_field(*form_, w[1], w[2]);
    if (!error.empty()) fail("set: " + error);
  } else {
    fail("unknown command '" + std::string(cmd) + "'");
  }
}

// Returns 0 after a full run or the help text, and 2 for bad arguments, an unreadable script or a
// bad line.
int sim_main(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err) {
  std::uint64_t seed = 0;
  std::optional<std::string> script_path;
  for (int k = 1; k < argc; ++k) {
    const std::string_view a = argv[k];
    if (a == "-h" || a == "--help") {
      out << "usage: zorbin-sim [--seed N] [SCRIPT]\n"
             "Runs the game headless on a virtual clock, driven by SCRIPT (or standard\n"
             "input), and prints one JSON line for every handler that runs.\n"
             "  --seed N   state of the random source at start, 0 to 2^64-1 (default 0)\n";
      return 0;
    }
    if (a == "--seed") {
      if (k + 1 >= argc) {
        err << "zorbin-sim: --seed needs a value\n";
        return 2;
      }
      // Steps over the value so that the loop does not take it for the script; the message below
      // then finds it in argv[k]. A repeated --seed replaces the earlier one.
      const auto v = unsigned_number(argv[++k]);
      if (!v) {
        err << "zorbin-sim: bad seed '" << argv[k] << "' (a whole number 0 to 2^64-1)\n";
        return 2;
      }
      seed = *v;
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

  // Declared out here because source may point to it until the last line is read.
  std::ifstream file;
  std::istream* source = &in;
  if (script_path && *script_path != "-") {
    file.open(*script_path);
    if (!file) {
      err << "zorbin-sim: cannot read '" << *script_path << "'\n";
      return 2;
    }
    source = &file;
  }

  // Made only after the arguments and the file have passed, since the constructor already prints
  // the Load line.
  Sim sim(seed, &out);
  std::string text;
  // The exit test comes before getline, so no further input is waited for once the game has ended.
  try {
    while (!sim.exited() && std::getline(*source, text)) sim.line(text);
  } catch (const ScriptError& e) {
    // Puts the trace of the lines that did run ahead of the error message when both streams go to
    // one place.
    out.flush();
    err << e.what() << '\n';
    return 2;
  }
  out.flush();
  return 0;
}

}  // namespace zorbin
