-- The first schema of the score table on SQLite, as the first builds made it.
CREATE TABLE names (
  name_key TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  key_hash TEXT NOT NULL,
  created_ms INTEGER NOT NULL,
  barred INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE seeds (
  seed INTEGER NOT NULL PRIMARY KEY,
  name_key TEXT NOT NULL,
  issued_ms INTEGER NOT NULL,
  used_by INTEGER
);
CREATE TABLE entries (
  id INTEGER PRIMARY KEY,
  hash TEXT NOT NULL UNIQUE,
  name_key TEXT NOT NULL,
  name TEXT NOT NULL,
  score INTEGER NOT NULL,
  order_score INTEGER NOT NULL,
  section INTEGER NOT NULL,
  game_ms INTEGER NOT NULL,
  recording_ms INTEGER NOT NULL,
  game INTEGER NOT NULL,
  games INTEGER NOT NULL,
  ended TEXT NOT NULL,
  build TEXT,
  seed TEXT NOT NULL,
  tbl TEXT NOT NULL CHECK (tbl IN ('live', 'open')),
  submitted_ms INTEGER NOT NULL,
  proved_with TEXT NOT NULL,
  hidden INTEGER NOT NULL DEFAULT 0,
  hidden_reason TEXT NOT NULL DEFAULT ''
);
CREATE INDEX entries_order ON entries (tbl, order_score, game_ms, id) WHERE hidden = 0;
CREATE INDEX entries_name ON entries (name_key);
CREATE TABLE recordings (
  entry_id INTEGER PRIMARY KEY REFERENCES entries (id),
  body BLOB NOT NULL
);
CREATE TABLE admin_tokens (
  hash TEXT PRIMARY KEY,
  created_ms INTEGER NOT NULL
);
CREATE TABLE admin_log (
  id INTEGER PRIMARY KEY,
  at_ms INTEGER NOT NULL,
  action TEXT NOT NULL,
  target TEXT NOT NULL,
  reason TEXT NOT NULL
);
