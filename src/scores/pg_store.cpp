// The table in PostgreSQL, for several servers on one database: the
// schema of schema.h in PostgreSQL's types, migrations kept in a
// migrations table and applied under an advisory lock (two servers
// starting at once apply each once), every change committed before it is
// answered.
#include <condition_variable>
#include <mutex>
#include <pqxx/pqxx>
#include <stdexcept>
#include <string>
#include <vector>

#include "scores/schema.h"
#include "scores/secrets.h"
#include "scores/store.h"

namespace zorbin::scores {

namespace {

// The advisory lock the servers of one database take to migrate it.
constexpr std::int64_t kMigrationLock = 0x7a6f7262696e;

// Nothing is put between the three pieces, so head brings the space after SELECT and tail the
// space or comma that follows the column list. Queries built here return their columns in the
// order entry_of reads.
std::string cols(const char* head, const char* tail) {
  return std::string(head) + std::string(kEntryColumns) + tail;
}

// Reads by position: indexes 0 to 17 follow the order of kEntryColumns. A column added or moved
// there must be followed here, and in each_recording, which finds the recording at index 18, just
// past these.
Entry entry_of(const pqxx::row& r) {
  Entry e;
  e.id = r[0].as<std::int64_t>();
  e.hash = r[1].as<std::string>();
  e.name = r[2].as<std::string>();
  e.name_key = r[3].as<std::string>();
  e.score = r[4].as<std::int64_t>();
  e.section = r[5].as<std::int64_t>();
  e.game_ms = r[6].as<std::int64_t>();
  e.recording_ms = r[7].as<std::int64_t>();
  e.game = r[8].as<std::int64_t>();
  e.games = r[9].as<std::int64_t>();
  e.ended = r[10].as<std::string>();
  // Reading a NULL as a string throws, so a missing build is tested for and leaves the field
  // unset.
  if (!r[11].is_null()) e.build = r[11].as<std::string>();
  e.seed = r[12].as<std::string>();
  e.table = r[13].as<std::string>();
  e.submitted_ms = r[14].as<std::int64_t>();
  e.proved_with = r[15].as<std::string>();
  e.hidden = r[16].as<int>() != 0;
  e.hidden_reason = r[17].as<std::string>();
  return e;
}

// Expects an even number of the lower-case digits that PostgreSQL's encode writes. "4a" gives 4 *
// 16 + 10 = 74, the letter J. An empty text gives an empty string.
std::string unhex(const std::string& text) {
  auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  std::string out;
  out.reserve(text.size() / 2);
  for (std::size_t k = 0; k + 1 < text.size(); k += 2) {
    out += static_cast<char>(digit(text[k]) * 16 + digit(text[k + 1]));
  }
  return out;
}

// Methods lease a connection first and open the transaction after it, so on the way out the
// transaction ends before the connection returns to the pool. Keep that order. A transaction
// destroyed without commit is rolled back, which is why early returns and exceptions leave no
// half-made change. The pool's state is shared between threads under mutex_.
class PgStore final : public Store {
 public:
  // The members are all set up before this body runs, so lease() works here. The connection that
  // migrates goes back to the pool for the first caller, and a failure to connect or migrate
  // leaves no store behind.
  PgStore(std::string url, unsigned connections) : url_(std::move(url)), max_(connections) {
    auto c = lease();
    migrate(*c);
  }

  // Inserting first and reading afterwards lets the first claim win. When two callers claim a new
  // name at once, the second insert waits for the first to commit, does nothing, and the SELECT
  // then finds the first caller's key_hash. A caller who claims again with the same key gets Ours.
  NameClaim claim_name(const std::string& key, const std::string& name, const std::string& key_hash,
                       std::int64_t now_ms) override {
    auto c = lease();
    pqxx::work w(*c);
    w.exec_params(
        "INSERT INTO names (name_key, name, key_hash, created_ms) VALUES ($1, $2, $3, $4) "
        "ON CONFLICT (name_key) DO NOTHING",
        key, name, key_hash, now_ms);
    const pqxx::result r =
        w.exec_params("SELECT key_hash, barred FROM names WHERE name_key = $1", key);
    w.commit();
    if (r.empty()) throw std::runtime_error("PostgreSQL: a name vanished");
    // Tested before the hash, so a barred name is refused even to the holder of its key.
    if (r[0][1].as<int>() != 0) return NameClaim::Barred;
    return r[0][0].as<std::string>() == key_hash ? NameClaim::Ours : NameClaim::Taken;
  }

