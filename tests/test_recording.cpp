// Recordings as a user's data: the script reader's limits, a recording cut
// short by a killed program, words of junk in messages, a recorder whose
// disk fails, and the files --replay reads (the file --record writes has a
// test program of its own, test_record_files.cpp).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "recording/files.h"
#include "recording/open_recording.h"
#include "recording/reader.h"
#include "recording/replay.h"
#include "recording/script.h"
#include "sim/sim.h"
#include "temp_folder.h"

namespace zorbin {
namespace {

// Hands out its text in pieces of `piece` bytes, then the same byte for
// ever (a device like /dev/zero) or the end; counts what it gave.
class Feed : public ByteSource {
 public:
  // With `endless` empty, read returns 0 once the text is used up. With a value it fills every
  // later request, so only the reader's own limit can stop a test.
  Feed(std::string text, std::size_t piece, std::optional<char> endless = std::nullopt)
      : text_(std::move(text)), piece_(piece), endless_(endless) {}
  std::ptrdiff_t read(char* buf, std::size_t n) override {
    // The cap comes first so that it holds for the endless bytes too: no call gives more than
    // `piece_` bytes, however large the caller's buffer.
    n = std::min(n, piece_);
    std::size_t k = std::min(n, text_.size() - at_);
    std::memcpy(buf, text_.data() + at_, k);
    at_ += k;
    // Filler starts only on a call that found no text left, so text and filler never share one
    // read.
    if (k == 0 && endless_) {
      std::memset(buf, *endless_, n);
      k = n;
    }
    given += k;
    return static_cast<std::ptrdiff_t>(k);
  }
  // Filler counts as well as text, so a test can bound how far a reader went into an endless
  // source.
  std::size_t given = 0;

 private:
  std::string text_;
  // `at_` grows only by what was copied, so it never passes the text's size and the subtraction in
  // read cannot wrap.
  std::size_t at_ = 0, piece_;
  std::optional<char> endless_;
};

struct Read {
  std::vector<std::string> lines;
  // Speaks of the last line alone, since read_all overwrites it for each one; it stays true when
  // there was no line.
  bool last_terminated = true;
  ScriptReader::Got end;
};

// Collects lines until next gives anything but Line and keeps that result in `end`, so a normal
// end and a line too long can be told apart.
Read read_all(ByteSource& source) {
  ScriptReader reader(source);
  Read r;
  for (;;) {
    r.end = reader.next();
    if (r.end != ScriptReader::Got::Line) return r;
    r.lines.emplace_back(reader.text());
    r.last_terminated = reader.terminated();
  }
}

TEST(ScriptReader, GivesTheSameLinesHoweverTheBytesArrive) {
  // Only the newline ends a line: the carriage return stays in the text, and blank lines and
  // comments are handed over like the rest.
  const std::string text = "seed 1\r\n\nmenu start\n# x\nwait 10";
  // Pieces of 7 part the first line's \r from its \n, since "seed 1\r" is 7 bytes; 1000 is more
  // than the whole text.
  for (const std::size_t piece : {1U, 2U, 7U, 1000U}) {
    Feed feed(text, piece);
    const Read r = read_all(feed);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"seed 1\r", "", "menu start", "# x", "wait 10"}))
        << piece;
    // A last line without a newline is still given as a line; only terminated() tells it from a
    // whole one.
    EXPECT_FALSE(r.last_terminated);
    EXPECT_EQ(r.end, ScriptReader::Got::End);
  }
}

TEST(ScriptReader, StopsReadingAtALineTooLongWhateverFollows) {
  // Exactly kMaxLine bytes is a line; one more is not, and an endless
  // source of bytes (/dev/zero) is read no further than that.
  std::string exact_line(kMaxLine, 'x');
  exact_line[0] = '#';
  // The newline comes after the kMaxLine bytes, so the limit counts a line without its end. Both
  // lines must come through.
  Feed exact(exact_line.append("\nwait 1\n"), 4096);
  EXPECT_EQ(read_all(exact).lines.size(), 2U);
  Feed endless("menu start\n", 65536, '\0');
  ScriptReader reader(endless);
  ASSERT_EQ(reader.next(), ScriptReader::Got::Line);
  EXPECT_EQ(reader.next(), ScriptReader::Got::TooLong);
  EXPECT_EQ(reader.line_number(), 2);
  // Sixteen pieces of 65536 make up the 1048576 bytes allowed and a seventeenth passes them. With
  // the 11 bytes of the first line that is still under the allowance of eighteen.
  EXPECT_LE(endless.given, kMaxLine + std::size_t{2} * 65536);
  // TooLong is final: the source has more bytes, yet next gives End, so a caller's loop cannot go
  // on from the middle of the long line.
  EXPECT_EQ(reader.next(), ScriptReader::Got::End);
}

