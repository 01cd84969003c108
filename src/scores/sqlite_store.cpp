// The table in one SQLite file: WAL, synchronous=FULL (a commit is on the
// disk before it returns), one writing connection and a pool of reading
// ones, the schema of schema.h in SQLite's types, migrations numbered by
// the file's user_version.
#include <sqlite3.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "scores/schema.h"
#include "scores/store.h"

namespace zorbin::scores {

namespace {

// One SQLite connection and its prepared statements. It is opened with NOMUTEX, so SQLite does no
// locking for it and one thread at a time may use it: the writer is used under write_mutex_, a
// reader by the one holding its Lease.
class Db {
 public:
  explicit Db(const std::string& file) {
    const int rc =
        sqlite3_open_v2(file.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      // A failed open can still leave a handle, which holds the message and has to be closed. The
      // text is copied before the close; without a handle the code alone gives the reason.
      const std::string why = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
      sqlite3_close(db_);
      throw std::runtime_error(file + ": " + why);
    }
    // Waits up to 10 seconds for a lock held by another connection before a statement fails as
    // busy.
    sqlite3_busy_timeout(db_, 10000);
    // Both settings belong to the connection, not to the file, so each one opened, pooled readers
    // included, has to set them.
    exec("PRAGMA foreign_keys = ON");
    exec("PRAGMA synchronous = FULL");
  }
  ~Db() {
    // Statements go first: sqlite3_close refuses to close a connection that still has some.
    for (auto& [sql, st] : cache_) sqlite3_finalize(st);
    sqlite3_close(db_);
  }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  void exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      const std::string why = err != nullptr ? err : "unknown error";
      sqlite3_free(err);
      throw std::runtime_error("SQLite: " + why);
    }
  }
  sqlite3* raw() { return db_; }

  // A prepared statement, kept for the next use.
  sqlite3_stmt* prepare(const char* sql) {
    // Compares the pointers, not the texts. Callers must pass a literal or the c_str() of a static
    // string, whose address stays valid and keeps its text; the buffer of a temporary string could
    // be reused for other SQL and find the wrong statement.
    for (auto& [s, st] : cache_) {
      if (s == sql) {
        // A statement must be reset before it takes new values, and a reset alone keeps the old
        // ones, hence the clearing.
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        return st;
      }
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) {
      throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db_));
    }
    cache_.emplace_back(sql, st);
    return st;
  }

 private:
  sqlite3* db_ = nullptr;
  std::vector<std::pair<const char*, sqlite3_stmt*>> cache_;
};

// One statement's use: bind, step, read; reset when done.
class Query {
 public:
  // The same SQL on the same connection shares one statement, so two such queries must not be
  // alive at once: the second would reset the first.
  Query(Db& db, const char* sql) : db_(db), st_(db.prepare(sql)) {}
  // A SELECT left before its last row would otherwise stay open and keep its read transaction, and
  // so an old view of the data, on the connection.
  ~Query() { sqlite3_reset(st_); }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  // Parameters are numbered from 1 and each bind takes the next, so the calls must follow the
  // order of the question marks.
  Query& bind(std::int64_t v) {
    check(sqlite3_bind_int64(st_, ++n_, v));
    return *this;
  }
  Query& bind(const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the text, since the statement stays in the cache longer
    // than the caller's string lives.
    check(sqlite3_bind_text(st_, ++n_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    return *this;
  }
  Query& bind(const std::optional<std::string>& v) {
    if (!v) {
      check(sqlite3_bind_null(st_, ++n_));
      return *this;
    }
    return bind(*v);
  }
  Query& blob(const std::string& v) {
    check(sqlite3_bind_blob64(st_, ++n_, v.data(), v.size(), SQLITE_TRANSIENT));
    return *this;
  }
  // The next row, or false at the end.
  bool step() {
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db_.raw()));
  }
  void run() { step(); }
  std::int64_t i(int col) const { return sqlite3_column_int64(st_, col); }
  bool null(int col) const { return sqlite3_column_type(st_, col) == SQLITE_NULL; }
  // Reads text and blobs alike by their length, so zero bytes inside a recording survive. NULL
  // comes out as an empty string; where the difference matters, ask null() first.
  std::string s(int col) const {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(st_, col));
    return p == nullptr ? std::string()
                        : std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st_, col)));
  }
  // The rows touched by the connection's last finished INSERT, UPDATE or DELETE, so read it before
  // another one runs. An insert skipped by ON CONFLICT DO NOTHING counts 0.
  int changes() const { return sqlite3_changes(db_.raw()); }

  // Reads by position: the SELECT must start with kEntryColumns, whose 18 columns (0 to 17) have
  // to keep this order. A change to that list has to be made here too, and in each_recording,
  // which reads column 18.
  Entry entry() const {
    Entry e;
    e.id = i(0);
    e.hash = s(1);
    e.name = s(2);
    e.name_key = s(3);
    e.score = i(4);
    e.section = i(5);
    e.game_ms = i(6);
    e.recording_ms = i(7);
    e.game = i(8);
    e.games = i(9);
    e.ended = s(10);
    if (!null(11)) e.build = s(11);
    e.seed = s(12);
    e.table = s(13);
    e.submitted_ms = i(14);
    e.proved_with = s(15);
    e.hidden = i(16) != 0;
    e.hidden_reason = s(17);
    return e;
  }

 private:
  void check(int rc) {
    if (rc != SQLITE_OK) throw std::runtime_error(std::string("SQLite: ") + sqlite3_errstr(rc));
  }
  Db& db_;
  sqlite3_stmt* st_;
  int n_ = 0;
};

