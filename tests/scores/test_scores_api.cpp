// The score server's API as a player meets it: real recordings accepted
// and listed by their replayed score, forged ones refused with their line,
// the live table's rules, names held by keys, the same recording once.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "playfield/key_codes.h"
#include "scores_test.h"

namespace zorbin::scores::testing {
namespace {

// Each test gets its own running server and speaks to it over HTTP, or through the submit program,
// checking status codes and JSON fields. A game is built by short_game or record from a seed,
// posted under a name and key, then looked up again through the score lists and its own address.
// Live adds the step that comes before a live game: asking the server for a seed and recording the
// game on it. Names, keys and games stay in the server for the length of a test, so later requests
// often depend on what earlier ones claimed or stored.
class Api : public ScoresTest {
 protected:
  // Rate 0 turns the limiter off. Otherwise the many POSTs some tests send in a row from one
  // address could be answered 429.
  void SetUp() override { server = start({"--rate", "0"}); }
  int port() const { return server->port(); }
  // Owned by the fixture. As a member of the derived class it is destroyed before the members of
  // ScoresTest, so the server goes before the data folder's path does.
  std::unique_ptr<Server> server;
};

TEST_F(Api, ARealRecordingIsListedWithItsReplayedScoreAndItsFileAsSent) {
  const std::string rec = short_game(11);
  const Answer a = post_as(port(), "/api/games?name=Ann%20Lee", key('a'), rec);
  ASSERT_EQ(a.status, 201) << a.body;
  EXPECT_EQ(json_text(a.body, "name"), "Ann Lee");
  EXPECT_EQ(json_text(a.body, "table"), "open");  // no seed from the server
  EXPECT_EQ(json_int(a.body, "rank"), 1);
  EXPECT_EQ(json_int(a.body, "seed"), 11);
  EXPECT_EQ(json_text(a.body, "ended"), "stop");
  // The listed score is the one the recording's own end block proves.
  const auto expect_score = rec.find("\nexpect score ");
  // Must stop the test here: npos + 14 wraps round to 13, and the number would be read from the
  // middle of the first line.
  ASSERT_NE(expect_score, std::string::npos);
  // 14 is the length of "\nexpect score " with its newline, so the substring begins at the digits,
  // and stoll stops at the end of that line.
  EXPECT_EQ(json_int(a.body, "score"), std::stoll(rec.substr(expect_score + 14)));
  EXPECT_TRUE(rec.starts_with("# zorbin-remake "));
  // "# zorbin-remake " is 16 characters long; the build is whatever follows it on the first line.
  EXPECT_EQ(json_text(a.body, "build"), rec.substr(16, rec.find('\n') - 16));
  EXPECT_GT(*json_int(a.body, "game_ms"), 600);
  const auto id = json_int(a.body, "id");
  ASSERT_TRUE(id);
  EXPECT_EQ(a.headers.at("location"), "/api/games/" + std::to_string(*id));

  const Answer list = http(port(), "GET", "/api/scores?table=open");
  ASSERT_EQ(list.status, 200);
  const auto rows = json_objects(list.body, "entries");
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_EQ(json_int(rows[0], "id"), id);
  EXPECT_EQ(json_int(rows[0], "score"), json_int(a.body, "score"));
  EXPECT_EQ(json_objects(http(port(), "GET", "/api/scores?table=live").body, "entries").size(), 0U);

  const Answer one = http(port(), "GET", "/api/games/" + std::to_string(*id));
  EXPECT_EQ(one.status, 200);
  EXPECT_EQ(json_int(one.body, "score"), json_int(a.body, "score"));
  const Answer file = http(port(), "GET", "/api/games/" + std::to_string(*id) + "/recording");
  EXPECT_EQ(file.status, 200);
  EXPECT_EQ(file.body, rec);
  EXPECT_EQ(http(port(), "GET", "/api/games/999").status, 404);
}

// A recording edited by hand is refused with the verifier's reason.
TEST_F(Api, ForgedRecordingsAreRefusedWithTheirLine) {
  const std::string rec = short_game(12);
  struct Case {
    const char* what;
    // Called with each line of the recording: a string takes the line's place, nullopt leaves it
    // as it is.
    std::function<std::optional<std::string>(const std::string&)> edit;
    // The "status" field inside the JSON answer, not the HTTP status, which is 422 for every case.
    // Here 3 goes with a replay that misses an expected value, 4 with text that is not a complete,
    // proper recording.
    int status;
    const char* message;
  };
  // Shared by reference with the wait case, so that only the first wait line changes. It is never
  // set back, so that edit works for one pass only.
  bool first_wait = true;
  const std::vector<Case> cases = {
      {"a set line",
       [](const std::string& l) -> std::optional<std::string> {
         if (l == "menu start") return l + "\nset score 99990";
         return std::nullopt;
       },
       4, "'set' is not part of a recording"},
      {"an edited expect",
       [](const std::string& l) -> std::optional<std::string> {
         if (l.starts_with("expect score ")) return "expect score 99990";
         return std::nullopt;
       },
       3, "expected score 99990"},
      {"an edited key",
       [&](const std::string& l) -> std::optional<std::string> {
         // This case and the next change the play and leave the expect lines alone, so the replay
         // ends in something those lines no longer match.
         if (l == "keydown 39") return "keydown 37";
         return std::nullopt;
       },
       3, "expected"},
      {"an edited wait",
       [&](const std::string& l) -> std::optional<std::string> {
         if (l.starts_with("wait ") && first_wait) {
           first_wait = false;
           return "wait 5000";
         }
         return std::nullopt;
       },
       3, "expected"},
      {"no end block",
       [&](const std::string& l) -> std::optional<std::string> {
         if (l.starts_with("expect ")) return "\x01";
         return std::nullopt;
       },
       4, "incomplete recording"},
  };
  for (const Case& c : cases) {
    const std::string forged = edit_lines(rec, c.edit);
    // An edit that matched no line would send the real recording, which the server would rightly
    // accept; this stops such a case from testing nothing.
    ASSERT_NE(forged, rec) << c.what;
    const Answer a = post_as(port(), "/api/games?name=Mallory", key('m'), forged);
    EXPECT_EQ(a.status, 422) << c.what << ": " << a.body;
    EXPECT_EQ(json_int(a.body, "status"), c.status) << c.what << ": " << a.body;
    const auto message = json_text(a.body, "error");
    ASSERT_TRUE(message) << c.what;
    EXPECT_NE(message->find(c.message), std::string::npos) << c.what << ": " << *message;
    // Asks for a line number in every case but the last. The 'set' case has status 4 but its
    // message starts with a quote, so it is checked; "incomplete recording" is about what is
    // absent, and no line is asked of it.
    if (c.status != 4 || c.message[0] == '\'') {
      EXPECT_TRUE(message->starts_with("line ")) << c.what << ": " << *message;
    }
  }
  EXPECT_EQ(json_objects(http(port(), "GET", "/api/scores?table=open").body, "entries").size(), 0U);
}

// An entry is found by its recording, not by its sender: the first POST gives 201, a repeat gives
// 200 with the first entry's id. Bob's copy therefore answers with Ann's name and adds no row.
TEST_F(Api, TheSameRecordingTwiceIsOneEntryWhoeverSendsIt) {
  const std::string rec = short_game(13);
  const Answer first = post_as(port(), "/api/games?name=Ann", key('a'), rec);
  ASSERT_EQ(first.status, 201) << first.body;
  const Answer again = post_as(port(), "/api/games?name=Ann", key('a'), rec);
  EXPECT_EQ(again.status, 200) << again.body;
  EXPECT_EQ(json_int(again.body, "id"), json_int(first.body, "id"));
  const Answer other = post_as(port(), "/api/games?name=Bob", key('b'), rec);
  EXPECT_EQ(other.status, 200) << other.body;
  EXPECT_EQ(json_text(other.body, "name"), "Ann");
  EXPECT_EQ(json_objects(http(port(), "GET", "/api/scores?table=open").body, "entries").size(), 1U);
}

TEST_F(Api, ANameBelongsToTheFirstKeyThatUsedIt) {
  // Asking for a seed is enough to bind the name to the key; no game has to be stored first.
  EXPECT_EQ(post_as(port(), "/api/seeds?name=Ann", key('a')).status, 201);
  // Another key, in any case of the letters, is refused before any work.
  for (const char* name : {"Ann", "ann", "ANN"}) {
    const Answer a =
        post_as(port(), std::string("/api/games?name=") + name, key('b'), short_game(3));
    EXPECT_EQ(a.status, 403) << name << ": " << a.body;
    EXPECT_EQ(post_as(port(), std::string("/api/seeds?name=") + name, key('b')).status, 403);
  }
  // The owner may write the name in other letter cases. This is the game refused for the other key
  // above, so 201 rather than 200 also shows that a refusal stores nothing.
  EXPECT_EQ(post_as(port(), "/api/games?name=ANN", key('a'), short_game(3)).status, 201);
  // No key, or a name that cannot be one.
  EXPECT_EQ(http(port(), "POST", "/api/games?name=Cy", short_game(4)).status, 401);
  // A missing key is 401, but a key that is present and malformed is 400: "short" has 5 characters
  // and a key needs at least 16.
  EXPECT_EQ(post_as(port(), "/api/games?name=Cy", "short", short_game(4)).status, 400);
  // In order: empty, a leading space, a newline, a zero-width space in UTF-8, a NUL byte, "<b>",
  // and 25 letters where 24 is the most.
  for (const char* bad :
       {"", "%20Ann", "Ann%0a", "A%E2%80%8Bnn", "a%00b", "%3Cb%3E", "abcdefghijklmnopqrstuvwxy"}) {
    const Answer a =
        post_as(port(), std::string("/api/games?name=") + bad, key('c'), short_game(4));
    EXPECT_EQ(a.status, 400) << bad << ": " << a.body;
  }
}

// Tests of the live table, which takes a game only if it was recorded on a seed the server issued
// to the same name. Each test breaks one of its rules and checks the reason given.
class Live : public Api {
 protected:
  // A seed issued to `name` now.
  std::uint64_t seed_for(const std::string& name, char k) {
    // The name goes into the URL unescaped, so pass only plain letters. The first call for a name
    // also binds it to key(k), and later posts must use the same letter.
    const Answer a = post_as(port(), "/api/seeds?name=" + name, key(k));
    // EXPECT, not ASSERT: gtest's ASSERT macros return without a value and do not compile in a
    // function that returns one. On failure the caller gets 0 and the test is already marked
    // failed.
    EXPECT_EQ(a.status, 201) << a.body;
    const auto seed = json_int(a.body, "seed");
    EXPECT_TRUE(seed);
    return seed ? static_cast<std::uint64_t>(*seed) : 0;
  }
};

TEST_F(Live, AGameOnAnIssuedSeedIsLiveOnceAndOnlyForItsName) {
  const std::uint64_t seed = seed_for("Ann", 'a');
  // The earlier seed stays good after a newer one is issued: the game below is played on the
  // first.
  EXPECT_NE(seed_for("Ann", 'a'), seed);  // each seed is new
  const Answer a = post_as(port(), "/api/games?name=Ann&table=live", key('a'), short_game(seed));
  ASSERT_EQ(a.status, 201) << a.body;
  EXPECT_EQ(json_text(a.body, "table"), "live");
  const auto rows = json_objects(http(port(), "GET", "/api/scores?table=live").body, "entries");
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_EQ(json_int(rows[0], "id"), json_int(a.body, "id"));

  // The same seed again, another game: not live; without asking, open.
  const Answer twice =
      post_as(port(), "/api/games?name=Ann&table=live", key('a'), short_game(seed, 900));
  // The length of 900 makes this a different recording on the same seed. The identical one would
  // be a repeat of the stored entry and would not reach the rule on used seeds.
  EXPECT_EQ(twice.status, 422) << twice.body;
  EXPECT_NE(twice.body.find("used already"), std::string::npos) << twice.body;
  // The live refusal kept nothing, so the same recording is new here and gets 201. Without
  // table=live a broken live rule only moves the game to the open table, with the reason in
  // not_live.
  const Answer open = post_as(port(), "/api/games?name=Ann", key('a'), short_game(seed, 900));
  EXPECT_EQ(open.status, 201) << open.body;
  EXPECT_EQ(json_text(open.body, "table"), "open");
  EXPECT_NE(json_text(open.body, "not_live")->find("used already"), std::string::npos);

  // A seed issued to another name is not this name's.
  const std::uint64_t bobs = seed_for("Bob", 'b');
  const Answer stolen =
      post_as(port(), "/api/games?name=Ann&table=live", key('a'), short_game(bobs));
  EXPECT_EQ(stolen.status, 422) << stolen.body;
  EXPECT_NE(stolen.body.find("not issued to this name"), std::string::npos) << stolen.body;
}

TEST_F(Live, ASeedTheServerNeverIssuedIsNotLive) {
  const Answer a = post_as(port(), "/api/games?name=Ann&table=live", key('a'), short_game(424242));
  EXPECT_EQ(a.status, 422) << a.body;
  EXPECT_NE(a.body.find("seed 424242 was not issued"), std::string::npos) << a.body;
  EXPECT_EQ(json_objects(http(port(), "GET", "/api/scores?table=live").body, "entries").size(), 0U);
}

TEST_F(Live, AGameLongerThanTheWallTimeSinceItsSeedIsNotLive) {
  const std::uint64_t seed = seed_for("Ann", 'a');
  // 70 s of game clock, sent a moment after the seed was issued.
  const Answer a =
      post_as(port(), "/api/games?name=Ann&table=live", key('a'), short_game(seed, 70000));
  // With the default minute of slack, a seed issued a moment ago allows a little over 60 s of
  // game, and 70 s is more. The test relies on the POST arriving within 10 s of the seed.
  EXPECT_EQ(a.status, 422) << a.body;
  EXPECT_NE(a.body.find("longer than the wall time"), std::string::npos) << a.body;
}

TEST_F(Live, ALiveRecordingHoldsOneGame) {
  const std::uint64_t seed = seed_for("Ann", 'a');
  // Two start and stop pairs, 100 to 300 and 400 to 600, make two games in one recording. The seed
  // is fresh and the play short, so the number of games is the only rule broken.
  const std::string two = record(
      seed, {{100, Step::Start}, {300, Step::Stop}, {400, Step::Start}, {600, Step::Stop}}, 800);
  const Answer a = post_as(port(), "/api/games?name=Ann&table=live", key('a'), two);
  EXPECT_EQ(a.status, 422) << a.body;
  EXPECT_NE(a.body.find("holds one game; this one holds 2"), std::string::npos) << a.body;
  const Answer open = post_as(port(), "/api/games?name=Ann", key('a'), two);
  EXPECT_EQ(open.status, 201) << open.body;
  EXPECT_EQ(json_int(open.body, "games"), 2);
}

TEST_F(Api, TheTableIsPagedBestFirst) {
  // Five games of different lengths; the scores and lengths decide the order.
  std::vector<std::int64_t> ids;
  // Lengths run 300, 500, 700, 900, 1100 on seeds 20 to 24. Each name P0 to P4 has its own key,
  // since a name is tied to one.
  for (int k = 0; k < 5; ++k) {
    const Answer a = post_as(port(), "/api/games?name=P" + std::to_string(k), key(char('a' + k)),
                             short_game(20 + static_cast<std::uint64_t>(k), 300 + 200 * k));
    ASSERT_EQ(a.status, 201) << a.body;
  }
  std::vector<std::string> all;
  std::string target = "/api/scores?table=open&limit=2";
  // Five entries at two a page take three requests. The bound of five ends the loop even if the
  // server keeps giving a next cursor, and the size check below then fails.
  for (int pages = 0; pages < 5; ++pages) {
    const Answer page = http(port(), "GET", target);
    ASSERT_EQ(page.status, 200) << page.body;
    for (const std::string& row : json_objects(page.body, "entries")) all.push_back(row);
    const auto next = json_text(page.body, "next");
    if (!next) break;
    target = "/api/scores?table=open&limit=2&after=" + *next;
  }
  ASSERT_EQ(all.size(), 5U);
  std::set<std::int64_t> scores;
  for (const std::string& row : all) scores.insert(*json_int(row, "score"));
  EXPECT_GE(scores.size(), 2U);  // these games differ in score, not only in length
  for (std::size_t k = 0; k < all.size(); ++k) {
    EXPECT_EQ(json_int(all[k], "rank"), static_cast<std::int64_t>(k) + 1);
    if (k == 0) continue;
    const auto s0 = *json_int(all[k - 1], "score"), s1 = *json_int(all[k], "score");
    EXPECT_GE(s0, s1);
    // Equal scores are ordered by game time, the shorter game first, and they still get separate
    // ranks.
    if (s0 == s1) {
      EXPECT_LE(*json_int(all[k - 1], "game_ms"), *json_int(all[k], "game_ms"));
    }
  }
  // Past the places counted (here 3) an entry has no rank, in the
  // listing and in its own answer.
  auto counted = start({"--rate", "0", "--ranked", "3"});
  // The second server reads the same table while the first is running, and takes a cursor the
  // first one gave. After two entries the page holds places 3 and 4: with three places ranked, the
  // first has rank 3 and the next null.
  const Answer page =
      http(counted->port(), "GET",
           "/api/scores?table=open&limit=2&after=" +
               *json_text(http(port(), "GET", "/api/scores?table=open&limit=2").body, "next"));
  const auto rows = json_objects(page.body, "entries");
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(json_int(rows[0], "rank"), 3);
  EXPECT_NE(rows[1].find("\"rank\":null"), std::string::npos) << rows[1];
  const Answer last =
      http(counted->port(), "GET", "/api/games/" + std::to_string(*json_int(all.back(), "id")));
  EXPECT_NE(last.body.find("\"rank\":null"), std::string::npos) << last.body;
  EXPECT_EQ(http(port(), "GET", "/api/scores?table=open&after=x").status, 400);
  // A limit that is too large is refused, not cut down to the largest allowed.
  EXPECT_EQ(http(port(), "GET", "/api/scores?table=open&limit=1000").status, 400);
  EXPECT_EQ(http(port(), "GET", "/api/scores?table=best").status, 400);
}

}  // namespace
}  // namespace zorbin::scores::testing