TEST(ScriptReader, CountsLinesPastTwoToTheThirtyOne) {
  // 2^31 + 1 blank lines, then a bad one: its number does not wrap.
  class Blank : public ByteSource {
   public:
    // Makes the newlines in the caller's buffer, so two billion lines need no text in memory.
    std::ptrdiff_t read(char* buf, std::size_t n) override {
      if (left == 0) {
        const std::string_view bad = "bad\n";
        std::memcpy(buf, bad.data(), std::min(n, bad.size()));
        // Marks the bad line as given and returns its 4 bytes; the next call returns 0, the end of
        // the source.
        return done ? 0 : (done = true, static_cast<std::ptrdiff_t>(bad.size()));
      }
      // The minimum is taken in 64 bits because `left` starts above 2^31. It is at most n, so the
      // cast back loses nothing.
      const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(n, left));
      std::memset(buf, '\n', k);
      left -= k;
      return static_cast<std::ptrdiff_t>(k);
    }
    // 2147483649 blank lines put the bad one at number 2147483650, past the 2147483647 a signed
    // 32-bit counter can hold.
    std::uint64_t left = (std::uint64_t{1} << 31) + 1;
    bool done = false;
  } blank;
  ScriptReader reader(blank);
  Session session;
  Script script(session);
  const ScriptEnd end = run_script(script, reader);
  EXPECT_EQ(end.how, ScriptEnd::How::BadLine);
  EXPECT_EQ(end.message, "line 2147483650: unknown command 'bad'");
}

TEST(Quoting, ShowsAShortPartOfABadWordWithItsControlBytesEscaped) {
  EXPECT_EQ(quote_word("plain"), "plain");
  // The explicit length keeps the NUL from ending the word. A backslash is doubled, so one in the
  // word cannot be taken for the start of an escape.
  EXPECT_EQ(quote_word(std::string_view("a\0b\\c\x1b", 6)), "a\\x00b\\\\c\\x1b");
  EXPECT_EQ(quote_word(std::string(100, 'x')), std::string(kQuoteBytes, 'x') + "...");
  // A character of several bytes is not cut in two.
  const std::string accents(std::string(39, 'a') + "\xc3\xa9" + "zzz");
  // 39 letters and the two-byte character take 41 bytes, one more than the 40 shown, so the whole
  // character is dropped.
  EXPECT_EQ(quote_word(accents), std::string(39, 'a') + "...");

  // Through the program: the message is one short line, the NUL shown.
  std::string nul = "menu start\nkeydown 3";
  // Appended by itself, because a string built from a literal would end at the NUL.
  nul.push_back('\0');
  nul += "7\n";
  std::istringstream in(nul);
  Sim sim;
  StreamSource bytes(in);
  ScriptReader reader(bytes);
  ScriptEnd end = run_script(sim.script(), reader);
  // The escape is \x00 and the 7 after it is the word's own last character.
  EXPECT_EQ(end.message, "line 2: keydown: '3\\x007' is not a whole number");
  // The line stays under the reader's limit, so it arrives whole and the shortening is left to the
  // message: "frob" and 36 z's make 40 bytes.
  std::istringstream junk("menu start\nfrob" + std::string(1000000, 'z') + "\n");
  StreamSource junk_bytes(junk);
  ScriptReader junk_reader(junk_bytes);
  Sim other;
  end = run_script(other.script(), junk_reader);
  EXPECT_EQ(end.message, "line 2: unknown command 'frob" + std::string(36, 'z') + "...'");
}

// --- A recording cut short ---

struct CutCase {
  const char* last;  // the last line, with no line end
  ScriptEnd::How how;
};
// GoogleTest finds this by argument-dependent lookup and names a failing case by its command
// instead of dumping the struct's bytes.
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.last; }

class CutLastLine : public ::testing::TestWithParam<CutCase> {};

// Plays the script in a fresh Sim and returns what it printed. The seed is the same on every call,
// so two traces differ only through their scripts; how the run ended goes into `end`.
std::string trace_of(const std::string& script, ScriptEnd& end) {
  std::ostringstream out;
  Sim sim(5, &out);
  std::istringstream in(script);
  StreamSource bytes(in);
  ScriptReader reader(bytes);
  end = run_script(sim.script(), reader);
  return out.str();
}

