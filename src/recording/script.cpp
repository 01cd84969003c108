/*
 * Runs a script's lines against a game session. Each line is split into words, read turns the
 * words into a Command, and run carries that out before the next line is looked at. A line that
 * cannot be carried out ends in a ScriptError with its line number; an expectation that does not
 * hold is an ExpectError, so callers can tell a bad script from a game that went another way.
 * Fields of the record are reached by name or by slot, and both walk the record with
 * for_each_field, whose order therefore fixes the slot numbers.
 */
#include "recording/script.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "playfield/layout.h"

namespace zorbin {
namespace {

// The same bound as kMaxWaitMs, by which the Recorder splits its long gaps. If this one were
// lower, a recorded wait line could be refused here.
constexpr std::int64_t kMaxWait = 1000000000;

// Most bytes are above all three.
constexpr bool blank(char c) {
  // The first test settles most bytes at once; the cast keeps bytes above 127 large where char is
  // signed, so they take the short way too. A carriage return counts as blank, so a line ending in
  // CR LF leaves none on its last word.
  return static_cast<unsigned char>(c) <= ' ' && (c == ' ' || c == '\t' || c == '\r');
}

// Whether a word is the command (or item) `name`, compared as a whole.
template <std::size_t N>
bool is(std::string_view word, const char (&name)[N]) {
  // N counts the literal's closing NUL, so "wait" has N = 5 and four bytes are compared. The size
  // is tested first, which keeps memcmp inside the word.
  return word.size() == N - 1 && std::memcmp(word.data(), name, N - 1) == 0;
}

// A whole number in decimal, with an optional minus sign.
std::optional<long long> whole_number(std::string_view s) {
  // Most are a few digits: no sign, nothing to overflow.
  if (!s.empty() && s.size() <= 18) {
    // Eighteen digits reach at most 10^18 - 1, which fits a long long, so this loop needs no
    // overflow test.
    long long d = 0;
    std::size_t k = 0;
    for (; k < s.size(); ++k) {
      // Bytes below '0' wrap round to large values: '-' gives 253. One comparison thus finds every
      // byte that is no digit.
      const auto digit = static_cast<unsigned char>(s[k] - '0');
      if (digit > 9) break;
      d = d * 10 + digit;
    }
    // A sign or a stray byte broke the loop early; such words are parsed again from the start
    // below.
    if (k == s.size()) return d;
  }
  long long v = 0;
  const auto* end = s.data() + s.size();
  if (s.empty() || s[0] == '+') return std::nullopt;
  auto [p, ec] = std::from_chars(s.data(), end, v);
  // Both tests are needed: ec reports a word without digits or a value too big, while "12x" parses
  // well as 12 and only shows in p stopping before the end.
  if (ec != std::errc() || p != end) return std::nullopt;
  return v;
}

// Finds FIELD or FIELD(K) in the record and calls f(name, v, slot) with the
// field (entry K of an array field) and its place among record_slots();
// returns an error text, or what f returns ("" when all is well).
template <class S, class F>
std::string visit_field(S& s, std::string_view target, F&& f) {
  std::string_view name = target;
  std::optional<long long> index;
  if (const auto open = target.find('('); open != std::string_view::npos) {
    // The target holds a '(' here, so back() has a byte to look at. With the last byte a ')', the
    // size is at least open + 2 and the length below cannot wrap: "mines(3)" has open = 5 and size
    // 8, which leaves one byte, "3".
    if (target.back() != ')') return "bad field '" + quote_word(target) + "'";
    name = target.substr(0, open);
    index = whole_number(target.substr(open + 1, target.size() - open - 2));
    if (!index) return "bad index in '" + quote_word(target) + "'";
  }
  // Also the mark that the field was found: f's "" makes it non-empty as an optional, which tells
  // a good visit from a name that matched nothing.
  std::optional<std::string> error;  // none while no field has the name
  std::size_t slot = 0;
  for_each_field(s, [&](const char* field, auto& v) {
    using V = std::remove_cvref_t<decltype(v)>;
    std::size_t entries = 1;
    if constexpr (!std::is_arithmetic_v<V>) entries = v.size();
    if (!error && name == field) {
      if constexpr (std::is_arithmetic_v<V>) {
        error = index ? std::string(field) + " is not an array" : f(field, v, slot);
      } else if (!index) {
        error = std::string(field) + " needs an index";
      } else if (*index < 0 || *index >= static_cast<long long>(v.size())) {
        // The index is compared as a signed number before the cast, so a negative one is refused
        // and does not become a huge position.
        error = "index " + std::to_string(*index) + " past the array " + field;
      } else {
        const auto k = static_cast<std::size_t>(*index);
        error = f(field, v[k], slot + k);
      }
    }
    // Moves on for every field, matching or not, by 1 for a plain field and by the size of an
    // array. slot_fields and slot_value count the same way; a change to one must be made in all
    // three.
    slot += entries;
  });
  return error ? *error : "no field '" + quote_word(name) + "'";
}

// The fields of the record as slots: each one's name, its first slot and
// how many entries it has (0 for a field that is no array).
struct SlotField {
  std::string_view name;
  // A plain field has entries 0 but still takes up one slot, hence the max with 1 wherever slots
  // are added up.
  std::size_t first, entries;
};

// Built on the first call and kept. The entries only view the names that for_each_field passes, so
// those names must live as long as the program.
const std::vector<SlotField>& slot_fields() {
  static const std::vector<SlotField> fields = [] {
    std::vector<SlotField> out;
    const GameState record;
    std::size_t at = 0;
    for_each_field(record, [&](const char* name, const auto& v) {
      using V = std::remove_cvref_t<decltype(v)>;
      std::size_t entries = 0;
      if constexpr (!std::is_arithmetic_v<V>) entries = v.size();
      out.push_back({name, at, entries});
      at += std::max<std::size_t>(entries, 1);
    });
    return out;
  }();
  return fields;
}

// What `set` lets a field of the record hold: the values the game itself
// gives it, as runs lo, lo + step, ..., hi. Set beyond them, the game would
// run where its rules never take it (a lift phase past the cycle, more mines
// than places to scatter them to).
struct Run {
  // The step must not be 0, as holds and describe divide by it, and hi counts only if whole steps
  // from lo reach it.
  long long lo, hi, step;
};
using Runs = std::vector<Run>;

constexpr Run only(long long v) { return {v, v, 1}; }
constexpr Run from_to(long long lo, long long hi, long long step = 1) { return {lo, hi, step}; }
Runs values(std::initializer_list<long long> vs) {
  Runs runs;
  for (const long long v : vs) runs.push_back(only(v));
  return runs;
}

constexpr long long kHousesPerSection = 10;
constexpr long long kMinePlaces = 14;
constexpr long long kLadderGroups = 6;

// A house's worth in section s: 100, 20 more each section up to section 10.
constexpr long long house_value(long long s) { return 100 + 20 * (std::min(s, 10LL) - 1); }
// The points of the first k sections, all their houses collected.
constexpr long long paid(long long k) {
  // The sum of the house values for sections 1 to k in closed form. For k = 2 it is 10 * (200 +
  // 20) = 2200, which is ten houses at 100 and ten at 120.
  if (k <= 10) return kHousesPerSection * (100 * k + 10 * k * (k - 1));
  return paid(10) + (k - 10) * kHousesPerSection * house_value(10);
}
// The last section a game gets to before its score outgrows 32 bits.
constexpr long long kMaxSection =
    11 + (kMaxScore - paid(10)) / (kHousesPerSection * house_value(10));
// Ties the closed form to the limit: the sections before kMaxSection can all be collected within
// kMaxScore, and collecting kMaxSection as well would pass it.
static_assert(paid(10) == 19000 && paid(kMaxSection - 1) <= kMaxScore &&
              paid(kMaxSection) > kMaxScore);
// Five lives and one for every 5000 points.
constexpr long long kMaxLives = 5 + kMaxScore / kLifeEvery;

// One run for each height, so the layout's heights need no even spacing.
Runs lift_heights() {
  Runs runs = {only(0)};
  for (const int y : layout::kLiftHeights) runs.push_back(only(y));
  return runs;
}

// Gives a pointer into a table that lives as long as the program, or null for a field without an
// entry, which set_field then refuses. Each range judges its field alone; what fields must keep
// between them is left to counts_fit.
const Runs* range_of(std::string_view field) {
  static const Runs flag = {from_to(0, 1)};
  static const Runs direction = values({0, 1, 3, 4});
  static const std::vector<std::pair<std::string_view, Runs>> ranges = {
      // Loop counters: where the form's loops leave them.
      {"i", {from_to(0, 24)}},
      {"j", {from_to(0, kMinePlaces)}},
      {"score", {from_to(0, kMaxScore)}},
      {"highscore", {from_to(0, kMaxScore)}},
      {"lives", {from_to(0, kMaxLives)}},
      {"lifepoints", {from_to(0, kLifeEvery - 1)}},
      {"itemvalue", {only(0), from_to(house_value(1), house_value(10), 20)}},
      {"collected", flag},
      {"itemsleft", {from_to(0, kHousesPerSection)}},
      {"section", {from_to(0, kMaxSection)}},
      {"dying", flag},
      {"blinkcount", {from_to(0, 200)}},
      {"houses", {from_to(0, 20)}},
      {"mines", {from_to(0, kMinePlaces - 1)}},
      {"minecount", {from_to(0, kMinePlaces)}},
      {"ladders", {from_to(0, kLadderGroups - 1)}},
      {"laddercount", {from_to(0, kLadderGroups)}},
      // The player's grid: jumps reach two tiles above floor 1's standing
      // row, a crouch one tile below floor 5's.
      {"playerx", {from_to(kLeftWall, kRightWall, kTile)}},
      {"playery", {from_to(815, 6565, 250)}},
      {"direction", direction},
      {"climbdir", {from_to(0, 4, 2)}},
      {"moving", flag},
      {"facing", direction},
      {"walkframe", flag},
      {"crouch", flag},
      {"onladder", flag},
      {"jumpphase", {only(0), from_to(3, 5)}},
      {"jumpstage", {from_to(0, 6)}},
      {"onlift", flag},
      {"liftphase", {from_to(0, 52)}},
      // 0 until the lift first moves, then its heights down the shaft.
      {"lifty", lift_heights()},
      {"liftmoving", flag},
      {"rightkey", flag},
      {"downkey", flag},
      {"leftkey", flag},
      {"upkey", flag},
      {"spacekey", flag},
      {"goright", flag},
      {"godown", flag},
      {"goleft", flag},
      {"goup", flag},
      {"enemyactive", flag},
      {"enemyside", flag},
      {"enemyemerge", {from_to(0, 22)}},
      // Out of play at (0, 0); in play on the grid from the pipes down to
      // two tiles past the left edge of the bottom floor.
      {"enemyx", {from_to(kColumnOrigin, kRightWall, kTile)}},
      {"enemyy", {only(0), from_to(1315, 6315, 250)}},
      {"enemydir", {from_to(0, 5)}},
      {"enemystep", {only(0), from_to(40, 44), from_to(50, 54)}},
  };
  for (const auto& [name, runs] : ranges) {
    if (name == field) return &runs;
  }
  return nullptr;
}

bool holds(const Runs& runs, long long v) {
  for (const Run& r : runs) {
    // v >= r.lo comes first, so the remainder is never negative. For playery, 1065 is 250 above
    // 815 and holds; 1000 is 185 above it and does not.
    if (v >= r.lo && v <= r.hi && (v - r.lo) % r.step == 0) return true;
  }
  return false;
}

// "0, 3, 4 or 5", "0 to 9250 in steps of 250".
std::string describe(const Runs& runs) {
  std::vector<std::string> parts;
  for (const Run& r : runs) {
    // Up to three values are spelled out, longer runs given by their ends. climbdir has (4 - 0) /
    // 2 = 2 and reads "0, 2 or 4"; itemvalue reads "0 or 100 to 280 in steps of 20".
    if ((r.hi - r.lo) / r.step < 3) {
      for (long long v = r.lo; v <= r.hi; v += r.step) parts.push_back(std::to_string(v));
    } else {
      parts.push_back(std::to_string(r.lo) + " to " + std::to_string(r.hi) +
                      (r.step == 1 ? "" : " in steps of " + std::to_string(r.step)));
    }
  }
  std::string text;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) text += k + 1 == parts.size() ? " or " : ", ";
    text += parts[k];
  }
  return text;
}

