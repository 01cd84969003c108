// Keeping the table clean and true: moderation with the admin token, and
// every stored recording proved again by this build.
#include <sqlite3.h>

#include <fstream>
#include <pqxx/pqxx>

#include "scores_test.h"

namespace zorbin::scores::testing {
namespace {

class Admin : public ScoresTest {
 protected:
  std::string admin_token() const {
    std::ifstream in(data_ / "admin-token");
    std::string s;
    in >> s;
    return s;
  }
  Answer as_admin(int port, const std::string& method, const std::string& target,
                  const std::string& token) {
    return http(port, method, target, "", {"Authorization: Bearer " + token});
  }
  // Runs SQL on the stored table, behind the server's back.
  void exec_stored(const std::string& sql) {
    if (on_postgresql()) {
      pqxx::connection c(database_);
      pqxx::work w(c);
      w.exec(sql);
      w.commit();
      return;
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((data_ / "scores.sqlite3").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  // Replaces an entry's recording where it is stored, behind the server's back.
  void edit_stored(std::int64_t id, const std::string& body) {
    if (on_postgresql()) {
      pqxx::connection c(database_);
      pqxx::work w(c);
      w.exec_params("UPDATE recordings SET body = convert_to($1, 'UTF8') WHERE entry_id = $2", body,
                    id);
      w.commit();
      return;
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((data_ / "scores.sqlite3").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE recordings SET body = ? WHERE entry_id = ?", -1, &st,
                                 nullptr),
              SQLITE_OK);
    sqlite3_bind_blob(st, 1, body.data(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 2, id);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
};

TEST_F(Admin, WithoutTheTokenEveryAdminCallIsRefused) {
  auto server = start({"--rate", "0"});
  const Answer a = post_as(server->port(), "/api/games?name=Ann", key('a'), short_game(51));
  ASSERT_EQ(a.status, 201);
  const std::string id = std::to_string(*json_int(a.body, "id"));
  for (const std::string& token : {std::string(), key('a'), admin_token() + "x"}) {
    for (const auto& [method, target] : std::vector<std::pair<std::string, std::string>>{
             {"POST", "/api/admin/games/" + id + "/hide?reason=spam"},
             {"POST", "/api/admin/names/bar?name=Ann&reason=spam"},
             {"GET", "/api/admin/log"}}) {
      const Answer r = token.empty() ? http(server->port(), method, target)
                                     : as_admin(server->port(), method, target, token);
      EXPECT_EQ(r.status, 401) << target << " with '" << token << "'";
    }
  }
  EXPECT_EQ(http(server->port(), "GET", "/api/games/" + id).status, 200);
}

TEST_F(Admin, HiddenEntriesLeaveTheTableAndComeBackAndEveryActionIsKept) {
  auto server = start({"--rate", "0"});
  const int port = server->port();
  const std::string token = admin_token();
  const Answer a = post_as(port, "/api/games?name=Ann", key('a'), short_game(52));
  const Answer b = post_as(port, "/api/games?name=Rude", key('r'), short_game(53, 900));
  ASSERT_EQ(a.status, 201);
  ASSERT_EQ(b.status, 201);
  const std::string id = std::to_string(*json_int(a.body, "id"));
  auto listed = [&] {
    return json_objects(http(port, "GET", "/api/scores?table=open").body, "entries").size();
  };
  EXPECT_EQ(listed(), 2U);

  EXPECT_EQ(as_admin(port, "POST", "/api/admin/games/" + id + "/hide", token).status,
            400);  // no reason
  EXPECT_EQ(as_admin(port, "POST", "/api/admin/games/" + id + "/hide?reason=cheated", token).status,
            200);
  EXPECT_EQ(listed(), 1U);
  EXPECT_EQ(http(port, "GET", "/api/games/" + id).status, 404);
  EXPECT_EQ(as_admin(port, "POST", "/api/admin/games/" + id + "/show?reason=appeal%20upheld", token)
                .status,
            200);
  EXPECT_EQ(listed(), 2U);
  EXPECT_EQ(http(port, "GET", "/api/games/" + id).status, 200);

  // A barred name's entries go, and it cannot send any more.
  EXPECT_EQ(as_admin(port, "POST", "/api/admin/names/bar?name=rude&reason=offensive", token).status,
            200);
  EXPECT_EQ(listed(), 1U);
  EXPECT_EQ(post_as(port, "/api/games?name=Rude", key('r'), short_game(54)).status, 403);
  EXPECT_EQ(post_as(port, "/api/seeds?name=Rude", key('r')).status, 403);

  const Answer log = as_admin(port, "GET", "/api/admin/log", token);
  ASSERT_EQ(log.status, 200);
  const auto actions = json_objects(log.body, "actions");
  ASSERT_EQ(actions.size(), 3U);
  EXPECT_EQ(json_text(actions[0], "action"), "bar");
  EXPECT_EQ(json_text(actions[0], "reason"), "offensive");
  EXPECT_EQ(json_text(actions[1], "action"), "show");
  EXPECT_EQ(json_text(actions[1], "reason"), "appeal upheld");
  EXPECT_EQ(json_text(actions[2], "action"), "hide");
  EXPECT_EQ(json_text(actions[2], "target"), "entry " + id);
  EXPECT_TRUE(json_text(actions[2], "at"));

  // The same on the database directly.
  server->stop();
  std::vector<std::string> args = {"admin"};
  for (const std::string& w : where()) args.push_back(w);
  args.insert(args.end(), {"hide", id, "by hand"});
  const Ran r = run_program(args);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> show_log = {"admin"};
  for (const std::string& w : where()) show_log.push_back(w);
  show_log.emplace_back("log");
  const Ran l = run_program(show_log);
  EXPECT_EQ(l.status, 0) << l.err;
  EXPECT_NE(l.out.find("hide entry " + id + ": by hand"), std::string::npos) << l.out;
}

TEST_F(Admin, ReverifyFindsTheOneRecordingEditedInStorage) {
  std::int64_t kept = 0, edited = 0;
  std::string edited_body;
  {
    auto server = start({"--rate", "0"});
    const Answer a = post_as(server->port(), "/api/games?name=Ann", key('a'), short_game(61));
    const std::string rec = short_game(62, 800);
    const Answer b = post_as(server->port(), "/api/games?name=Bob", key('b'), rec);
    ASSERT_EQ(a.status, 201);
    ASSERT_EQ(b.status, 201);
    kept = *json_int(a.body, "id");
    edited = *json_int(b.body, "id");
    edited_body = edit_lines(rec, [](const std::string& l) -> std::optional<std::string> {
      if (l == "keydown 39") return "keydown 37";
      return std::nullopt;
    });
  }
  // An entry proved by an older build is proved again by this one.
  exec_stored("UPDATE entries SET proved_with = '0.9.9' WHERE id = " + std::to_string(kept));
  std::vector<std::string> args = {"reverify"};
  for (const std::string& w : where()) args.push_back(w);
  const Ran clean = run_program(args);
  EXPECT_EQ(clean.status, 0) << clean.out << clean.err;
  EXPECT_NE(clean.out.find("2 entries replayed"), std::string::npos) << clean.out;
  EXPECT_NE(clean.out.find("0 no longer proved, 1 now proved with it"), std::string::npos)
      << clean.out;
  {
    auto server = start();
    const Answer a = http(server->port(), "GET", "/api/games/" + std::to_string(kept));
    EXPECT_EQ(json_text(a.body, "proved_with"),
              json_text(http(server->port(), "GET", "/api/health").body, "version"));
  }

  edit_stored(edited, edited_body);
  const Ran found = run_program(args);
  EXPECT_EQ(found.status, 1) << found.out << found.err;
  EXPECT_NE(found.out.find("entry " + std::to_string(edited) + " (Bob"), std::string::npos)
      << found.out;
  EXPECT_EQ(found.out.find("entry " + std::to_string(kept) + " "), std::string::npos) << found.out;
  EXPECT_NE(found.out.find("1 no longer proved"), std::string::npos) << found.out;
}

}  // namespace
}  // namespace zorbin::scores::testing
