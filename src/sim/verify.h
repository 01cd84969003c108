// The one checker of a recording: that a script is a whole recording of
// play, with only what the recorder writes, its end block whole and every
// expect holding, and what it proves (its seed, its build, every game in it
// as the game's own handlers played it). zorbin-sim --verify, the score
// server and anyone offline use this code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "recording/open_recording.h"

namespace zorbin {

struct VerifiedGame {
  std::int64_t start_ms = 0, end_ms = 0;
  std::string ended;  // "game over", "stop", "exit" or "unfinished"
  std::int64_t score = 0, section = 0;
};

struct Verdict {
  int status = 0;       // 0 verified, 2 a bad line, 3 an expect that does not hold, 4 not a whole
                        // recording / past a limit
  std::string message;  // exactly what zorbin-sim --verify prints on standard error (no
                        // trailing newline); empty when verified
  std::optional<std::string> build;  // the VERSION of the build line
  std::uint64_t seed = 0;
  std::int64_t game_ms = 0;
  std::vector<VerifiedGame> games;
};

// The most a recording may hold: bytes of its file (kMaxRecordingBytes, the
// limit of every front end's replay too), and milliseconds of its game clock.
inline constexpr std::int64_t kMaxRecordingMs = std::int64_t{24} * 60 * 60 * 1000;

// Verifies a whole recording held in memory (the server's request body).
Verdict verify_recording(std::string_view text);

// The one JSON line zorbin-sim --verify prints for a verified recording (no newline).
std::string verdict_json(const Verdict& v);

}  // namespace zorbin