// Counts that the new sections raise must leave room for what they count:
// up to section 10 each adds a mine, from section 5 to 10 each a ladder group.
std::string counts_fit(const GameState& s) {
  const long long section = s.section;
  // In section 3 seven mines are still to come, so at most 14 - 7 = 7 may lie there; from section
  // 10 on all 14 places are free to fill.
  const long long mines_to_come = std::max(0LL, 10 - section);
  if (s.minecount + mines_to_come > kMinePlaces) {
    return "minecount " + std::to_string(s.minecount) + " does not go with section " +
           std::to_string(section) +
           ": each new section up to 10 adds a mine to the 14 places, so section " +
           std::to_string(section) + " holds at most " +
           std::to_string(kMinePlaces - mines_to_come);
  }
  // Sections up to 4 all have the six groups still to come, so they hold none. In section 7 three
  // are to come and three may stand.
  const long long ladders_to_come = std::max(0LL, 10 - std::max(section, 4LL));
  if (s.laddercount + ladders_to_come > kLadderGroups) {
    return "laddercount " + std::to_string(s.laddercount) + " does not go with section " +
           std::to_string(section) +
           ": each new section from 5 to 10 adds a ladder group to the 6, so section " +
           std::to_string(section) + " holds at most " +
           std::to_string(kLadderGroups - ladders_to_come);
  }
  return "";
}