TEST_P(CutLastLine, RunsOnlyWhenItIsAWholeCommand) {
  const std::string before = "menu start\nwait 300\nkeydown 37\nwait 200\n";
  ScriptEnd end, without, terminated;
  const std::string cut = trace_of(before + GetParam().last, end);
  EXPECT_EQ(end.how, GetParam().how) << end.message;
  if (GetParam().how == ScriptEnd::How::Incomplete) {
    EXPECT_EQ(end.message, "line 5: incomplete last line, not run");
    // The trace must equal that of a script without the fifth line at all. Comparing inside
    // EXPECT_TRUE prints a short note on failure, not two whole traces.
    EXPECT_TRUE(cut == trace_of(before, without)) << "the cut line ran";
    EXPECT_EQ(without.how, ScriptEnd::How::Done);
  } else {
    // As if it had its line end.
    EXPECT_TRUE(cut == trace_of(before + GetParam().last + "\n", terminated));
    EXPECT_EQ(end.how, terminated.how);
    EXPECT_EQ(end.message, terminated.message);
  }
}

// A cut that leaves a whole command cannot be told from a finished line: `wait 100` runs even if
// `wait 1000` was meant.
INSTANTIATE_TEST_SUITE_P(
    Lines, CutLastLine,
    ::testing::Values(CutCase{"keyu", ScriptEnd::How::Incomplete},
                      CutCase{"wai", ScriptEnd::How::Incomplete},
                      CutCase{"expect lives", ScriptEnd::How::Incomplete},
                      CutCase{"menu st", ScriptEnd::How::Incomplete},
                      // Whole commands run, and an expect still holds them to account.
                      CutCase{"keyup 37", ScriptEnd::How::Done},
                      CutCase{"wait 100", ScriptEnd::How::Done},
                      CutCase{"expect lives 4", ScriptEnd::How::ExpectFailed}));

TEST(CutLastLine, OnlyTheLastLineIsForgiven) {
  ScriptEnd end;
  trace_of("menu start\nkeyu\nwait 10\n", end);
  EXPECT_EQ(end.how, ScriptEnd::How::BadLine);
  EXPECT_EQ(end.message, "line 2: unknown command 'keyu'");
}

TEST(CutLastLine, ACheckedReplayPlaysUpToItAndStops) {
  const std::string script = "seed 9\nmenu start\nwait 300\nkeydown 39\nwait 100\nkeyd";
  // Checking uses up its reader, so the replay below gets a new one over the same text.
  ScriptReader check_reader(std::make_unique<TextSource>(script));
  const ScriptCheck check = check_script(check_reader);
  EXPECT_FALSE(check.error);
  // The cut is reported apart from `error`, which stays empty: the recording can still be played.
  EXPECT_EQ(check.incomplete, "line 6: incomplete last line, not run");
  EXPECT_EQ(check.seed, 9U);

  Session session(check.seed);
  Replay replay(session, std::make_unique<ScriptReader>(std::make_unique<TextSource>(script)));
  // The waits add up to 400, so the script ends well before 1000 and the clock must stay at 400.
  replay.play_until(1000);
  EXPECT_TRUE(replay.done());
  EXPECT_FALSE(replay.failure());
  Sim sim(9);
  sim.run("menu start\nwait 300\nkeydown 39\nwait 100\n");
  EXPECT_EQ(session.now(), 400);
  EXPECT_EQ(session.form().playerx, sim.form().playerx);
  EXPECT_EQ(session.form().rightkey, sim.form().rightkey);
}

TEST(Replay, ReadsItsScriptAsItPlaysNotAllAtOnce) {
  std::string script = "seed 2\nmenu start\n";
  // Each round is 36 bytes and lasts 100, so playing to 1000 needs about ten rounds, some 360
  // bytes of 3.6 million.
  for (int k = 0; k < 100000; ++k) script += "wait 50\nkeydown 37\nwait 50\nkeyup 37\n";
  auto feed = std::make_unique<Feed>(script, 4096);
  // Taken before the move; the replay then owns the feed through its reader, so the pointer is
  // good only while the replay lives.
  Feed* source = feed.get();
  Session session(2);
  Replay replay(session, std::make_unique<ScriptReader>(std::move(feed)));
  replay.play_until(1000);
  EXPECT_FALSE(replay.done());
  EXPECT_LT(source->given, 100000U) << "of " << script.size() << " bytes";
}