// BEGIN IMMEDIATE ... COMMIT, rolled back when left by an exception.
class Transaction {
 public:
  // IMMEDIATE takes the write lock at the start, so what is read inside cannot be changed by
  // another connection before the write that depends on it.
  explicit Transaction(Db& db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }
  ~Transaction() {
    // An early return without commit() is undone as well; insert_entry and set_hidden rely on
    // that.
    if (!done_) {
      try {
        db_.exec("ROLLBACK");
      } catch (...) {  // NOLINT(bugprone-empty-catch): the error that left is the one to tell
      }
    }
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit() {
    db_.exec("COMMIT");
    // Set only after COMMIT has succeeded: when it throws, the destructor still rolls back.
    done_ = true;
  }

 private:
  Db& db_;
  bool done_ = false;
};

std::string with_columns(const char* head, const char* tail) {
  return std::string(head) + std::string(kEntryColumns) + tail;
}

// Writing methods take write_mutex_ and share writer_; reading ones lease a connection of their
// own from reader(). In WAL mode readers go on while a write is under way.
class SqliteStore final : public Store {
 public:
  explicit SqliteStore(std::string file) : file_(std::move(file)), writer_(file_) {
    // WAL mode is stored in the file, so the readers opened later find it set. Both steps run in
    // the constructor, before another thread can have the store.
    writer_.exec("PRAGMA journal_mode = WAL");
    migrate();
  }

  NameClaim claim_name(const std::string& key, const std::string& name, const std::string& key_hash,
                       std::int64_t now_ms) override {
    std::lock_guard lock(write_mutex_);
    // Creates the row or leaves the earlier one alone; the SELECT then tells whose it is. A first
    // key with hash A finds A (Ours), and a later key with hash B still finds A (Taken).
    Query(writer_,
          "INSERT INTO names (name_key, name, key_hash, created_ms) VALUES (?, ?, ?, ?) "
          "ON CONFLICT (name_key) DO NOTHING")
        .bind(key)
        .bind(name)
        .bind(key_hash)
        .bind(now_ms)
        .run();
    Query q(writer_, "SELECT key_hash, barred FROM names WHERE name_key = ?");
    q.bind(key);
    if (!q.step()) throw std::runtime_error("SQLite: a name vanished");
    // Tested before the hash, as a barred name may have an owner, or an empty key_hash from
    // bar_name.
    if (q.i(1) != 0) return NameClaim::Barred;
    return q.s(0) == key_hash ? NameClaim::Ours : NameClaim::Taken;
  }

  bool add_seed(std::uint64_t seed, const std::string& name_key, std::int64_t issued_ms) override {
    std::lock_guard lock(write_mutex_);
    Query q(writer_,
            "INSERT INTO seeds (seed, name_key, issued_ms) VALUES (?, ?, ?) "
            "ON CONFLICT (seed) DO NOTHING");
    // SQLite's integers are signed, so seeds from 2^63 up are stored as negative numbers: 2^64 - 1
    // becomes -1. find_seed and insert_entry must use the same cast to match them.
    q.bind(static_cast<std::int64_t>(seed)).bind(name_key).bind(issued_ms).run();
    return q.changes() == 1;
  }

