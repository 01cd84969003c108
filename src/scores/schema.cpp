/*
 * Produces the SQL that creates the score tables, with column types chosen by the caller. Each
 * script in kMigrations is a template whose names in braces stand for types; with_types fills them
 * in, and schema_migrations returns the finished scripts in array order. Nothing is run here and
 * no state is kept.
 */
#include "scores/schema.h"

#include <stdexcept>

namespace zorbin::scores {

namespace {

// Never edit a migration that has shipped: add the next. A database made
// by any earlier build holds exactly what these made.
constexpr std::string_view kMigrations[] = {
    R"sql(
CREATE TABLE names (
  name_key TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  key_hash TEXT NOT NULL,
  created_ms {int64} NOT NULL,
  barred INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE seeds (
  seed {int64} NOT NULL PRIMARY KEY,
  name_key TEXT NOT NULL,
  issued_ms {int64} NOT NULL,
  used_by {int64}
);
CREATE TABLE entries (
  id {id},
  hash TEXT NOT NULL UNIQUE,
  name_key TEXT NOT NULL,
  name TEXT NOT NULL,
  score {int64} NOT NULL,
  order_score {int64} NOT NULL,
  section {int64} NOT NULL,
  game_ms {int64} NOT NULL,
  recording_ms {int64} NOT NULL,
  game {int64} NOT NULL,
  games {int64} NOT NULL,
  ended TEXT NOT NULL,
  build TEXT,
  seed TEXT NOT NULL,
  tbl TEXT NOT NULL CHECK (tbl IN ('live', 'open')),
  submitted_ms {int64} NOT NULL,
  proved_with TEXT NOT NULL,
  hidden INTEGER NOT NULL DEFAULT 0,
  hidden_reason TEXT NOT NULL DEFAULT ''
);
CREATE INDEX entries_order ON entries (tbl, order_score, game_ms, id) WHERE hidden = 0;
CREATE INDEX entries_name ON entries (name_key);
CREATE TABLE recordings (
  entry_id {int64} PRIMARY KEY REFERENCES entries (id),
  body {bytes} NOT NULL
);
CREATE TABLE admin_tokens (
  hash TEXT PRIMARY KEY,
  created_ms {int64} NOT NULL
);
CREATE TABLE admin_log (
  id {id},
  at_ms {int64} NOT NULL,
  action TEXT NOT NULL,
  target TEXT NOT NULL,
  reason TEXT NOT NULL
);
)sql",
};

// `text` with each {int64}, {id} and {bytes} put in those types.
std::string with_types(std::string_view text, const SqlTypes& types) {
  // One pass over the template: `at` is the start of the text not yet copied, and each round
  // copies up to the next brace, adds the type and moves `at` past the closing brace. Inserted
  // types are not searched again, so a brace inside one would stay as it is.
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  std::size_t at = 0;
  for (std::size_t open; (open = text.find('{', at)) != std::string_view::npos;) {
    const std::size_t close = text.find('}', open);
    if (close == std::string_view::npos) {
      throw std::logic_error("the schema has a { without its }");
    }
    const std::string_view name = text.substr(open + 1, close - open - 1);
    out += text.substr(at, open - at);
    if (name == "int64") {
      out += types.int64;
    } else if (name == "id") {
      out += types.id;
    } else if (name == "bytes") {
      out += types.bytes;
    } else {
      // A misspelt placeholder stops here instead of reaching the database as broken SQL.
      throw std::logic_error("the schema names no type {" + std::string(name) + "}");
    }
    at = close + 1;
  }
  // The text after the last placeholder, or the whole template when it has none.
  out += text.substr(at);
  return out;
}

}  // namespace

std::vector<std::string> schema_migrations(const SqlTypes& types) {
  // A script's position in the result is its position in kMigrations, so adding at the end leaves
  // the earlier positions unchanged.
  std::vector<std::string> out;
  for (const std::string_view m : kMigrations) out.push_back(with_types(m, types));
  return out;
}

}  // namespace zorbin::scores