TEST(Replay, AReadErrorWhileItPlaysSaysWhy) {
  // Opens, then fails its first read.
  const int fd = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  Host host(1);
  host.play(std::make_unique<ScriptReader>(std::make_unique<FdSource>(fd)), 0);
  close(fd);
  EXPECT_EQ(host.replay_state(), ReplayState::FileFailed);
  EXPECT_EQ(host.title(),
            "Zorbin Remake - line 1: the recording could not be read any further: Input/output "
            "error");
}

// --- The recorder ---

TEST(Recorder, StopsAtTheFirstLineItCannotWrite) {
  std::vector<std::string> written;
  int room = 4;  // lines the sink takes before its disk is full
  Recorder recorder(4, [&](std::string_view line) {
    if (room-- <= 0) return false;
    written.emplace_back(line);
    return true;
  });
  Session session(4, [&](const HandlerRun& run) { recorder.handler(run); });
  session.menu(MenuCommand::Start);
  session.run_for(200);
  session.key_down(37);  // "wait 200" is written, "keydown 37" is not
  EXPECT_TRUE(recorder.failed());
  session.run_for(100);
  session.key_up(37);  // nor anything after it: past a hole the recording would lie
  recorder.finish(session.now(), session.settled());
  ASSERT_EQ(written.size(), 4U);
  EXPECT_TRUE(written[0].starts_with("# zorbin-remake ")) << written[0];
  EXPECT_EQ(std::vector<std::string>(written.begin() + 1, written.end()),
            (std::vector<std::string>{"seed 4", "menu start", "wait 200"}));
}

// The window's way (a file, kept open in `file` while its script is read)
// and the page's (text in memory).
OpenedRecording open_file(const std::string& path, std::unique_ptr<ReplayFile>& file) {
  std::string error;
  file = ReplayFile::open(path, error);
  if (!file) {
    OpenedRecording none;
    none.refused = error;
    return none;
  }
  return open_recording(*file);
}
OpenedRecording open_text(const std::string& text) {
  RecordingText recording(text);
  return open_recording(recording);
}

// Plays a script on a host made at its seed, as a front end does, to its end.
std::string play_to_end(Host& host, std::unique_ptr<ScriptReader> script) {
  host.play(std::move(script), 0);
  while (host.replay_state() == ReplayState::Playing) host.advance_to(*host.next_wake());
  return host.title();
}

// A program run's recording as a host writes it, the sink's lines kept.
struct Recorded {
  explicit Recorded(std::uint64_t seed, int room = 1 << 30)
      : room(room), host(seed, [this](std::string_view line) {
          if (this->room-- <= 0) {
            // As the window does: the title says so at once.
            host.recording_failed(std::strerror(ENOSPC));
            return false;
          }
          lines.emplace_back(line);
          return true;
        }) {}
  std::string script() const {
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    return text;
  }
  int room;
  std::vector<std::string> lines;
  Host host;
};

TEST(Recorder, WritesAGapLongerThanAWaitLineHoldsAsWaitsTheReaderTakes) {
  for (const std::int64_t gap :
       {kMaxWaitMs, kMaxWaitMs + 1, std::int64_t{2000001137}, std::int64_t{50000000000}}) {
    // A program left at the title for `gap` ms, then played.
    Recorded run(7);
    run.host.advance_to(gap);
    run.host.menu(MenuCommand::Start, gap);
    run.host.key_down(InputSource::Keyboard, kKeyA, gap + 100);
    run.host.key_up(InputSource::Keyboard, kKeyA, gap + 100);
    run.host.key_down(InputSource::Keyboard, kKeyLeft, gap + 150);
    run.host.close(gap + 700);

    std::int64_t before_start = 0;
    for (const std::string& line : run.lines) {
      if (line == "menu start") break;
      if (line.starts_with("wait ")) before_start += std::stoll(line.substr(5));
    }
    EXPECT_EQ(before_start, gap) << gap;
    // It replays, its expect lines holding, and its trace is the trace of
    // the one wait the reader would not take.
    std::ostringstream split_trace, one_trace;
    Sim split(7, &split_trace);
    ASSERT_NO_THROW(split.run(run.script())) << gap;
    Sim one(7, &one_trace);
    std::int64_t waiting = 0;
    for (const std::string& line : run.lines) {
      if (line.starts_with("wait ")) {
        waiting += std::stoll(line.substr(5));
        continue;
      }
      if (waiting > 0) one.wait(std::exchange(waiting, 0));
      one.line(line);
    }
    one.wait(waiting);
    EXPECT_TRUE(split_trace.str() == one_trace.str()) << gap;
    EXPECT_EQ(split.session().now(), run.host.session().now()) << gap;
  }
}