namespace zorbin::scores::testing {
namespace {

// zorbin-scores submit, as a player sends a recording made in the window.
TEST_F(Api, SubmitSendsAFileWithTheNamesOwnKey) {
  const std::filesystem::path config = data_ / "config";
  const std::filesystem::path file = data_ / "game.zs";
  // The temporary stream is closed at the end of this statement, so the whole recording is on disk
  // before the program reads it.
  std::ofstream(file) << short_game(71);
  const std::string url = "http://127.0.0.1:" + std::to_string(port()) + "/";
  // Points the program's key file into the test's own folder, away from the keys of whoever runs
  // the tests.
  const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + config.string()};
  const Ran first = run_program({"submit", file.string(), "--name", "Ann", "--server", url}, env);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(json_text(first.out, "name"), "Ann");
  // The key is kept for the owner only, and used again for the name.
  struct stat st {};
  ASSERT_EQ(stat((config / "zorbin-scores/keys").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600U);
  std::ofstream(file) << short_game(72);
  // Lower-case "ann" must find the key saved for "Ann"; a newly made key would be refused with
  // 403.
  const Ran second = run_program({"submit", file.string(), "--name", "ann", "--server", url}, env);
  EXPECT_EQ(second.status, 0) << second.err;
  // Another user's key for the same name is refused, and says why.
  const std::vector<std::string> other = {"XDG_CONFIG_HOME=" + (data_ / "other").string()};
  // An empty config folder means a different key. The file still holds game 72, already stored,
  // yet the answer is 403 and not the repeat's 200: the name is checked first.
  const Ran refused =
      run_program({"submit", file.string(), "--name", "Ann", "--server", url}, other);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("403"), std::string::npos) << refused.err;
  EXPECT_EQ(json_objects(http(port(), "GET", "/api/scores?table=open").body, "entries").size(), 2U);
}

}  // namespace
}  // namespace zorbin::scores::testing