  std::optional<IssuedSeed> find_seed(std::uint64_t seed, const std::string& name_key) override {
    // Declared before the query on purpose: locals go in reverse order, so the statement is reset
    // before the connection returns to the pool, where another thread may take it.
    auto db = reader();
    Query q(*db,
            "SELECT issued_ms, used_by IS NOT NULL FROM seeds WHERE seed = ? AND name_key = ?");
    q.bind(static_cast<std::int64_t>(seed)).bind(name_key);
    if (!q.step()) return std::nullopt;
    return IssuedSeed{seed, q.i(0), q.i(1) != 0};
  }

  std::optional<Entry> entry_by_hash(const std::string& hash) override {
    auto db = reader();
    static const std::string sql = with_columns("SELECT ", " FROM entries WHERE hash = ?");
    Query q(*db, sql.c_str());
    q.bind(hash);
    if (!q.step()) return std::nullopt;
    return q.entry();
  }

  Insert insert_entry(const Entry& e, const std::string& recording,
                      std::optional<std::uint64_t> live_seed) override {
    std::lock_guard lock(write_mutex_);
    // Covers the search for the hash as well as the inserts, so the same recording sent twice at
    // once cannot be added twice. Every return before commit() leaves the table as it was.
    Transaction t(writer_);
    {
      static const std::string sql = with_columns("SELECT ", " FROM entries WHERE hash = ?");
      Query q(writer_, sql.c_str());
      q.bind(e.hash);
      if (q.step()) return {Insert::Existing, q.entry()};
    }
    std::int64_t id = 0;
    {
      Query q(writer_,
              "INSERT INTO entries (hash, name_key, name, score, order_score, section, game_ms, "
              "recording_ms, game, games, ended, build, seed, tbl, submitted_ms, proved_with) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
      // The 16 values follow the column list above. order_score is the negated score, so that one
      // ascending order puts the best first and then the shorter game: 500 is kept as -500 and
      // sorts before 300 as -300. hidden and hidden_reason are not listed and take the schema's
      // defaults.
      q.bind(e.hash)
          .bind(e.name_key)
          .bind(e.name)
          .bind(e.score)
          .bind(-e.score)
          .bind(e.section)
          .bind(e.game_ms)
          .bind(e.recording_ms)
          .bind(e.game)
          .bind(e.games)
          .bind(e.ended)
          .bind(e.build)
          .bind(e.seed)
          .bind(e.table)
          .bind(e.submitted_ms)
          .bind(e.proved_with)
          .run();
      // This is per connection, and write_mutex_ keeps other inserts off it, so it is the row just
      // added.
      id = sqlite3_last_insert_rowid(writer_.raw());
    }
    if (live_seed) {
      Query q(writer_,
              "UPDATE seeds SET used_by = ? WHERE seed = ? AND name_key = ? AND used_by IS NULL");
      q.bind(id).bind(static_cast<std::int64_t>(*live_seed)).bind(e.name_key).run();
      // No row changes when the seed was used already or was not issued to this name. The return
      // then rolls back the entry inserted above, and the entry handed back is the caller's,
      // without a new id.
      if (q.changes() != 1) return {Insert::SeedUsed, e};
    }
    Query(writer_, "INSERT INTO recordings (entry_id, body) VALUES (?, ?)")
        .bind(id)
        .blob(recording)
        .run();
    t.commit();
    Entry stored = e;
    stored.id = id;
    return {Insert::Created, stored};
  }

  std::optional<Entry> entry(std::int64_t id) override {
    auto db = reader();
    static const std::string sql = with_columns("SELECT ", " FROM entries WHERE id = ?");
    Query q(*db, sql.c_str());
    q.bind(id);
    if (!q.step()) return std::nullopt;
    return q.entry();
  }

  std::optional<std::string> recording(std::int64_t id) override {
    auto db = reader();
    Query q(*db, "SELECT body FROM recordings WHERE entry_id = ?");
    q.bind(id);
    if (!q.step()) return std::nullopt;
    return q.s(0);
  }

  // Counts the entries ahead and adds one. The tuples compare from left to right, so game_ms
  // decides only between equal scores and id only between equal lengths; the strict < leaves out
  // the entry itself.
  std::optional<std::int64_t> rank(const Entry& e, std::int64_t limit) override {
    auto db = reader();
    Query q(*db,
            "SELECT count(*) FROM (SELECT 1 FROM entries WHERE tbl = ? AND hidden = 0 AND "
            "(order_score, game_ms, id) < (?, ?, ?) LIMIT ?) AS ahead");
    // One more than the limit is enough to tell "too many": with a limit of 100, 101 rows found
    // give nothing, while 4 rows give place 5.
    q.bind(e.table).bind(-e.score).bind(e.game_ms).bind(e.id).bind(limit + 1);
    // count(*) without grouping gives a row even when nothing matches, so the result needs no
    // test.
    q.step();
    if (q.i(0) > limit) return std::nullopt;
    return q.i(0) + 1;
  }

  // Goes on from the cursor's values instead of an offset, so entries added or hidden between two
  // calls do not shift the next page, and the cursor's own entry may be hidden by then.
  std::vector<Entry> page(const std::string& table, int limit,
                          const std::optional<Cursor>& after) override {
    auto db = reader();
    std::vector<Entry> out;
    static const std::string first = with_columns(
        "SELECT ",
        " FROM entries WHERE tbl = ? AND hidden = 0 ORDER BY order_score, game_ms, id LIMIT ?");
    static const std::string next = with_columns(
        "SELECT ",
        " FROM entries WHERE tbl = ? AND hidden = 0 AND (order_score, game_ms, id) > (?, ?, ?) "
        "ORDER BY order_score, game_ms, id LIMIT ?");
    Query q(*db, after ? next.c_str() : first.c_str());
    q.bind(table);
    // Only the second statement has these three parameters. The score is negated to match
    // order_score: score 500, length 90000 and id 7 become (-500, 90000, 7).
    if (after) q.bind(-after->score).bind(after->game_ms).bind(after->id);
    q.bind(static_cast<std::int64_t>(limit));
    while (q.step()) out.push_back(q.entry());
    return out;
  }

  bool add_admin_token(const std::string& hash, std::int64_t now_ms) override {
    std::lock_guard lock(write_mutex_);
    Query q(writer_,
            "INSERT INTO admin_tokens (hash, created_ms) VALUES (?, ?) ON CONFLICT DO NOTHING");
    q.bind(hash).bind(now_ms).run();
    return q.changes() == 1;
  }

  bool admin_token(const std::string& hash) override {
    auto db = reader();
    Query q(*db, "SELECT 1 FROM admin_tokens WHERE hash = ?");
    q.bind(hash);
    return q.step();
  }

  bool set_hidden(std::int64_t id, bool hidden, const std::string& reason,
                  std::int64_t now_ms) override {
    std::lock_guard lock(write_mutex_);
    Transaction t(writer_);
    Query q(writer_, "UPDATE entries SET hidden = ?, hidden_reason = ? WHERE id = ?");
    // Showing an entry clears its stored reason; the reason given for showing it goes to the admin
    // log only.
    q.bind(hidden ? 1 : 0).bind(hidden ? reason : std::string()).bind(id).run();
    // Must come before log(), whose INSERT would replace the count. Setting the state an entry
    // already has still counts as one row and is logged.
    if (q.changes() != 1) return false;
    log(hidden ? "hide" : "show", "entry " + std::to_string(id), reason, now_ms);
    t.commit();
    return true;
  }

  void bar_name(const std::string& key, const std::string& name, const std::string& reason,
                std::int64_t now_ms) override {
    std::lock_guard lock(write_mutex_);
    Transaction t(writer_);
    // A name never used gets a row with an empty key_hash, which stops a later claim; a used name
    // keeps its owner's hash and only gains the mark.
    Query(
        writer_,
        "INSERT INTO names (name_key, name, key_hash, created_ms, barred) VALUES (?, ?, '', ?, 1) "
        "ON CONFLICT (name_key) DO UPDATE SET barred = 1")
        .bind(key)
        .bind(name)
        .bind(now_ms)
        .run();
    // Entries hidden earlier are left out, so they keep the reason they were hidden for.
    Query(writer_,
          "UPDATE entries SET hidden = 1, hidden_reason = ? WHERE name_key = ? AND hidden = 0")
        .bind("the name is barred: " + reason)
        .bind(key)
        .run();
    log("bar", "name " + name, reason, now_ms);
    t.commit();
  }

  std::vector<AdminAction> admin_log(int limit) override {
    auto db = reader();
    Query q(*db, "SELECT at_ms, action, target, reason FROM admin_log ORDER BY id DESC LIMIT ?");
    q.bind(static_cast<std::int64_t>(limit));
    std::vector<AdminAction> out;
    while (q.step()) out.push_back({q.i(0), q.s(1), q.s(2), q.s(3)});
    return out;
  }

  // An id that does not exist changes nothing and raises no error.
  void set_proved_with(std::int64_t id, const std::string& version) override {
    std::lock_guard lock(write_mutex_);
    Query(writer_, "UPDATE entries SET proved_with = ? WHERE id = ?").bind(version).bind(id).run();
  }

  // Walks the table in batches of up to 100, each starting after the last id of the one before:
  // 250 entries come as 100, 100 and 50, and an empty batch ends the walk. An entry added
  // meanwhile is visited too if its id is higher than those read.
  void each_recording(const std::function<void(const Entry&, const std::string&)>& f) override {
    auto db = reader();
    std::int64_t last = 0;
    static const std::string sql =
        with_columns("SELECT ",
                     ", body FROM entries JOIN recordings ON entry_id = id WHERE id > ? "
                     "ORDER BY id LIMIT 100");
    for (;;) {
      std::vector<std::pair<Entry, std::string>> batch;
      {
        // The query ends with this block, before f runs, so no read transaction stays open during
        // the callbacks and f may itself write to the store. Column 18 is the body, right after
        // the 18 entry columns.
        Query q(*db, sql.c_str());
        q.bind(last);
        while (q.step()) batch.emplace_back(q.entry(), q.s(18));
      }
      if (batch.empty()) return;
      for (const auto& [e, body] : batch) f(e, body);
      last = batch.back().first.id;
    }
  }

 private:
  // A reading connection of the pool, given back when it goes.
  struct Lease {
    SqliteStore* store;
    std::unique_ptr<Db> db;
    Db& operator*() { return *db; }
    Lease(SqliteStore* s, std::unique_ptr<Db> d) : store(s), db(std::move(d)) {}
    // The moved-from lease is left with a null db, so its destructor gives nothing back and the
    // connection returns once.
    Lease(Lease&&) = default;
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Lease& operator=(Lease&&) = delete;
    ~Lease() {
      if (db) store->give_back(std::move(db));
    }
  };
  Lease reader() {
    {
      std::lock_guard lock(pool_mutex_);
      if (!pool_.empty()) {
        auto db = std::move(pool_.back());
        pool_.pop_back();
        return {this, std::move(db)};
      }
    }
    // Opened outside the lock when none is idle, so a reader does not wait for another to finish;
    // the pool grows with the number of readers at work.
    return {this, std::make_unique<Db>(file_)};
  }
  void give_back(std::unique_ptr<Db> db) {
    std::lock_guard lock(pool_mutex_);
    // At most 64 idle connections are kept; one beyond that is closed as `db` goes out of scope.
    if (pool_.size() < 64) pool_.push_back(std::move(db));
  }

  // For callers that hold write_mutex_ and an open Transaction, so the record is kept or lost
  // together with the change it tells of.
  void log(const std::string& action, const std::string& target, const std::string& reason,
           std::int64_t now_ms) {
    Query(writer_, "INSERT INTO admin_log (at_ms, action, target, reason) VALUES (?, ?, ?, ?)")
        .bind(now_ms)
        .bind(action)
        .bind(target)
        .bind(reason)
        .run();
  }

  // Brings the file up to date one step at a time, each in its own transaction: with 3 migrations
  // and a file at version 1 it runs migrations[1], then migrations[2], and returns at version 3.
  // After a failure the finished steps stay, and the next start goes on from there.
  void migrate() {
    const std::vector<std::string> migrations = schema_migrations(kSqliteTypes);
    for (;;) {
      Transaction t(writer_);
      // Read again inside each transaction: another process opening the same file may have done
      // the step while this one waited for the lock.
      std::int64_t version = 0;
      {
        Query q(writer_, "PRAGMA user_version");
        if (q.step()) version = q.i(0);
      }
      if (version > static_cast<std::int64_t>(migrations.size())) {
        throw std::runtime_error(file_ + ": made by a newer zorbin-scores (schema " +
                                 std::to_string(version) + ", this one knows " +
                                 std::to_string(migrations.size()) + ")");
      }
      if (version == static_cast<std::int64_t>(migrations.size())) return;
      writer_.exec(migrations[static_cast<std::size_t>(version)]);
      writer_.exec("PRAGMA user_version = " + std::to_string(version + 1));
      t.commit();
    }
  }

  // Must stay declared before writer_, which is opened from it: members are initialised in the
  // order of declaration.
  std::string file_;
  std::mutex write_mutex_;
  Db writer_;
  std::mutex pool_mutex_;
  std::vector<std::unique_ptr<Db>> pool_;
};

}  // namespace

std::unique_ptr<Store> open_sqlite(const std::string& file) {
  return std::make_unique<SqliteStore>(file);
}

}  // namespace zorbin::scores