  // A seed above the signed range goes in as the negative number with the same 64 bits: 2^64 - 1
  // is stored as -1. find_seed and insert_entry must cast the same way or they would miss it.
  // False means the seed was there already, and its row keeps the name it was first issued to.
  bool add_seed(std::uint64_t seed, const std::string& name_key, std::int64_t issued_ms) override {
    auto c = lease();
    pqxx::work w(*c);
    const pqxx::result r = w.exec_params(
        "INSERT INTO seeds (seed, name_key, issued_ms) VALUES ($1, $2, $3) "
        "ON CONFLICT (seed) DO NOTHING",
        static_cast<std::int64_t>(seed), name_key, issued_ms);
    w.commit();
    return r.affected_rows() == 1;
  }

  // The name has to match too: a seed issued to another name reads as not found. A used seed is
  // still returned, with its flag set, so the caller can tell it from an unknown one.
  std::optional<IssuedSeed> find_seed(std::uint64_t seed, const std::string& name_key) override {
    auto c = lease();
    pqxx::read_transaction w(*c);
    const pqxx::result r = w.exec_params(
        "SELECT issued_ms, used_by IS NOT NULL FROM seeds WHERE seed = $1 AND name_key = $2",
        static_cast<std::int64_t>(seed), name_key);
    if (r.empty()) return std::nullopt;
    return IssuedSeed{seed, r[0][0].as<std::int64_t>(), r[0][1].as<bool>()};
  }

  std::optional<Entry> entry_by_hash(const std::string& hash) override {
    auto c = lease();
    pqxx::read_transaction w(*c);
    const pqxx::result r = w.exec_params(cols("SELECT ", " FROM entries WHERE hash = $1"), hash);
    if (r.empty()) return std::nullopt;
    return entry_of(r[0]);
  }

  // The entry, the mark on its seed and the recording go in as one transaction, so none is stored
  // without the others. The hash decides what is a duplicate: a recording sent again gets no id
  // back from the INSERT and is answered with the stored entry. Its seed is not looked at then, so
  // a repeated request is not answered SeedUsed.
  Insert insert_entry(const Entry& e, const std::string& recording,
                      std::optional<std::uint64_t> live_seed) override {
    auto c = lease();
    {
      // The block around this transaction ends it before the read below starts another: a libpqxx
      // connection has one transaction at a time.
      pqxx::work w(*c);
      // order_score is the score negated, so ascending order on it puts the highest score first;
      // rank and page depend on that. An empty build is stored as NULL.
      const pqxx::result r = w.exec_params(
          "INSERT INTO entries (hash, name_key, name, score, order_score, section, game_ms, "
          "recording_ms, game, games, ended, build, seed, tbl, submitted_ms, proved_with) "
          "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, NULLIF($12, ''), $13, $14, $15, "
          "$16) ON CONFLICT (hash) DO NOTHING RETURNING id",
          e.hash, e.name_key, e.name, e.score, -e.score, e.section, e.game_ms, e.recording_ms,
          e.game, e.games, e.ended, e.build.value_or(""), e.seed, e.table, e.submitted_ms,
          e.proved_with);
      if (!r.empty()) {
        const auto id = r[0][0].as<std::int64_t>();
        if (live_seed) {
          // The test on used_by lets a seed count once. Of two entries racing for it, the second
          // waits for the first to commit, then matches no row, and its new entry is dropped with
          // the transaction.
          const pqxx::result u = w.exec_params(
              "UPDATE seeds SET used_by = $1 WHERE seed = $2 AND name_key = $3 AND used_by IS NULL",
              id, static_cast<std::int64_t>(*live_seed), e.name_key);
          if (u.affected_rows() != 1) return {Insert::SeedUsed, e};  // rolled back
        }
        // The body travels as hex because a text parameter cannot carry zero bytes; recording()
        // turns it back.
        w.exec_params("INSERT INTO recordings (entry_id, body) VALUES ($1, decode($2, 'hex'))", id,
                      hex(recording));
        w.commit();
        Entry stored = e;
        stored.id = id;
        return {Insert::Created, stored};
      }
    }
    // Stored before, perhaps by another server a moment ago.
    pqxx::read_transaction w(*c);
    const pqxx::result r = w.exec_params(cols("SELECT ", " FROM entries WHERE hash = $1"), e.hash);
    if (r.empty()) throw std::runtime_error("PostgreSQL: an entry vanished");
    return {Insert::Existing, entry_of(r[0])};
  }