// The title's word on a recording that failed, and on a replay.
TEST(Recorder, TheTitleSaysWhatWentWrong) {
  const std::string bad_replay = "seed 5\nmenu start\nwait 100\nexpect lives 4\n";
  struct Case {
    const char* name;
    int room;            // lines the recording's disk takes
    const char* replay;  // a recording played first, or nothing
    std::string title;
  };
  const Case cases[] = {
      {"all well", 1 << 30, nullptr, "Zorbin Remake"},
      {"a full disk", 2, nullptr, "Zorbin Remake - recording failed: No space left on device"},
      {"a replay that differs", 1 << 30, bad_replay.c_str(),
       "Zorbin Remake - replay differs: line 4: expected lives 4, found 5"},
      {"both", 2, bad_replay.c_str(),
       "Zorbin Remake - replay differs: line 4: expected lives 4, found 5 - recording failed: "
       "No space left on device"},
  };
  for (const Case& c : cases) {
    Recorded run(5, c.room);
    if (c.replay) {
      OpenedRecording opened = [&] {
        RecordingText text(c.replay);
        return open_recording(text);
      }();
      ASSERT_FALSE(opened.refused) << *opened.refused;
      play_to_end(run.host, std::move(opened.script));
    }
    run.host.menu(MenuCommand::Start, 2000);
    run.host.key_down(InputSource::Keyboard, kKeyA, 2100);
    EXPECT_EQ(run.host.title(), c.title) << c.name;
  }
}

// A release reaches the game after every tick due before it, whether the
// front end woke for each of them or its timer woke late and the release
// came first: the host brings the game up to the release's time. (Late by
// less than the backlog the session keeps after a stall: past it, ticks
// are dropped, not run.)
TEST(Recorder, AKeyReleaseComesAfterEveryTickDueBeforeIt) {
  for (const InputSource source : {InputSource::Keyboard, InputSource::Touch}) {
    for (const std::int64_t late : {0, 1, 25, 69, 70, 71, 140, 279}) {
      Recorded woken(3), asleep(3);
      for (Recorded* run : {&woken, &asleep}) {
        run->host.menu(MenuCommand::Start, 0);
        run->host.key_down(InputSource::Keyboard, kKeyA, 100);
        run->host.key_up(InputSource::Keyboard, kKeyA, 100);
        while (run->host.next_wake() < 600) run->host.advance_to(*run->host.next_wake());
        run->host.key_down(source, kKeyLeft, 600);
      }
      // Its timer due at `due`, the front end wakes `late` ms after it.
      const std::int64_t due = *woken.host.next_wake();
      const std::int64_t release = due + late;
      while (woken.host.next_wake() <= release) woken.host.advance_to(*woken.host.next_wake());
      woken.host.key_up(source, kKeyLeft, release);
      asleep.host.key_up(source, kKeyLeft, release);
      EXPECT_EQ(asleep.lines, woken.lines) << "late " << late;
      EXPECT_EQ(asleep.host.session().form().playerx, woken.host.session().form().playerx)
          << "late " << late;
      EXPECT_EQ(asleep.host.session().now(), release) << "late " << late;
      ASSERT_GE(woken.lines.size(), 2U);
      EXPECT_EQ(woken.lines.back(), "keyup 37");
    }
  }
}

// A replay ends at its `menu exit`, which it does not carry out: nothing
// after it plays, and the game is the player's.
TEST(Recorder, AReplayEndsAtItsMenuExit) {
  for (const char* after : {"keydown 37\nwait 500\n", "frob\n", "expect lives 0\n", "seed 3\n",
                            "set playerx 0\n", "menu start\n"}) {
    RecordingText text("seed 5\nmenu start\nwait 100\nkeydown 65\nwait 100\nmenu exit\n" +
                       std::string(after));
    OpenedRecording opened = open_recording(text);
    ASSERT_FALSE(opened.refused) << after << ": " << *opened.refused;
    Recorded run(opened.seed);
    EXPECT_EQ(play_to_end(run.host, std::move(opened.script)), "Zorbin Remake") << after;
    EXPECT_EQ(run.host.replay_state(), ReplayState::Played) << after;
    EXPECT_FALSE(run.host.ended()) << after;
    EXPECT_EQ(run.host.session().now(), 200) << after;
    EXPECT_EQ(run.host.session().form().playerx, 7500) << after;
    EXPECT_EQ(run.lines, (std::vector<std::string>{"# zorbin-remake " ZORBIN_VERSION, "seed 5",
                                                   "menu start", "wait 100", "keydown 65"}))
        << after;
  }
}