// `set FIELD VALUE` or `set FIELD(K) VALUE`; returns an error text or "".
std::string set_field(GameState& s, std::string_view target, std::string_view value_text) {
  const auto value = whole_number(value_text);
  if (!value) return "'" + quote_word(value_text) + "' is not a whole number";
  // The change is made on a copy, because counts_fit has to see the new value beside the other
  // fields. A refused set leaves the record as it was.
  GameState next = s;
  bool count = false;
  std::string error =
      visit_field(next, target, [&](const char* field, auto& v, std::size_t) -> std::string {
        using V = std::remove_reference_t<decltype(v)>;
        if constexpr (std::is_same_v<V, float>) {
          return "rnd cannot be set";
        } else {
          const Runs* range = range_of(field);
          if (!range) return std::string(field) + " has no range to set it in";
          if (!holds(*range, *value)) {
            return quote_word(target) + " " + std::to_string(*value) + ": the game only reaches " +
                   describe(*range);
          }
          v = static_cast<V>(*value);
          const std::string_view name = field;
          // Only these three bring in counts_fit, and it runs after each single set, so their
          // order in a script matters. Going up, section comes first: minecount 14 is refused in
          // section 1, which holds at most 5, but passes once section is 10. Going down, the
          // counts must be lowered first.
          count = name == "section" || name == "minecount" || name == "laddercount";
          return "";
        }
      });
  if (error.empty() && count) error = counts_fit(next);
  if (error.empty()) s = next;
  return error;
}

}  // namespace