  std::optional<Entry> entry(std::int64_t id) override {
    auto c = lease();
    pqxx::read_transaction w(*c);
    const pqxx::result r = w.exec_params(cols("SELECT ", " FROM entries WHERE id = $1"), id);
    if (r.empty()) return std::nullopt;
    return entry_of(r[0]);
  }

  std::optional<std::string> recording(std::int64_t id) override {
    auto c = lease();
    pqxx::read_transaction w(*c);
    const pqxx::result r =
        w.exec_params("SELECT encode(body, 'hex') FROM recordings WHERE entry_id = $1", id);
    if (r.empty()) return std::nullopt;
    return unhex(r[0][0].as<std::string>());
  }

  // Counts the visible entries strictly ahead of e: a higher score, then a shorter game, then a
  // lower id. The inner LIMIT bounds the work at limit + 1 rows. With a limit of 3, three entries
  // ahead give rank 4, while four or more stop the count at 4 and give no rank.
  std::optional<std::int64_t> rank(const Entry& e, std::int64_t limit) override {
    auto c = lease();
    pqxx::read_transaction w(*c);
    const pqxx::result r = w.exec_params(
        "SELECT count(*) FROM (SELECT 1 FROM entries WHERE tbl = $1 AND hidden = 0 AND "
        "(order_score, game_ms, id) < ($2, $3, $4) LIMIT $5) AS ahead",
        e.table, -e.score, e.game_ms, e.id, limit + 1);
    const auto ahead = r[0][0].as<std::int64_t>();
    if (ahead > limit) return std::nullopt;
    return ahead + 1;
  }

  // The cursor names the last entry already seen, and the strict comparison starts just past it,
  // so entries added between two calls do not shift the pages. After score 500, 90000 ms, id 7
  // comes an equal game with id 8, or any game of score 400. Both queries need the same ORDER BY
  // as the comparison.
  std::vector<Entry> page(const std::string& table, int limit,
                          const std::optional<Cursor>& after) override {
    auto c = lease();
    pqxx::read_transaction w(*c);
    const pqxx::result r =
        after ? w.exec_params(cols("SELECT ",
                                   " FROM entries WHERE tbl = $1 AND hidden = 0 AND "
                                   "(order_score, game_ms, id) > ($2, $3, $4) "
                                   "ORDER BY order_score, game_ms, id LIMIT $5"),
                              table, -after->score, after->game_ms, after->id, limit)
              : w.exec_params(cols("SELECT ",
                                   " FROM entries WHERE tbl = $1 AND hidden = 0 "
                                   "ORDER BY order_score, game_ms, id LIMIT $2"),
                              table, limit);
    std::vector<Entry> out;
    out.reserve(r.size());
    for (const auto& row : r) out.push_back(entry_of(row));
    return out;
  }

  // May be repeated with the same hash, as serve does at each start: the row is then left alone
  // and the answer is false.
  bool add_admin_token(const std::string& hash, std::int64_t now_ms) override {
    auto c = lease();
    pqxx::work w(*c);
    const pqxx::result r = w.exec_params(
        "INSERT INTO admin_tokens (hash, created_ms) VALUES ($1, $2) ON CONFLICT DO NOTHING", hash,
        now_ms);
    w.commit();
    return r.affected_rows() == 1;
  }