// --- Files ---

class Files : public TempFolderTest {};

TEST_F(Files, NamesAreTheBytesGiven) {
  const std::string name = at("caf\xe9-\xff.zs");  // not UTF-8
  std::string error;
  auto file = RecordFile::open(name, false, error);
  ASSERT_TRUE(file) << error;
  ASSERT_TRUE(file->write_line("seed 3"));
  file.reset();
  EXPECT_EQ(names(), std::vector<std::string>{"caf\xe9-\xff.zs"});
  auto replay = ReplayFile::open(name, error);
  ASSERT_TRUE(replay) << error;
  EXPECT_EQ(open_recording(*replay).seed, 3U);
}

TEST_F(Files, AFifoIsRefusedWithoutWaitingForTheOtherEnd) {
  ASSERT_EQ(mkfifo(at("fifo.zs").c_str(), 0600), 0);
  std::string error;
  // A plain blocking open would wait here for a writer that never comes, and the test would hang
  // instead of failing.
  EXPECT_FALSE(ReplayFile::open(at("fifo.zs"), error));
  EXPECT_EQ(error, "cannot replay '" + at("fifo.zs") +
                       "': a FIFO, not a regular file (a replay reads its file twice, to check "
                       "it and to play it)");
  EXPECT_FALSE(RecordFile::open(at("fifo.zs"), true, error));
  EXPECT_EQ(error, "cannot record into '" + at("fifo.zs") + "': a FIFO that no program reads");
  EXPECT_FALSE(ReplayFile::open(dir.string(), error));
  EXPECT_NE(error.find("a directory, not a regular file"), std::string::npos) << error;
}

TEST_F(Files, AReplayFileIsReadTwiceFromItsStartADeviceOnce) {
  put(at("game.zs"), "seed 8\nmenu start\nwait 10\n");
  std::string error;
  auto file = ReplayFile::open(at("game.zs"), error);
  ASSERT_TRUE(file) << error;
  OpenedRecording opened = open_recording(*file);
  EXPECT_FALSE(opened.refused) << *opened.refused;
  EXPECT_EQ(opened.seed, 8U);
  ASSERT_TRUE(opened.script);
  ASSERT_EQ(opened.script->next(), ScriptReader::Got::Line);
  EXPECT_EQ(opened.script->text(), "seed 8");

  auto zero = ReplayFile::open("/dev/zero", error);
  ASSERT_TRUE(zero) << error;
  EXPECT_FALSE(zero->regular());
  EXPECT_EQ(open_recording(*zero).refused, "line 1: longer than 1048576 bytes");
  EXPECT_FALSE(zero->bytes());
}

// --- Opening a recording to replay: one way for the window and the page ---

struct OpenCase {
  std::string name;
  std::string text;
  std::string refused;  // "" when it is a recording to play
  std::uint64_t seed = 0;
  std::string note = "";
};

class Opening : public Files {};