// Kept apart from whole_number because a seed may use all 64 bits: 18446744073709551615 is read,
// one more gives nothing. Signs, an empty word and trailing bytes give nothing too.
std::optional<std::uint64_t> seed_number(std::string_view s) {
  std::uint64_t v = 0;
  const auto* end = s.data() + s.size();
  if (s.empty() || s[0] == '-' || s[0] == '+') return std::nullopt;
  auto [p, ec] = std::from_chars(s.data(), end, v);
  if (ec != std::errc() || p != end) return std::nullopt;
  return v;
}

Words split_words(std::string_view line) {
  Words w;
  const char* p = line.data();
  const char* const end = p + line.size();
  for (;;) {
    while (p != end && blank(*p)) ++p;
    if (p == end) return w;
    const char* const start = p;
    while (p != end && !blank(*p)) ++p;
    // Words past kKept are counted but not kept, so an error can still name the true number of
    // arguments. read looks as far as w[2], so kKept must be at least 3.
    if (w.count < Words::kKept) w.word[w.count] = {start, static_cast<std::size_t>(p - start)};
    ++w.count;
  }
}

// The names must match the branches of Script::read; a new command has to be added in both places.
bool is_command(std::string_view word) {
  for (const std::string_view c :
       {"wait", "keydown", "keyup", "menu", "dump", "set", "seed", "expect"}) {
    if (word == c) return true;
  }
  return false;
}