  bool admin_token(const std::string& hash) override {
    auto c = lease();
    pqxx::read_transaction w(*c);
    return !w.exec_params("SELECT 1 FROM admin_tokens WHERE hash = $1", hash).empty();
  }

  // Showing an entry empties its hidden_reason; the reason given for showing it is kept in the
  // admin log.
  bool set_hidden(std::int64_t id, bool hidden, const std::string& reason,
                  std::int64_t now_ms) override {
    auto c = lease();
    pqxx::work w(*c);
    const pqxx::result r =
        w.exec_params("UPDATE entries SET hidden = $1, hidden_reason = $2 WHERE id = $3",
                      hidden ? 1 : 0, hidden ? reason : std::string(), id);
    // Leaves without a commit, so an unknown id changes nothing and is not logged.
    if (r.affected_rows() != 1) return false;
    log(w, hidden ? "hide" : "show", "entry " + std::to_string(id), reason, now_ms);
    w.commit();
    return true;
  }

  // Works for a name nobody has claimed as well: the row is made barred, so a later claim_name
  // finds it. A name already claimed keeps its key_hash.
  void bar_name(const std::string& key, const std::string& name, const std::string& reason,
                std::int64_t now_ms) override {
    auto c = lease();
    pqxx::work w(*c);
    w.exec_params(
        "INSERT INTO names (name_key, name, key_hash, created_ms, barred) VALUES ($1, $2, '', $3, "
        "1) "
        "ON CONFLICT (name_key) DO UPDATE SET barred = 1",
        key, name, now_ms);
    // Entries hidden earlier are passed over and keep their own reason.
    w.exec_params(
        "UPDATE entries SET hidden = 1, hidden_reason = $1 WHERE name_key = $2 AND hidden = 0",
        "the name is barred: " + reason, key);
    log(w, "bar", "name " + name, reason, now_ms);
    w.commit();
  }

  std::vector<AdminAction> admin_log(int limit) override {
    auto c = lease();
    pqxx::read_transaction w(*c);
    const pqxx::result r = w.exec_params(
        "SELECT at_ms, action, target, reason FROM admin_log ORDER BY id DESC LIMIT $1", limit);
    std::vector<AdminAction> out;
    for (const auto& row : r) {
      out.push_back({row[0].as<std::int64_t>(), row[1].as<std::string>(), row[2].as<std::string>(),
                     row[3].as<std::string>()});
    }
    return out;
  }

  void set_proved_with(std::int64_t id, const std::string& version) override {
    auto c = lease();
    pqxx::work w(*c);
    w.exec_params("UPDATE entries SET proved_with = $1 WHERE id = $2", version, id);
    w.commit();
  }

  // Walks the recordings by rising id, 100 at a time, so memory holds one batch at most. 250
  // recordings come as 100, 100 and 50, and a fourth, empty batch ends the loop. The inner block
  // gives the connection back before f runs, so f may call the store itself, as reverify does,
  // even when the pool holds a single connection.
  void each_recording(const std::function<void(const Entry&, const std::string&)>& f) override {
    std::int64_t last = 0;
    for (;;) {
      std::vector<std::pair<Entry, std::string>> batch;
      {
        auto c = lease();
        pqxx::read_transaction w(*c);
        const pqxx::result r = w.exec_params(
            cols("SELECT ",
                 ", encode(body, 'hex') FROM entries JOIN recordings ON entry_id = id "
                 "WHERE id > $1 ORDER BY id LIMIT 100"),
            last);
        for (const auto& row : r)
          batch.emplace_back(entry_of(row), unhex(row[18].as<std::string>()));
      }
      if (batch.empty()) return;
      for (const auto& [e, body] : batch) f(e, body);
      // Continuing from the last id, not from an offset, keeps the walk in place when f changes
      // entries.
      last = batch.back().first.id;
    }
  }

 private:
  // A connection of the pool, given back when it goes (dropped if it broke).
  class Lease {
   public:
    Lease(PgStore& s, std::unique_ptr<pqxx::connection> c) : s_(s), c_(std::move(c)) {}
    // Two leases must not give back one connection. With no copy or move, lease() can still return
    // one because the braces build it in the caller's place.
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() { s_.give_back(std::move(c_)); }
    pqxx::connection& operator*() { return *c_; }

