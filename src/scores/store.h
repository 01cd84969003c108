// Where the table is kept: one interface, two databases (SQLite in the
// data folder, PostgreSQL for several servers), the one schema of schema.h
// and the same answers. Every statement is parameterised; every write that
// a 201 answers is committed (and on SQLite synced) before the answer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zorbin::scores {

// An entry of the table: the listed game of one verified recording.
struct Entry {
  std::int64_t id = 0;
  std::string hash;  // SHA-256 of the recording as it was sent
  std::string name;
  std::string name_key;
  std::int64_t score = 0, section = 0;
  std::int64_t game_ms = 0;          // the listed game's length
  std::int64_t recording_ms = 0;     // the recording's game clock at its end
  std::int64_t game = 1;             // which game of the recording is listed (from 1)
  std::int64_t games = 1;            // how many the recording holds
  std::string ended;                 // "game over", "stop", "exit", "unfinished"
  std::optional<std::string> build;  // the recording's build line
  std::string seed;                  // decimal, 0 to 2^64 - 1
  std::string table;                 // "live" or "open"
  std::int64_t submitted_ms = 0;
  std::string proved_with;  // the build of the server that verified it
  bool hidden = false;
  std::string hidden_reason;
};

// A place in a table's order (best score first, then the shorter game, then
// the earlier entry): a page starts after it.
struct Cursor {
  std::int64_t score, game_ms, id;
};

struct IssuedSeed {
  std::uint64_t seed;
  std::int64_t issued_ms;
  bool used;
};

struct AdminAction {
  std::int64_t at_ms;
  std::string action, target, reason;
};

enum class NameClaim { Ours, Taken, Barred };

class Store {
 public:
  virtual ~Store() = default;

  // The name is held by the key with this hash (the first key that used it
  // holds it from then on), or by another, or barred.
  virtual NameClaim claim_name(const std::string& key, const std::string& name,
                               const std::string& key_hash, std::int64_t now_ms) = 0;

  // Keeps a seed issued to a name; false when that seed was issued before.
  virtual bool add_seed(std::uint64_t seed, const std::string& name_key,
                        std::int64_t issued_ms) = 0;
  virtual std::optional<IssuedSeed> find_seed(std::uint64_t seed, const std::string& name_key) = 0;

  virtual std::optional<Entry> entry_by_hash(const std::string& hash) = 0;

  struct Insert {
    enum Kind { Created, Existing, SeedUsed } kind;
    Entry entry;  // as stored (Created, Existing)
  };
  // Adds the entry and its recording in one transaction. With `live_seed`,
  // that seed of the entry's name is marked used in the same transaction,
  // and when it was used already nothing is added (SeedUsed). A recording
  // stored before (its hash) gives that entry (Existing).
  virtual Insert insert_entry(const Entry& entry, const std::string& recording,
                              std::optional<std::uint64_t> live_seed) = 0;

  virtual std::optional<Entry> entry(std::int64_t id) = 0;
  virtual std::optional<std::string> recording(std::int64_t id) = 0;
  // The entry's place in its table (from 1), counting shown entries only,
  // or nothing when more than `limit` stand before it: a place costs at most
  // `limit` index entries, however large the table.
  virtual std::optional<std::int64_t> rank(const Entry& e, std::int64_t limit) = 0;
  // Up to `limit` shown entries of a table in its order, after `after`.
  virtual std::vector<Entry> page(const std::string& table, int limit,
                                  const std::optional<Cursor>& after) = 0;

  // --- Moderation: each change is kept in the admin log in the same transaction.
  virtual bool add_admin_token(const std::string& hash, std::int64_t now_ms) = 0;
  virtual bool admin_token(const std::string& hash) = 0;
  // Hides or shows an entry; false when there is none.
  virtual bool set_hidden(std::int64_t id, bool hidden, const std::string& reason,
                          std::int64_t now_ms) = 0;
  // Bars a name (a name never used is held barred) and hides its entries.
  virtual void bar_name(const std::string& key, const std::string& name, const std::string& reason,
                        std::int64_t now_ms) = 0;
  virtual std::vector<AdminAction> admin_log(int limit) = 0;

  // Notes that this build proved the entry again.
  virtual void set_proved_with(std::int64_t id, const std::string& version) = 0;

  // Every stored entry with its recording, in id order.
  virtual void each_recording(const std::function<void(const Entry&, const std::string&)>& f) = 0;
};

// Opens (and creates, with its folder's migrations) the SQLite table in
// `file`. Throws std::runtime_error with the reason.
std::unique_ptr<Store> open_sqlite(const std::string& file);
// Connects to PostgreSQL (a libpq connection string or postgresql:// URL)
// and applies the migrations. Throws std::runtime_error with the reason.
std::unique_ptr<Store> open_postgresql(const std::string& url, unsigned connections);

}  // namespace zorbin::scores