std::size_t record_slots() {
  const SlotField& last = slot_fields().back();
  return last.first + std::max<std::size_t>(last.entries, 1);
}

// The slot must be below record_slots(). upper_bound finds the first field that starts after the
// slot, and the one before it holds the slot: with fields starting at 0, 1 and 4, slot 2 falls to
// the one at 1, as its entry 1. The first field starts at 0, so there is one to step back to.
std::string slot_name(std::size_t slot) {
  const auto& fields = slot_fields();
  const auto f = std::prev(
      std::upper_bound(fields.begin(), fields.end(), slot,
                       [](std::size_t s, const SlotField& field) { return s < field.first; }));
  std::string name(f->name);
  if (f->entries > 0) name += "(" + std::to_string(slot - f->first) + ")";
  return name;
}

// Gives 0 for a slot past the end, which cannot be told from a field that holds 0.
long long slot_value(const GameState& state, std::size_t slot) {
  long long value = 0;
  std::size_t at = 0;
  for_each_field(state, [&](const char*, const auto& v) {
    using V = std::remove_cvref_t<decltype(v)>;
    if constexpr (std::is_arithmetic_v<V>) {
      if (at == slot) value = static_cast<long long>(v);  // rnd, too, holds a whole number
      ++at;
    } else {
      if (slot >= at && slot < at + v.size()) value = static_cast<long long>(v[slot - at]);
      at += v.size();
    }
  });
  return value;
}

void Script::line(std::string_view text) {
  // Counted before anything else, so blank lines, comments and lines after the exit keep the
  // numbers in step with the file.
  ++line_no_;
  if (text.empty() || exited()) return;
  const Words w = split_words(text);
  // Leaving before read matters: a skipped line does not count as a command, so seed may still
  // follow it.
  if (w.skipped()) return;
  run(read(w));
}

namespace {

// The errors of a command's words, out of the way of the lines that are well.
[[noreturn, gnu::cold, gnu::noinline]] void bad_count(std::int64_t line, std::string_view cmd,
                                                      std::size_t n, std::size_t got) {
  throw ScriptError(line, std::string(cmd) + " takes " + std::to_string(n) +
                              (n == 1 ? " argument" : " arguments") + ", got " +
                              std::to_string(got));
}

[[noreturn, gnu::cold, gnu::noinline]] void bad_number(std::int64_t line, std::string_view cmd,
                                                       std::string_view s, long long lo,
                                                       long long hi) {
  // The caller knows only that the word did not pass, so it is parsed again to choose the message.
  // A number too big for a long long is reported as no whole number.
  if (!whole_number(s)) {
    throw ScriptError(line, std::string(cmd) + ": '" + quote_word(s) + "' is not a whole number");
  }
  throw ScriptError(line, std::string(cmd) + ": " + std::string(s) + " is outside " +
                              std::to_string(lo) + " to " + std::to_string(hi));
}

}  // namespace