   private:
    PgStore& s_;
    std::unique_ptr<pqxx::connection> c_;
  };

  // Takes an idle connection, opens one while fewer than max_ exist, or waits. A thread that
  // already holds a lease should not ask for another: if all did so, none would be given back.
  Lease lease() {
    std::unique_lock lock(mutex_);
    free_.wait(lock, [&] { return !pool_.empty() || open_ < max_; });
    if (!pool_.empty()) {
      auto c = std::move(pool_.back());
      pool_.pop_back();
      return {*this, std::move(c)};
    }
    // The slot is counted before the lock is let go, so other threads cannot pass max_ while this
    // one connects, and the slow connecting holds nobody up.
    ++open_;
    lock.unlock();
    try {
      return {*this, std::make_unique<pqxx::connection>(url_)};
    } catch (...) {
      // The slot did not become a connection: give it up and wake a waiter, who may try in its
      // place.
      lock.lock();
      --open_;
      free_.notify_one();
      throw;
    }
  }

  // A broken connection frees its slot, so a later lease opens a new one. Either way one waiter
  // can go on, hence the notify in both cases.
  void give_back(std::unique_ptr<pqxx::connection> c) {
    std::lock_guard lock(mutex_);
    if (c && c->is_open()) {
      pool_.push_back(std::move(c));
    } else {
      --open_;
    }
    free_.notify_one();
  }

  // Writes in the caller's transaction, so an action and its log line are committed together or
  // not at all.
  static void log(pqxx::work& w, const std::string& action, const std::string& target,
                  const std::string& reason, std::int64_t now_ms) {
    w.exec_params("INSERT INTO admin_log (at_ms, action, target, reason) VALUES ($1, $2, $3, $4)",
                  now_ms, action, target, reason);
  }

  // Applies one migration per round and transaction, so a failure keeps the ones before it. The
  // version is the number already applied and so the index of the next: at version 2,
  // migrations[2] runs and 3 is recorded.
  static void migrate(pqxx::connection& c) {
    const std::vector<std::string> migrations = schema_migrations(kPostgresqlTypes);
    for (;;) {
      pqxx::work w(c);
      // Must come first. The lock lasts until the transaction ends, so a waiting server reads the
      // version after the other's commit and does not run the same step again.
      w.exec_params("SELECT pg_advisory_xact_lock($1)", kMigrationLock);
      w.exec(
          "CREATE TABLE IF NOT EXISTS migrations (version INTEGER PRIMARY KEY, "
          "applied_at TIMESTAMPTZ NOT NULL DEFAULT now())");
      const auto version =
          w.exec("SELECT coalesce(max(version), 0) FROM migrations")[0][0].as<int>();
      const int known = static_cast<int>(migrations.size());
      if (version > known) {
        throw std::runtime_error("the database was made by a newer zorbin-scores (schema " +
                                 std::to_string(version) + ", this one knows " +
                                 std::to_string(known) + ")");
      }
      if (version == known) {
        w.commit();
        return;
      }
      w.exec(migrations[static_cast<std::size_t>(version)]);
      w.exec_params("INSERT INTO migrations (version) VALUES ($1)", version + 1);
      w.commit();
    }
  }

  std::string url_;
  unsigned max_;
  std::mutex mutex_;
  std::condition_variable free_;
  std::vector<std::unique_ptr<pqxx::connection>> pool_;
  // Connections in existence, leased or idle, plus those being opened; guarded by mutex_ like
  // pool_.
  unsigned open_ = 0;
};

}  // namespace

// At least one connection is allowed, since with none lease() would wait forever.
std::unique_ptr<Store> open_postgresql(const std::string& url, unsigned connections) {
  try {
    return std::make_unique<PgStore>(url, std::max(1U, connections));
  } catch (const pqxx::failure& e) {
    throw std::runtime_error(std::string("PostgreSQL: ") + e.what());
  }
}

}  // namespace zorbin::scores
