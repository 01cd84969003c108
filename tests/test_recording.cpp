// Recordings as a user's data: the script reader's limits, a recording cut
// short by a killed program, words of junk in messages, a recorder whose
// disk fails, and the files --record writes and --replay reads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "recording/files.h"
#include "recording/reader.h"
#include "recording/replay.h"
#include "recording/script.h"
#include "sim/sim.h"

namespace zorbin {
namespace {

// Hands out its text in pieces of `piece` bytes, then the same byte for
// ever (a device like /dev/zero) or the end; counts what it gave.
class Feed : public ByteSource {
 public:
  Feed(std::string text, std::size_t piece, std::optional<char> endless = std::nullopt)
      : text_(std::move(text)), piece_(piece), endless_(endless) {}
  std::ptrdiff_t read(char* buf, std::size_t n) override {
    n = std::min(n, piece_);
    std::size_t k = std::min(n, text_.size() - at_);
    std::memcpy(buf, text_.data() + at_, k);
    at_ += k;
    if (k == 0 && endless_) {
      std::memset(buf, *endless_, n);
      k = n;
    }
    given += k;
    return static_cast<std::ptrdiff_t>(k);
  }
  std::size_t given = 0;

 private:
  std::string text_;
  std::size_t at_ = 0, piece_;
  std::optional<char> endless_;
};

struct Read {
  std::vector<std::string> lines;
  bool last_terminated = true;
  ScriptReader::Got end;
};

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
  const std::string text = "seed 1\r\n\nmenu start\n# x\nwait 10";
  for (const std::size_t piece : {1U, 2U, 7U, 1000U}) {
    Feed feed(text, piece);
    const Read r = read_all(feed);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"seed 1\r", "", "menu start", "# x", "wait 10"}))
        << piece;
    EXPECT_FALSE(r.last_terminated);
    EXPECT_EQ(r.end, ScriptReader::Got::End);
  }
}

TEST(ScriptReader, StopsReadingAtALineTooLongWhateverFollows) {
  // Exactly kMaxLine bytes is a line; one more is not, and an endless
  // source of bytes (/dev/zero) is read no further than that.
  std::string exact_line(kMaxLine, 'x');
  exact_line[0] = '#';
  Feed exact(exact_line.append("\nwait 1\n"), 4096);
  EXPECT_EQ(read_all(exact).lines.size(), 2U);
  Feed endless("menu start\n", 65536, '\0');
  ScriptReader reader(endless);
  ASSERT_EQ(reader.next(), ScriptReader::Got::Line);
  EXPECT_EQ(reader.next(), ScriptReader::Got::TooLong);
  EXPECT_EQ(reader.line_number(), 2);
  EXPECT_LE(endless.given, kMaxLine + std::size_t{2} * 65536);
  EXPECT_EQ(reader.next(), ScriptReader::Got::End);
}

TEST(ScriptReader, CountsLinesPastTwoToTheThirtyOne) {
  // 2^31 + 1 blank lines, then a bad one: its number does not wrap.
  class Blank : public ByteSource {
   public:
    std::ptrdiff_t read(char* buf, std::size_t n) override {
      if (left == 0) {
        const std::string_view bad = "bad\n";
        std::memcpy(buf, bad.data(), std::min(n, bad.size()));
        return done ? 0 : (done = true, static_cast<std::ptrdiff_t>(bad.size()));
      }
      const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(n, left));
      std::memset(buf, '\n', k);
      left -= k;
      return static_cast<std::ptrdiff_t>(k);
    }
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
  EXPECT_EQ(quote_word(std::string_view("a\0b\\c\x1b", 6)), "a\\x00b\\\\c\\x1b");
  EXPECT_EQ(quote_word(std::string(100, 'x')), std::string(kQuoteBytes, 'x') + "...");
  // A character of several bytes is not cut in two.
  const std::string accents(std::string(39, 'a') + "\xc3\xa9" + "zzz");
  EXPECT_EQ(quote_word(accents), std::string(39, 'a') + "...");

  // Through the program: the message is one short line, the NUL shown.
  std::string nul = "menu start\nkeydown 3";
  nul.push_back('\0');
  nul += "7\n";
  std::istringstream in(nul);
  Sim sim;
  StreamSource bytes(in);
  ScriptReader reader(bytes);
  ScriptEnd end = run_script(sim.script(), reader);
  EXPECT_EQ(end.message, "line 2: keydown: '3\\x007' is not a whole number");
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
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.last; }

class CutLastLine : public ::testing::TestWithParam<CutCase> {};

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
    EXPECT_TRUE(cut == trace_of(before, without)) << "the cut line ran";
    EXPECT_EQ(without.how, ScriptEnd::How::Done);
  } else {
    // As if it had its line end.
    EXPECT_TRUE(cut == trace_of(before + GetParam().last + "\n", terminated));
    EXPECT_EQ(end.how, terminated.how);
    EXPECT_EQ(end.message, terminated.message);
  }
}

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
  ScriptReader check_reader(std::make_unique<TextSource>(script));
  const ScriptCheck check = check_script(check_reader);
  EXPECT_FALSE(check.error);
  EXPECT_EQ(check.incomplete, "line 6: incomplete last line, not run");
  EXPECT_EQ(check.seed, 9U);

  Session session(check.seed);
  Replay replay(session, std::make_unique<ScriptReader>(std::make_unique<TextSource>(script)));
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
  for (int k = 0; k < 100000; ++k) script += "wait 50\nkeydown 37\nwait 50\nkeyup 37\n";
  auto feed = std::make_unique<Feed>(script, 4096);
  Feed* source = feed.get();
  Session session(2);
  Replay replay(session, std::make_unique<ScriptReader>(std::move(feed)));
  replay.play_until(1000);
  EXPECT_FALSE(replay.done());
  EXPECT_LT(source->given, 100000U) << "of " << script.size() << " bytes";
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

