// Every game kept: the store of games on disk (names that are the index,
// the newest 50 and the best 20, a full disk, two programs on one folder)
// and the keeper that hands the host's games to it, each a recording that
// replays to its game's end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "file_size_limit.h"
#include "host/game_keeper.h"
#include "host/host.h"
#include "playfield/key_codes.h"
#include "recording/files.h"
#include "recording/game_store.h"
#include "recording/open_recording.h"
#include "sim/sim.h"

namespace zorbin {
namespace {

namespace fs = std::filesystem;

// 2027-01-04 09:00:00 UTC.
constexpr std::int64_t kMonday = 1799053200000;

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class Folder : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(root);
    fs::create_directories(root);
  }
  void TearDown() override { fs::remove_all(root); }

  // Every name in the store's folder, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(games)) n.push_back(e.path().filename());
    std::sort(n.begin(), n.end());
    return n;
  }
  // The ids and contents of the games a store lists.
  std::map<std::string, std::string> files(const GameStore& store) const {
    std::string error;
    std::map<std::string, std::string> out;
    for (const KeptGame& g : store.list(GameOrder::Newest, error)) {
      out[g.id] = contents(store.path(g.id));
    }
    EXPECT_EQ(error, "");
    return out;
  }
  std::string keep(GameStore& store, const std::string& text, const GameSummary& s) {
    std::string error;
    const auto id = store.keep(text, s, error);
    EXPECT_TRUE(id) << error;
    return id.value_or("");
  }

  fs::path root =
      fs::temp_directory_path() / ("zorbin-games-" + std::to_string(getpid()) + "-" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::path games = root / "data" / "zorbin-remake" / "games";
};

// A stand-in recording, told apart by its number.
std::string text_of(int n) { return "seed " + std::to_string(n) + "\nwait 10\n"; }

