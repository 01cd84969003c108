#!/usr/bin/python3
"""Fills a score server's SQLite table with N made-up entries of the open
table (names of 5,000 players, scores spread over 0 to 250,000), for the
benchmarks of a large table. One statement, so a million take seconds.

    fill_table.py DATABASE N
"""
import sqlite3
import sys


def fill(database, n):
    db = sqlite3.connect(database)
    db.execute("""INSERT INTO entries (hash, name_key, name, score, order_score, section, game_ms,
      recording_ms, game, games, ended, build, seed, tbl, submitted_ms, proved_with)
      WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?)
      SELECT 'fill' || i, 'fill' || (i % 5000), 'Fill ' || (i % 5000), (i * 7919) % 250000,
        -((i * 7919) % 250000), 1 + i % 9, 60000 + i % 3600000, 3600000, 1, 1, 'game over', NULL,
        i, 'open', 1800000000000, 'fill' FROM k""", (n,))
    db.commit()
    db.close()


if __name__ == "__main__":
    fill(sys.argv[1], int(sys.argv[2]))