Command Script::read(const Words& w) {
  // Taken before the mark is set, so seed can tell whether it comes first. The mark is set even if
  // the words turn out bad.
  const bool first_command = !any_command_;
  any_command_ = true;
  const std::string_view cmd = w[0];
  const auto fail = [&](const std::string& what) { throw ScriptError(line_no_, what); };
  const auto args = [&](std::size_t n) {
    // w.count includes the command word itself, hence the 1 taken off.
    if (w.count - 1 != n) bad_count(line_no_, cmd, n, w.count - 1);
  };
  const auto number = [&](std::string_view s, long long lo, long long hi) {
    const auto v = whole_number(s);
    if (!v || *v < lo || *v > hi) bad_number(line_no_, cmd, s, lo, hi);
    return *v;
  };

  Command c;
  if (is(cmd, "wait")) {
    args(1);
    c.kind = Command::Kind::Wait;
    c.number = number(w[1], 0, kMaxWait);
  } else if (is(cmd, "keydown") || is(cmd, "keyup")) {
    args(1);
    // Only the two words get here, and their lengths tell them apart: "keydown" has 7 letters,
    // "keyup" 5.
    c.kind = cmd.size() == 7 ? Command::Kind::KeyDown : Command::Kind::KeyUp;
    c.number = number(w[1], 0, 65535);
  } else if (is(cmd, "menu")) {
    args(1);
    if (is(w[1], "start")) {
      c.kind = Command::Kind::MenuStart;
    } else if (is(w[1], "stop")) {
      c.kind = Command::Kind::MenuStop;
    } else if (is(w[1], "exit")) {
      c.kind = Command::Kind::MenuExit;
    } else {
      fail("menu: unknown item '" + quote_word(w[1]) + "' (start, stop or exit)");
    }
  } else if (is(cmd, "dump")) {
    args(0);
    c.kind = Command::Kind::Dump;
  } else if (is(cmd, "set")) {
    args(2);
    c.kind = Command::Kind::Set;
    // Field and value are taken as they stand; set_field checks them when the command runs.
    c.target = w[1];
    c.value = w[2];
  } else if (is(cmd, "seed")) {
    args(1);
    if (!first_command) fail("seed: only as the first command of the script");
    const auto v = seed_number(w[1]);
    if (!v) fail("seed: '" + quote_word(w[1]) + "' is not a whole number 0 to 2^64-1");
    c.kind = Command::Kind::Seed;
    c.seed = *v;
  } else if (is(cmd, "expect")) {
    args(2);
    const auto want = whole_number(w[2]);
    if (!want) fail("expect: '" + quote_word(w[2]) + "' is not a whole number");
    // Checks the name and index and keeps only the slot; the value itself is read later, in run.
    const std::string error =
        visit_field(std::as_const(session_.form()), w[1],
                    [&](const char*, const auto&, std::size_t slot) -> std::string {
                      c.slot = slot;
                      return "";
                    });
    if (!error.empty()) fail("expect: " + error);
    c.kind = Command::Kind::Expect;
    c.number = *want;
    // Kept for the message alone, so that it quotes the field and value as the script spells them.
    c.target = w[1];
    c.value = w[2];
  } else {
    fail("unknown command '" + quote_word(cmd) + "'");
  }
  return c;
}