// --- Files ---

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("zorbin-files-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string at(const std::string& name) const { return (dir / name).string(); }
  static std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> n;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      n.push_back(e.path().filename().string());
    }
    std::sort(n.begin(), n.end());
    return n;
  }

  std::filesystem::path dir;
};

TEST_F(Files, CheckingATargetChangesNothing) {
  put(at("old.zs"), "keep me\n");
  std::filesystem::create_symlink("nowhere.zs", at("dangling.zs"));
  struct Case {
    std::string name;
    bool force;
    std::string error;  // "" when it can be recorded into
  };
  const Case cases[] = {
      {"new.zs", false, ""},
      {"old.zs", false, "File exists (--force overwrites it)"},
      {"old.zs", true, ""},
      {"dangling.zs", false, "File exists (--force overwrites it)"},
      {"dangling.zs", true, ""},
      {"", false, "Is a directory"},
      {"no/such/folder/x.zs", true, "No such file or directory"},
      {"old.zs/x.zs", false, "Not a directory"},
  };
  for (const Case& c : cases) {
    const auto error = RecordFile::check(at(c.name), c.force);
    if (c.error.empty()) {
      EXPECT_FALSE(error) << c.name << ": " << *error;
    } else {
      EXPECT_EQ(error.value_or(""), "cannot record into '" + at(c.name) + "': " + c.error)
          << c.name;
    }
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"dangling.zs", "old.zs"}));
  EXPECT_EQ(contents(at("old.zs")), "keep me\n");
}

TEST_F(Files, ForceReplacesALinkAndNotWhatItPointsTo) {
  put(at("target.zs"), "precious\n");
  std::filesystem::create_symlink("target.zs", at("link.zs"));
  std::filesystem::create_symlink("nowhere.zs", at("dangling.zs"));
  for (const char* name : {"link.zs", "dangling.zs"}) {
    std::string error;
    auto file = RecordFile::open(at(name), true, error);
    ASSERT_TRUE(file) << error;
    EXPECT_TRUE(file->write_line("seed 1"));
    struct stat st {};
    ASSERT_EQ(lstat(at(name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
    EXPECT_EQ(contents(at(name)), "seed 1\n");
  }
  EXPECT_EQ(contents(at("target.zs")), "precious\n");
  EXPECT_EQ(names(), (std::vector<std::string>{"dangling.zs", "link.zs", "target.zs"}))
      << "the link's target was created, or a temporary file left";
}

TEST_F(Files, WithoutForceNoExistingNameIsTouched) {
  put(at("old.zs"), "keep me\n");
  std::filesystem::create_symlink("nowhere.zs", at("dangling.zs"));
  for (const char* name : {"old.zs", "dangling.zs"}) {
    std::string error;
    EXPECT_FALSE(RecordFile::open(at(name), false, error)) << name;
    EXPECT_NE(error.find("File exists"), std::string::npos) << error;
  }
  EXPECT_EQ(contents(at("old.zs")), "keep me\n");
  EXPECT_EQ(names(), (std::vector<std::string>{"dangling.zs", "old.zs"}));
}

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
  EXPECT_EQ(check_script(*replay->read()).seed, 3U);
}

TEST_F(Files, AFailedWriteLeavesTheLastWholeLineAndNothingAfterIt) {
  // A file size limit cuts a write short as a full disk does.
  std::string error;
  auto file = RecordFile::open(at("game.zs"), false, error);
  ASSERT_TRUE(file) << error;
  ASSERT_TRUE(file->write_line("seed 12345"));
  ASSERT_TRUE(file->write_line("menu start"));
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  const auto old_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 30;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool wrote = file->write_line("wait 1234567890");  // crosses the limit
  const bool after = file->write_line("keydown 37");
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(wrote);
  EXPECT_FALSE(after);
  EXPECT_TRUE(file->failed());
  EXPECT_EQ(file->error(), std::strerror(EFBIG));
  EXPECT_EQ(contents(at("game.zs")), "seed 12345\nmenu start\n");
}

TEST_F(Files, AFullDeviceFailsTheFirstWrite) {
  std::string error;
  auto file = RecordFile::open("/dev/full", true, error);
  ASSERT_TRUE(file) << error;
  EXPECT_FALSE(file->write_line("seed 1"));
  EXPECT_EQ(file->error(), std::strerror(ENOSPC));
}

TEST_F(Files, AFifoIsRefusedWithoutWaitingForTheOtherEnd) {
  ASSERT_EQ(mkfifo(at("fifo.zs").c_str(), 0600), 0);
  std::string error;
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
  EXPECT_EQ(check_script(*file->read()).seed, 8U);
  auto again = file->read();
  ASSERT_TRUE(again);
  ASSERT_EQ(again->next(), ScriptReader::Got::Line);
  EXPECT_EQ(again->text(), "seed 8");

  auto zero = ReplayFile::open("/dev/zero", error);
  ASSERT_TRUE(zero) << error;
  EXPECT_FALSE(zero->regular());
  EXPECT_EQ(check_script(*zero->read()).error, "line 1: longer than 1048576 bytes");
  EXPECT_FALSE(zero->read());
}

}  // namespace
}  // namespace zorbin