TEST_F(Opening, TheSameFileGetsTheSameAnswerInTheWindowAndThePage) {
  const std::string pad(std::size_t{1} << 19, '#');
  std::string sixteen = "seed 6\nmenu start\n";
  while (sixteen.size() + pad.size() + 1 <= kMaxRecordingBytes) sixteen += pad + "\n";
  sixteen += std::string(kMaxRecordingBytes - sixteen.size() - 1, '#') + "\n";
  ASSERT_EQ(sixteen.size(), kMaxRecordingBytes);
  const std::string bom = "\xEF\xBB\xBF";
  const OpenCase cases[] = {
      {"empty", "", "the file is empty"},
      {"only comments", "# zorbin-remake 1.0.4\n\n  # more\n",
       "no command, only blank lines and comments: a recording begins with seed"},
      {"no seed", "menu start\nwait 10\nseed 5\n", "line 1: a recording begins with seed"},
      {"no seed after a comment", "# notes\n\nwait 0\nseed 5\n",
       "line 3: a recording begins with seed"},
      {"an expect first", "expect lives 1\nseed 5\n", "line 1: a recording begins with seed"},
      {"exit first", "menu exit\nseed 5\n", "line 1: a recording begins with seed"},
      {"a bad seed", "seed five\nmenu start\n",
       "line 1: seed: 'five' is not a whole number 0 to 2^64-1"},
      {"a bad line", "seed 5\nmenu start\n\nfrob 3\n", "line 4: unknown command 'frob'"},
      {"not a script at all", "this is not a recording at all", "line 1: unknown command 'this'"},
      {"CR line ends", "seed 1\rmenu start\rwait 10\r", "line 1: seed takes 1 argument, got 5"},
      {"a line too long", "seed 5\n#" + std::string(kMaxLine, 'x') + "\n",
       "line 2: longer than 1048576 bytes"},
      {"too large", sixteen + "\n", "longer than the 16 MiB a recording may have"},
      {"16 MiB", sixteen, "", 6},
      {"the build line first", "# zorbin-remake 1.0.4\nseed 12\nmenu start\nwait 100\n", "", 12},
      {"a byte-order mark", bom + "seed 3\nmenu start\nwait 10\n", "", 3},
      {"a byte-order mark before a comment", bom + "# zorbin-remake 1.0.4\nseed 4\n", "", 4},
      {"a byte-order mark later", "seed 3\n" + bom + "menu start\n",
       "line 2: unknown command '\\xef\\xbb\\xbfmenu'"},
      {"one line without a line end", "seed 9", "", 9},
      {"cut short", "seed 7\nmenu start\nwait 100\nkeyu", "", 7,
       "line 4: incomplete last line, not run"},
      {"cut short before any command", "# zorbin-remake 1.0.4\nsee",
       "no command, only blank lines and comments: a recording begins with seed"},
  };
  for (const OpenCase& c : cases) {
    put(at("r.zs"), c.text);
    std::unique_ptr<ReplayFile> file;
    OpenedRecording window = open_file(at("r.zs"), file);
    OpenedRecording page = open_text(c.text);
    for (OpenedRecording* opened : {&window, &page}) {
      const char* way = opened == &window ? "window" : "page";
      EXPECT_EQ(opened->refused.value_or(""), c.refused) << c.name << " in the " << way;
      if (!c.refused.empty()) {
        EXPECT_FALSE(opened->script) << c.name;
        continue;
      }
      EXPECT_EQ(opened->seed, c.seed) << c.name << " in the " << way;
      EXPECT_EQ(opened->note.value_or(""), c.note) << c.name << " in the " << way;
      ASSERT_TRUE(opened->script) << c.name;
    }
    if (!c.refused.empty()) continue;
    Host in_window(window.seed), in_page(page.seed);
    EXPECT_EQ(play_to_end(in_window, std::move(window.script)), "Zorbin Remake") << c.name;
    EXPECT_EQ(play_to_end(in_page, std::move(page.script)), "Zorbin Remake") << c.name;
    EXPECT_EQ(in_window.replay_state(), ReplayState::Played) << c.name;
    EXPECT_EQ(in_window.session().now(), in_page.session().now()) << c.name;
    EXPECT_EQ(in_window.session().form().houses, in_page.session().form().houses) << c.name;
  }
}

TEST_F(Opening, AFileThatCannotBeReadSaysWhy) {
  // Opens as a regular file, then fails its first read.
  std::unique_ptr<ReplayFile> file;
  const OpenedRecording opened = open_file("/proc/self/mem", file);
  EXPECT_EQ(opened.refused.value_or(""), "line 1: cannot be read: Input/output error");
  EXPECT_EQ(open_file(at("missing.zs"), file).refused.value_or(""),
            "cannot read '" + at("missing.zs") + "': No such file or directory");
}

TEST_F(Opening, NoMoreThanTheLimitIsReadWhateverTheFileSays) {
  // A sparse file of a terabyte is refused by its size, before a byte of it
  // is read.
  put(at("sparse.zs"), "seed 1\n");
  ASSERT_EQ(truncate(at("sparse.zs").c_str(), off_t{1} << 40), 0);
  std::unique_ptr<ReplayFile> file;
  EXPECT_EQ(open_file(at("sparse.zs"), file).refused.value_or(""),
            "longer than the 16 MiB a recording may have");
  // One that grows past the limit once it is open is refused as it is read.
  put(at("grows.zs"), "seed 1\n");
  std::string error;
  file = ReplayFile::open(at("grows.zs"), error);
  ASSERT_TRUE(file) << error;
  {
    std::ofstream more(at("grows.zs"), std::ios::binary | std::ios::app);
    const std::string comment = "#" + std::string(1000, 'x') + "\n";
    for (std::uint64_t k = 0; k <= kMaxRecordingBytes / comment.size(); ++k) more << comment;
  }
  EXPECT_EQ(open_recording(*file).refused.value_or(""),
            "longer than the 16 MiB a recording may have");
}