TEST(GameNames, AGameIsNamedByWhatTheListShowsAndOnlyThatNameIsOne) {
  const GameSummary s{kMonday + 123, 12300, 3, 123456};
  EXPECT_EQ(GameStore::name_of(s, 0xa1b2c3d4e5f60718),
            "2027-01-04_09-00-00.123_score-12300_section-3_length-123456_a1b2c3d4e5f60718.zs");
  for (const GameSummary& g :
       {s, GameSummary{0, 0, 1, 0}, GameSummary{253402300799999, kMaxScore, 99, 3600000},
        GameSummary{kMonday + 59'000 + 86'400'000LL * 58, 5, 2, 70}}) {
    EXPECT_EQ(GameStore::summary_of(GameStore::name_of(g, 42)), g) << GameStore::name_of(g, 42);
  }
  // Names the store never writes are not its games.
  for (const char* name :
       {"2027-01-04_09-00-00.123_score-12300_section-3_length-123456_a1b2c3d4e5f60718.zs~",
        "2027-01-04_09-00-00.123_score-012300_section-3_length-123456_a1b2c3d4e5f60718.zs",
        "2027-01-04_09-00-00.123_score-12300_section-3_length-123456_A1B2C3D4E5F60718.zs",
        "2027-01-04_09-00-00.123_score-12300_section-3_length-123456_a1b2c3d4e5f6071.zs",
        "2027-02-30_09-00-00.123_score-12300_section-3_length-123456_a1b2c3d4e5f60718.zs",
        "2027-01-04_24-00-00.000_score-1_section-3_length-1_a1b2c3d4e5f60718.zs",
        "2027-01-04_09-00-00.123_score- 12300_section-3_length-123456_a1b2c3d4e5f60718.zs",
        ".tmp-a1b2c3d4e5f60718.part", ".lock", "game.zs", "", "."}) {
    EXPECT_FALSE(GameStore::summary_of(name)) << name;
  }
}

TEST_F(Folder, GamesAreKeptAcrossARestart) {
  const std::vector<GameSummary> played = {
      {kMonday, 300, 1, 61000}, {kMonday + 1000, 1200, 2, 183000}, {kMonday + 2000, 300, 1, 5000}};
  std::vector<std::string> ids;
  {
    GameStore first(games.string());
    EXPECT_FALSE(fs::exists(games));  // nothing made before a game is kept
    for (std::size_t k = 0; k < played.size(); ++k) {
      ids.push_back(keep(first, text_of(static_cast<int>(k)), played[k]));
    }
  }
  // Every folder the store made is the user's alone.
  for (const fs::path& p : {root / "data", root / "data" / "zorbin-remake", games}) {
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::all, fs::perms::owner_all) << p;
  }

  GameStore again(games.string());
  std::string error;
  const auto best = again.list(GameOrder::Best, error);
  ASSERT_EQ(error, "");
  // Best first: of two equal scores the one that ended first.
  ASSERT_EQ(best,
            (std::vector<KeptGame>{{ids[1], played[1]}, {ids[0], played[0]}, {ids[2], played[2]}}));
  const auto newest = again.list(GameOrder::Newest, error);
  ASSERT_EQ(newest,
            (std::vector<KeptGame>{{ids[2], played[2]}, {ids[1], played[1]}, {ids[0], played[0]}}));
  for (std::size_t k = 0; k < ids.size(); ++k) {
    EXPECT_EQ(contents(again.path(ids[k])), text_of(static_cast<int>(k)));
  }
  EXPECT_EQ(again.best(error), (KeptGame{ids[1], played[1]}));

  // Removed by one program, gone for the next; removed twice is still gone.
  ASSERT_TRUE(again.remove(ids[1], error)) << error;
  EXPECT_TRUE(again.remove(ids[1], error)) << error;
  EXPECT_FALSE(again.remove("../elsewhere.zs", error));
  EXPECT_NE(error.find("is not a game kept"), std::string::npos) << error;
  EXPECT_EQ(GameStore(games.string()).best(error), (KeptGame{ids[0], played[0]}));

  // Saved as a file of the user's: the same recording, an old file there
  // replaced whole and a symbolic link replaced, not followed.
  const fs::path mine = root / "mine.zs";
  std::ofstream(mine) << "an older file\n";
  const fs::path target = root / "target.zs";
  std::ofstream(target) << "not to be written\n";
  fs::create_symlink(target, root / "link.zs");
  ASSERT_TRUE(again.save_as(ids[2], mine.string(), error)) << error;
  ASSERT_TRUE(again.save_as(ids[2], (root / "link.zs").string(), error)) << error;
  EXPECT_EQ(contents(mine), text_of(2));
  EXPECT_EQ(contents(root / "link.zs"), text_of(2));
  EXPECT_FALSE(fs::is_symlink(root / "link.zs"));
  EXPECT_EQ(contents(target), "not to be written\n");
  EXPECT_FALSE(again.save_as(ids[2], (root / "no" / "such.zs").string(), error));
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

TEST_F(Folder, ThePruningKeepsTheNewestFiftyAndTheBestTwenty) {
  // Game k ends at minute k. Scores in runs that go up and down, with ties,
  // so the best are spread over old and new games.
  const auto score_of = [](int k) { return ((k * 37) % 23) * 100; };
  GameStore store(games.string());
  std::set<std::string> all;
  std::map<std::string, int> number;
  for (int k = 0; k < 90; ++k) {
    const std::string id =
        keep(store, text_of(k), {kMonday + 60000LL * k, score_of(k), 1 + k % 4, 1000});
    number[id] = k;

    // What must stay, worked out plainly: the 50 last, and the 20 first by
    // score, an earlier game before a later one of the same score.
    std::vector<int> by_score(static_cast<std::size_t>(k + 1));
    for (int n = 0; n <= k; ++n) by_score[static_cast<std::size_t>(n)] = n;
    std::stable_sort(by_score.begin(), by_score.end(),
                     [&](int a, int b) { return score_of(a) > score_of(b); });
    std::set<int> expected;
    for (int n = std::max(0, k - 49); n <= k; ++n) expected.insert(n);
    for (std::size_t n = 0; n < 20 && n < by_score.size(); ++n) expected.insert(by_score[n]);

    std::set<int> kept;
    for (const auto& [id_kept, text] : files(store)) {
      kept.insert(number.at(id_kept));
      ASSERT_EQ(text, text_of(number.at(id_kept)));
    }
    ASSERT_EQ(kept, expected) << "after game " << k;
  }
  EXPECT_EQ(files(store).size(), 50 + 9);  // 9 of the best are older than the 50 last
}

TEST_F(Folder, AFullDiskLosesNoGameKeptBeforeAndSaysSo) {
  GameStore store(games.string());
  for (int k = 0; k < 3; ++k) keep(store, text_of(k), {kMonday + k, 100 * k, 1, 10});
  const auto before = files(store);
  const std::vector<std::string> names_before = names();

  // A long game, cut off by the limit part way through its file.
  std::string long_game = "seed 1\n";
  while (long_game.size() < 200000) long_game += "wait 70\nkeydown 39\n";
  with_file_size_limit(65536, [&] {
    std::string error;
    EXPECT_FALSE(store.keep(long_game, {kMonday + 10, 999999, 9, 1}, error));
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    EXPECT_NE(error.find("every game kept before is still there"), std::string::npos) << error;
  });
  // No half file, nothing lost, the list as it was; a game kept next is kept.
  EXPECT_EQ(names(), names_before);
  EXPECT_EQ(files(GameStore(games.string())), before);
  std::string error;
  EXPECT_EQ(store.best(error)->summary.score, 200);
  keep(store, long_game, {kMonday + 20, 999999, 9, 1});
  EXPECT_EQ(store.best(error)->summary.score, 999999);

  // A folder that cannot be made says so too.
  std::ofstream(root / "a file") << "in the way\n";
  GameStore nowhere((root / "a file" / "games").string());
  EXPECT_FALSE(nowhere.keep(long_game, {kMonday, 1, 1, 1}, error));
  EXPECT_NE(error.find("Not a directory"), std::string::npos) << error;
}

TEST_F(Folder, TheNamesAreTheIndexAndNothingElseInTheFolderIsTouched) {
  GameStore store(games.string());
  const std::string first = keep(store, text_of(1), {kMonday, 500, 2, 10});
  // What a user or a crash left: foreign files, a folder, a name that is
  // almost a game's, a temporary file of a keep that died an hour ago and
  // one being written now.
  const std::string almost =
      "2027-01-04_09-00-00.000_score-0500_section-2_length-10_0000000000000001.zs";
  for (const std::string& name :
       {std::string("notes.txt"), almost, std::string(".tmp-00000000000000aa.part"),
        std::string(".tmp-00000000000000bb.part")}) {
    std::ofstream(games / name) << name;
  }
  fs::create_directory(games / "saved");
  const auto an_hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(games / ".tmp-00000000000000aa.part", an_hour_ago);

  std::string error;
  EXPECT_EQ(store.list(GameOrder::Best, error),
            (std::vector<KeptGame>{{first, {kMonday, 500, 2, 10}}}));
  EXPECT_FALSE(store.remove(almost, error));

  // Sixty more games: the pruning removes only games of its own, and the
  // stale temporary file, under the lock.
  for (int k = 0; k < 60; ++k) keep(store, text_of(k), {kMonday + 1000 + k, 0, 1, 10});
  const std::vector<std::string> left = names();
  for (const char* stays : {"notes.txt", "saved", ".tmp-00000000000000bb.part", ".lock"}) {
    EXPECT_TRUE(std::count(left.begin(), left.end(), stays)) << stays;
  }
  EXPECT_TRUE(std::count(left.begin(), left.end(), almost));
  EXPECT_FALSE(std::count(left.begin(), left.end(), ".tmp-00000000000000aa.part"));
  // The 50 last, and the best 20: 500 and the 19 first of score 0, of which
  // 10 are older than the 50 last.
  EXPECT_EQ(store.list(GameOrder::Newest, error).size(), 50 + 1 + 10);
  EXPECT_EQ(store.best(error)->id, first);
}

TEST_F(Folder, AGameIsKeptWhileAnotherProgramHoldsTheLockAndPrunedLater) {
  GameStore store(games.string(), std::chrono::milliseconds(0));
  // Each game better than the one before, so the best are the newest.
  for (int k = 0; k < 50; ++k) keep(store, text_of(k), {kMonday + k, k, 1, 10});
  const int held = open((games / ".lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const std::string kept = keep(store, text_of(50), {kMonday + 50, 50, 1, 10});
  std::string error;
  EXPECT_EQ(store.list(GameOrder::Newest, error).size(), 51U);  // not pruned without the lock
  EXPECT_EQ(contents(store.path(kept)), text_of(50));
  close(held);
  keep(store, text_of(51), {kMonday + 51, 51, 1, 10});
  EXPECT_EQ(store.list(GameOrder::Newest, error).size(), 50U);
}

TEST_F(Folder, TwoProgramsKeepingGamesInOneFolderLoseNothing) {
  // Two windows, each its own store (its own lock descriptor), keeping
  // games at once; game k of window w ends at minute 2k + w.
  constexpr int kEach = 45;
  const auto summary = [](int w, int k) {
    return GameSummary{kMonday + 60000LL * (2 * k + w), (k * 7 + w * 3) % 11 * 100, 1, 5};
  };
  const auto text = [](int w, int k) { return text_of(1000 * w + k); };
  std::vector<std::vector<std::string>> ids(2);
  std::vector<std::thread> windows;
  windows.reserve(2);
  for (int w = 0; w < 2; ++w) {
    windows.emplace_back([&, w] {
      GameStore store(games.string(), std::chrono::minutes(1));
      for (int k = 0; k < kEach; ++k) {
        std::string error;
        const auto id = store.keep(text(w, k), summary(w, k), error);
        ids[static_cast<std::size_t>(w)].push_back(id.value_or("failed: " + error));
      }
    });
  }
  for (std::thread& t : windows) t.join();

  std::vector<KeptGame> all;
  std::map<std::string, std::string> written;
  for (int w = 0; w < 2; ++w) {
    for (int k = 0; k < kEach; ++k) {
      const std::string& id = ids[static_cast<std::size_t>(w)][static_cast<std::size_t>(k)];
      ASSERT_FALSE(id.starts_with("failed")) << id;
      all.push_back({id, summary(w, k)});
      written[id] = text(w, k);
    }
  }
  const std::vector<std::string> keep = GameStore::to_keep(all);
  std::map<std::string, std::string> expected;
  for (const std::string& id : keep) expected[id] = written[id];
  EXPECT_EQ(files(GameStore(games.string())), expected);
  for (const std::string& name : names()) EXPECT_FALSE(name.starts_with(".tmp-")) << name;
}

TEST(GameFolder, TheUsersDataFolder) {
  struct Case {
    const char* xdg;  // nullptr: unset
    const char* home;
    std::string folder;
  };
  const Case cases[] = {
      {"/data/me", "/home/me", "/data/me/zorbin-remake/games"},
      {nullptr, "/home/me", "/home/me/.local/share/zorbin-remake/games"},
      {"", "/home/me/", "/home/me/.local/share/zorbin-remake/games"},
      {"relative/path", "/home/me", "/home/me/.local/share/zorbin-remake/games"},
  };
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const std::optional<std::string> old_xdg = xdg ? std::optional<std::string>(xdg) : std::nullopt;
  const std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  for (const Case& c : cases) {
    if (c.xdg) {
      setenv("XDG_DATA_HOME", c.xdg, 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
    setenv("HOME", c.home, 1);
    std::string error;
    EXPECT_EQ(GameStore::default_folder(error), c.folder) << error;
  }
  if (old_xdg) {
    setenv("XDG_DATA_HOME", old_xdg->c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
  setenv("HOME", old_home.c_str(), 1);
}

// --- The keeper: the host's games, handed to the store ---

// A program run as the window makes it: a host recording into a keeper
// (and into --record's sink, `also`), each game the keeper hands over kept
// in a store, woken whenever it asks to be.
class Kept : public Folder {
 protected:
  explicit Kept(std::size_t max_bytes = GameKeeper::kMaxRecording) : max_bytes_(max_bytes) {}

  void SetUp() override {
    Folder::SetUp();
    make_host(2);
  }
  // A new program run: a keeper of its own for its host.
  void make_host(std::uint64_t seed) {
    host.reset();
    also.clear();
    keeper.emplace([this](FinishedGame g) { finished.push_back(std::move(g)); }, max_bytes_);
    host.emplace(seed, keeper->sink([this](std::string_view line) {
      if (also_fails_at && also.size() + 1 == *also_fails_at) {
        also.emplace_back("FAILED");
        return false;
      }
      also.emplace_back(line);
      return true;
    }));
    keeper->attach(*host);
  }

  void run_to(std::int64_t ms) {
    while (const auto wake = host->next_wake()) {
      if (*wake > ms) break;
      host->advance_to(*wake);
    }
    host->advance_to(ms);
  }
  void press(int code, std::int64_t at, std::int64_t held_for) {
    run_to(at);
    host->key_down(InputSource::Keyboard, code, at);
    run_to(at + held_for);
    host->key_up(InputSource::Keyboard, code, at + held_for);
  }
  // Start at `at`, then walk right and back: with seed 2 that takes a house.
  void play_a_while(std::int64_t at) {
    run_to(at);
    host->menu(MenuCommand::Start, at);
    press(kKeyRight, at + 100, 8000);
    press(kKeyLeft, at + 8100, 8000);
  }
  // A key now and then until the last life is lost; the time it ended.
  std::int64_t play_to_game_over(std::int64_t from) {
    std::int64_t t = from;
    while (!host->menu_state().start) {
      press(kKeyA, t, 50);
      t += 1000;
      if (t > from + 3600000) ADD_FAILURE() << "no game over in an hour";
      if (t > from + 3600000) break;
    }
    return t;
  }

  // Keeps every game handed over so far; their ids.
  std::vector<std::string> keep_finished() {
    std::vector<std::string> ids;
    for (const FinishedGame& g : finished) {
      EXPECT_FALSE(g.not_kept) << *g.not_kept;
      ids.push_back(keep(store, g.recording, g.summary));
    }
    return ids;
  }

  // The kept file replays with every expect line holding, in-process and
  // through zorbin-sim itself; whether it ended through Exit.
  static bool replays(const std::string& path) {
    std::string error;
    const auto file = ReplayFile::open(path, error);
    EXPECT_TRUE(file) << error;
    if (!file) return false;
    const OpenedRecording opened = open_recording(*file);
    EXPECT_FALSE(opened.refused) << *opened.refused;
    EXPECT_FALSE(opened.note) << *opened.note;
    Sim sim(opened.seed);
    EXPECT_NO_THROW(sim.run(contents(path))) << path;
    const int status = std::system((ZORBIN_SIM_PATH " --no-trace '" + path + "'").c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << path << ": " << status;
    return sim.exited();
  }

  // The recording before its closing lines: up to the wait before them.
  static std::string before_end(const std::string& text) {
    std::string out = text.substr(0, text.find("expect "));
    const auto last = out.rfind('\n', out.size() - 2);
    if (out.compare(last + 1, 5, "wait ") == 0) out.resize(last + 1);
    return out;
  }

  std::size_t max_bytes_;
  std::vector<FinishedGame> finished;
  std::optional<GameKeeper> keeper;
  std::optional<Host> host;
  std::vector<std::string> also;
  std::optional<std::size_t> also_fails_at;
  GameStore store{games.string()};
  Frmzorbin& form() { return host->session().form(); }
};

TEST_F(Kept, EachGameOfARunIsKeptAndReplaysToItsEnd) {
  const auto wall_before = std::chrono::system_clock::now();
  // The first game, paused for ten seconds of the host's clock, stopped.
  play_a_while(1500);
  run_to(20000);
  host->pause(InputSource::Keyboard, 20000);
  host->resume(30000);
  run_to(31000);
  const int first_score = form().score;
  host->menu(MenuCommand::Stop, 31000);
  ASSERT_EQ(finished.size(), 1U);
  EXPECT_GT(first_score, 0);
  EXPECT_EQ(finished[0].summary.score, first_score);
  EXPECT_EQ(finished[0].summary.section, 1);
  EXPECT_EQ(finished[0].summary.length_ms, 31000 - 1500 - 10000);  // the pause is in no game's time

  // The second, played to the end of its last life.
  play_a_while(40000);
  const std::int64_t over = play_to_game_over(56100);
  ASSERT_EQ(finished.size(), 2U);
  EXPECT_EQ(finished[1].summary.score, form().score);
  EXPECT_EQ(finished[1].summary.section, form().section);
  EXPECT_EQ(form().lives, 0);
  EXPECT_GT(finished[1].summary.length_ms, 16000);
  EXPECT_LE(finished[1].summary.length_ms, over - 40000);  // from the form's 30000 on
  for (const FinishedGame& g : finished) {
    EXPECT_GE(g.summary.ended_ms,
              std::chrono::duration_cast<std::chrono::milliseconds>(wall_before.time_since_epoch())
                  .count());
  }

  const std::vector<std::string> ids = keep_finished();
  for (const std::string& id : ids) EXPECT_FALSE(replays(store.path(id))) << id;
  // The second game's file is the run up to its end: the first game too.
  const std::string second = contents(store.path(ids[1]));
  const std::string first = before_end(contents(store.path(ids[0])));
  EXPECT_TRUE(first.ends_with("\nmenu stop\n"));
  EXPECT_TRUE(second.starts_with(first));

  // --record's file got the run's lines as they came, no game's closing
  // lines among them; then the run's own end.
  EXPECT_EQ(std::count_if(also.begin(), also.end(),
                          [](const std::string& l) { return l.starts_with("expect "); }),
            0);
  host->close(over + 5000);
  std::string whole;
  for (const std::string& l : also) whole += l + "\n";
  EXPECT_TRUE(whole.starts_with(before_end(second)));
  EXPECT_TRUE(
      whole.ends_with("\nexpect rnd " + std::to_string(static_cast<int>(form().rnd)) + "\n"));
  EXPECT_EQ(finished.size(), 2U);  // no game was in play at the close
}

TEST_F(Kept, AGameInPlayIsKeptAtExitAndAtTheClose) {
  struct Case {
    const char* what;
    bool exit;     // Exit (else the window closed)
    bool in_play;  // a game in play then
  };
  for (const Case c :
       {Case{"Exit", true, true}, Case{"close", false, true},
        Case{"Exit at the title", true, false}, Case{"close at the title", false, false}}) {
    finished.clear();
    make_host(2);
    play_a_while(500);
    host->menu(MenuCommand::Stop, 17000);
    ASSERT_EQ(finished.size(), 1U) << c.what;
    if (c.in_play) play_a_while(18000);
    const int score = form().score;
    run_to(40000);
    if (c.exit) {
      host->menu(MenuCommand::Exit, 40000);
    } else {
      host->close(40000);
    }
    ASSERT_TRUE(host->ended());
    ASSERT_EQ(finished.size(), c.in_play ? 2U : 1U) << c.what;
    if (!c.in_play) continue;
    EXPECT_EQ(finished[1].summary.score, score) << c.what;
    EXPECT_EQ(finished[1].summary.length_ms, 40000 - 18000) << c.what;
    const std::string id = keep(store, finished[1].recording, finished[1].summary);
    EXPECT_EQ(replays(store.path(id)), c.exit) << c.what;  // the Exit is in its recording
  }
}

TEST_F(Kept, AWatchedGameIsNotKeptAgainButOnePlayedAfterIt) {
  play_a_while(500);
  host->menu(MenuCommand::Stop, 17000);
  const std::string watched = finished.at(0).recording;
  finished.clear();

  // Watched as the window watches a kept game: a host at its seed.
  make_host(2);
  host->play(std::make_unique<ScriptReader>(std::make_unique<TextSource>(watched)), 0);
  run_to(30000);
  ASSERT_EQ(host->replay_state(), ReplayState::Played);
  EXPECT_TRUE(finished.empty());
  play_a_while(30000);
  host->menu(MenuCommand::Stop, 47000);
  ASSERT_EQ(finished.size(), 1U);
  EXPECT_EQ(finished[0].summary.length_ms, 17000);
  const std::vector<std::string> ids = keep_finished();
  EXPECT_FALSE(replays(store.path(ids[0])));
}

TEST_F(Kept, ARecordFileThatFailsStopsGettingLinesAndTheGamesAreStillKept) {
  also_fails_at = 4;
  make_host(2);
  play_a_while(500);
  host->menu(MenuCommand::Stop, 17000);
  // The file got three lines and the failed one; the recorder went on.
  ASSERT_EQ(also.size(), 4U);
  EXPECT_EQ(also.back(), "FAILED");
  ASSERT_EQ(finished.size(), 1U);
  const std::vector<std::string> ids = keep_finished();
  EXPECT_FALSE(replays(store.path(ids[0])));
}

class KeptSmall : public Kept {
 protected:
  KeptSmall() : Kept(100) {}
};

TEST_F(KeptSmall, ARunPastTheLimitKeepsNoMoreGamesAndSaysWhy) {
  play_a_while(500);
  host->menu(MenuCommand::Stop, 17000);
  ASSERT_EQ(finished.size(), 1U);
  EXPECT_TRUE(finished[0].recording.empty());
  ASSERT_TRUE(finished[0].not_kept);
  EXPECT_EQ(*finished[0].not_kept,
            "the program's recording grew past 100 bytes, so no game of this run is kept any "
            "more (--record keeps it all)");
  EXPECT_EQ(finished[0].summary.length_ms, 16500);
  EXPECT_EQ(keeper->held(), 0U);
  // --record's file has all of it.
  std::size_t bytes = 0;
  for (const std::string& l : also) bytes += l.size() + 1;
  EXPECT_GT(bytes, 100U);
  EXPECT_EQ(also.front(), "# zorbin-remake " ZORBIN_VERSION);
  EXPECT_EQ(also.at(1), "seed 2");
  EXPECT_EQ(also.back(), "menu stop");
}

}  // namespace
}  // namespace zorbin