void Script::run(const Command& c) {
  switch (c.kind) {
    case Command::Kind::Wait:
      session_.run_for(c.number);
      break;
    case Command::Kind::KeyDown:
      session_.key_down(static_cast<int>(c.number));
      break;
    case Command::Kind::KeyUp:
      session_.key_up(static_cast<int>(c.number));
      break;
    case Command::Kind::MenuStart:
      session_.menu(MenuCommand::Start);
      break;
    case Command::Kind::MenuStop:
      session_.menu(MenuCommand::Stop);
      break;
    case Command::Kind::MenuExit:
      session_.menu(MenuCommand::Exit);
      break;
    case Command::Kind::Dump:
      if (dump_) dump_();
      break;
    case Command::Kind::Set:
      // The one place where a command's words can still be refused after read. set_field has
      // changed nothing then, which last_line relies on when it reports the line as not run.
      if (const std::string error = set_field(session_.form(), c.target, c.value); !error.empty()) {
        throw ScriptError(line_no_, "set: " + error);
      }
      break;
    case Command::Kind::Seed:
      seed_ = c.seed;
      // With the seed kept, as in a Replay whose session was already made with it, the line only
      // records the number.
      if (!seed_kept_) session_.reseed(c.seed);
      break;
    case Command::Kind::Expect:
      // Looks at settled(), not at the form() that set writes to. slot_value cuts a float to a
      // whole number just as expect_lines does when writing, so the two sides compare alike.
      if (const long long found = slot_value(session_.settled(), c.slot); found != c.number) {
        throw ExpectError(line_no_, "expected " + quote_word(c.target) + " " + quote_word(c.value) +
                                        ", found " + std::to_string(found));
      }
      break;
  }
}

bool Script::last_line(std::string_view text) {
  try {
    line(text);
  } catch (const ExpectError&) {
    // A failed expectation was read in full and did run, so it is passed on and not taken for a
    // cut line. This handler must stay ahead of the one for ScriptError, which would catch it as
    // well.
    throw;
  } catch (const ScriptError&) {
    // Every command checks its words before it runs, so nothing ran.
    return false;
  }
  return true;
}

// Throws on every call, so the TooLong cases that call it never run on into the Line case below
// them. Counting first gives the error the long line's own number.
void Script::too_long() {
  ++line_no_;
  throw ScriptError(line_no_, "longer than " + std::to_string(kMaxLine) + " bytes");
}

// Hands the wait back without running it, so that a Replay can spend it in pieces at the host's
// pace.
std::optional<std::int64_t> Script::take_wait(std::string_view text) {
  const Words w = split_words(text);
  if (w.count != 2 || w[0] != "wait") return std::nullopt;
  const auto ms = whole_number(w[1]);
  // The same limits as in read. A faulty wait gives nothing and is not counted here, so the caller
  // can pass it to line, which counts it once and throws the proper error.
  if (!ms || *ms < 0 || *ms > kMaxWait) return std::nullopt;
  ++line_no_;
  // Does what line and read would have done, so a seed after this wait is still refused.
  any_command_ = true;
  return ms;
}

std::optional<std::uint64_t> Script::seed_of(std::string_view text) {
  const Words w = split_words(text);
  if (w.count != 2 || w[0] != "seed") return std::nullopt;
  return seed_number(w[1]);
}

bool Script::is_exit(std::string_view text) {
  const Words w = split_words(text);
  // "menu exit now" has three words and is no exit; passed to line, it fails on its argument
  // count.
  return w.count == 2 && w[0] == "menu" && w[1] == "exit";
}

std::string incomplete_line_message(std::int64_t line) {
  return "line " + std::to_string(line) + ": incomplete last line, not run";
}

ScriptEnd run_script(Script& script, ScriptReader& reader) {
  try {
    // Tested before each read, so nothing after the exit is taken from the reader.
    while (!script.exited()) {
      switch (reader.next()) {
        case ScriptReader::Got::End:
          return {};
        case ScriptReader::Got::Error:
          // The text stays empty; the reader can still be asked for the reason through error().
          return {ScriptEnd::How::ReadError, ""};
        case ScriptReader::Got::TooLong:
          script.too_long();
        case ScriptReader::Got::Line:
          if (reader.terminated()) {
            script.line(reader.text());
          } else if (!script.last_line(reader.text())) {
            return {ScriptEnd::How::Incomplete, incomplete_line_message(script.line_number())};
          }
          break;
      }
    }
  } catch (const ExpectError& e) {
    // An ExpectError is a ScriptError too, so this handler has to come first or failed
    // expectations would be reported as bad lines.
    return {ScriptEnd::How::ExpectFailed, e.what()};
  } catch (const ScriptError& e) {
    return {ScriptEnd::How::BadLine, e.what()};
  }
  return {};
}

}  // namespace zorbin