// --- A recording that changes while it plays ---

struct ChangeCase {
  const char* name;
  // What happens to the file of `size` bytes once its first lines played.
  std::function<void(const std::string& path, std::size_t size)> change;
  std::size_t from;  // the first byte that changed
};

TEST_F(Opening, AFileChangedWhileItPlaysIsSaidToHaveChangedAndNothingOfItIsPlayed) {
  std::string text = "seed 2\nmenu start\nwait 100\nkeydown 65\nkeyup 65\n";
  while (text.size() < 300000) text += "wait 50\nkeydown 37\nwait 50\nkeyup 37\n";
  text += "wait 10\n";
  const auto overwrite = [](const std::string& with, std::size_t at_byte) {
    return [with, at_byte](const std::string& path, std::size_t) {
      const int fd = ::open(path.c_str(), O_WRONLY);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(pwrite(fd, with.data(), with.size(), static_cast<off_t>(at_byte)),
                static_cast<ssize_t>(with.size()));
      close(fd);
    };
  };
  const ChangeCase cases[] = {
      {"cut short",
       [](const std::string& path, std::size_t) { ASSERT_EQ(truncate(path.c_str(), 200000), 0); },
       200000},
      {"written over", overwrite("\nzzzz garbage\n", 150000), 150000},
      {"made longer", overwrite("keydown 39\n", text.size()), text.size()},
      {"changed at its start", overwrite("#", 0), 0},
      {"cut to nothing",
       [](const std::string& path, std::size_t) { ASSERT_EQ(truncate(path.c_str(), 0), 0); }, 0},
  };
  for (const ChangeCase& c : cases) {
    put(at("r.zs"), text);
    std::unique_ptr<ReplayFile> file;
    OpenedRecording opened = open_file(at("r.zs"), file);
    ASSERT_FALSE(opened.refused) << *opened.refused;
    Host host(opened.seed);
    if (c.from == 0) c.change(at("r.zs"), text.size());  // between the check and the play
    // Where the game stood when the replay stopped.
    std::int64_t stopped_at = -1;
    int stopped_x = -1;
    host.play(std::move(opened.script), 0, [&] {
      stopped_at = host.session().now();
      stopped_x = host.session().form().playerx;
    });
    host.advance_to(1000);
    if (c.from > 0) c.change(at("r.zs"), text.size());
    while (host.replay_state() == ReplayState::Playing) host.advance_to(*host.next_wake());

    ASSERT_EQ(host.replay_state(), ReplayState::FileFailed) << c.name;
    const std::string& failure = *host.replay_failure();
    const std::string said = "the recording changed while it played, at line ";
    ASSERT_EQ(failure.substr(0, said.size()), said) << c.name << ": " << failure;
    EXPECT_EQ(host.title(), "Zorbin Remake - " + failure) << c.name;
    // It played up to that line, every line before it as checked, and none
    // from the changed bytes on.
    const std::int64_t line = std::stoll(failure.substr(said.size()));
    const std::size_t line_start = line == 1 ? 0 : [&] {
      std::size_t p = 0;
      for (std::int64_t k = 1; k < line; ++k) p = text.find('\n', p) + 1;
      return p;
    }();
    EXPECT_LE(line_start, c.from) << c.name << ": line " << line << " was played";
    Sim sim(2);
    sim.run(text.substr(0, line_start));
    EXPECT_EQ(stopped_at, sim.session().now()) << c.name;
    EXPECT_EQ(stopped_x, sim.form().playerx) << c.name;
    if (c.from > 0) {
      EXPECT_GT(line, 50) << c.name << ": found before its first lines were played";
    }
  }

  // Left alone, the same file plays to its end.
  put(at("r.zs"), text);
  std::unique_ptr<ReplayFile> file;
  OpenedRecording opened = open_file(at("r.zs"), file);
  Host host(opened.seed);
  EXPECT_EQ(play_to_end(host, std::move(opened.script)), "Zorbin Remake");
  EXPECT_EQ(host.replay_state(), ReplayState::Played);
}

}  // namespace
}  // namespace zorbin
