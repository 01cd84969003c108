// The table's schema as the databases hold it: what the server makes today
// is what the first builds made, on SQLite and on PostgreSQL alike, and a
// database those builds made is served on as it is.
#include <sqlite3.h>
#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <pqxx/pqxx>
#include <sstream>

#include "scores_test.h"

namespace zorbin::scores::testing {
namespace {

std::string file_text(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// Each run of white space one space.
std::string one_line(const std::string& sql) {
  std::string out;
  for (const char c : sql) {
    if (std::isspace(static_cast<unsigned char>(c)) == 0) {
      out += c;
    } else if (out.empty() || out.back() != ' ') {
      out += ' ';
    }
  }
  return out;
}

class Schema : public ScoresTest {
 protected:
  // Everything the database holds of its schema, a line each: on SQLite
  // each table's and index's definition as SQLite keeps it and the
  // user_version; on PostgreSQL each column with its type, nullability,
  // default and identity, each constraint, each index and the migrations
  // applied.
  static std::vector<std::string> describe_sqlite(const std::filesystem::path& file) {
    std::vector<std::string> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      sqlite3_close(db);
      ADD_FAILURE() << "cannot open " << file;
      return out;
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT type || ' ' || name || ' on ' || tbl_name || ': ' || sql "
                       "FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name",
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
      out.push_back(one_line(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
    }
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr);
    if (sqlite3_step(st) == SQLITE_ROW) {
      out.push_back("user_version " + std::to_string(sqlite3_column_int64(st, 0)));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
  }

  static std::vector<std::string> describe_postgresql(const std::string& url) {
    std::vector<std::string> out;
    pqxx::connection c(url);
    pqxx::nontransaction w(c);
    const auto rows = [&](const std::string& what, const std::string& sql) {
      for (const pqxx::row& r : w.exec(sql)) {
        std::string line = what;
        for (const pqxx::field& f : r)
          line += " | " + std::string(f.is_null() ? "NULL" : f.c_str());
        out.push_back(line);
      }
    };
    rows("column",
         "SELECT table_name, column_name, data_type, is_nullable, column_default, is_identity, "
         "identity_generation FROM information_schema.columns WHERE table_schema = 'public' "
         "ORDER BY table_name, ordinal_position");
    rows("constraint",
         "SELECT conrelid::regclass::text, conname, pg_get_constraintdef(oid) FROM pg_constraint "
         "WHERE connamespace = 'public'::regnamespace ORDER BY 1, 2");
    rows("index",
         "SELECT tablename, indexname, indexdef FROM pg_indexes WHERE schemaname = 'public' "
         "ORDER BY 1, 2");
    rows("migration", "SELECT version FROM migrations ORDER BY version");
    return out;
  }

  std::vector<std::string> describe(const std::filesystem::path& data,
                                    const std::string& database) const {
    return on_postgresql() ? describe_postgresql(database)
                           : describe_sqlite(data / "scores.sqlite3");
  }
};

TEST_F(Schema, TheFirstBuildsDatabaseIsWhatTheServerMakesAndIsServedOn) {
  // The server's own, made at its first start.
  start()->stop();
  const std::vector<std::string> made = describe(data_, database_);
  ASSERT_GT(made.size(), 7U);

  // A database made by the first schema's text as the first builds ran it
  // (the migration, then its number), in a data folder of its own.
  const std::filesystem::path shipped_data = data_ / "shipped";
  std::filesystem::create_directory(shipped_data);
  chmod(shipped_data.c_str(), 0700);
  std::string shipped_database;
  if (on_postgresql()) {
    const std::string name = database_.substr(database_.rfind('/') + 1) + "_shipped";
    {
      pqxx::connection c("");
      pqxx::nontransaction(c).exec("CREATE DATABASE " + name);
    }
    shipped_database = "postgresql:///" + name;
    pqxx::connection c(shipped_database);
    pqxx::work w(c);
    w.exec(
        "CREATE TABLE IF NOT EXISTS migrations (version INTEGER PRIMARY KEY, "
        "applied_at TIMESTAMPTZ NOT NULL DEFAULT now())");
    w.exec(file_text(ZORBIN_SHIPPED_SCHEMAS "/schema-1.postgresql.sql"));
    w.exec("INSERT INTO migrations (version) VALUES (1)");
    w.commit();
  } else {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((shipped_data / "scores.sqlite3").c_str(), &db), SQLITE_OK);
    const std::string sql = "BEGIN;" + file_text(ZORBIN_SHIPPED_SCHEMAS "/schema-1.sqlite.sql") +
                            "PRAGMA user_version = 1; COMMIT;";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  EXPECT_EQ(describe(shipped_data, shipped_database), made);

  // The server takes it as it is: a game is kept and listed, and the schema
  // is left as it was.
  {
    Server server(shipped_data, shipped_database, {"--rate", "0"});
    const Answer a = post_as(server.port(), "/api/games?name=Ann", key('a'), short_game(61));
    ASSERT_EQ(a.status, 201) << a.body;
    const Answer list = http(server.port(), "GET", "/api/scores?table=open");
    const auto rows = json_objects(list.body, "entries");
    ASSERT_EQ(rows.size(), 1U) << list.body;
    EXPECT_EQ(json_text(rows[0], "name"), "Ann");
    EXPECT_EQ(json_int(rows[0], "id"), json_int(a.body, "id"));
  }
  EXPECT_EQ(describe(shipped_data, shipped_database), made);
}

}  // namespace
}  // namespace zorbin::scores::testing
