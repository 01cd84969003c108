// Every game played, kept without --record: the program run's recording
// held in memory as it is written, and at the end of each game played live
// that recording up to the game's end, with the game's score, section and
// length, handed to whoever keeps it (the window's store of games on disk,
// the page's in the browser).
//
// A recording starts where the program started (its seed line, then Load),
// so the recording of the second game of a run holds the first one too; it
// replays to that game's end with every expect line holding. Its summary is
// that game's own, from the game's state when it ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "recording/game_summary.h"
#include "recording/replay.h"

namespace zorbin {

class Host;

struct FinishedGame {
  GameSummary summary;
  // The program run's recording up to the game's end, each line with its
  // line end; empty when it cannot be kept (not_kept says why).
  std::string recording;
  std::optional<std::string> not_kept;
};

class GameKeeper {
 public:
  // The run's recording is held up to this many bytes (an hour's play is
  // some 240 KB). Past it the copy is let go: no later game of the run is
  // kept, and each one's not_kept says so.
  static constexpr std::size_t kMaxRecording = std::size_t{8} << 20;

  using Finished = std::function<void(FinishedGame game)>;

  // `finished` gets each game played live at its end (game over, Stop, or
  // Exit or close with the game in play), in the host event that ended it.
  explicit GameKeeper(Finished finished, std::size_t max_bytes = kMaxRecording);
  GameKeeper(const GameKeeper&) = delete;
  GameKeeper& operator=(const GameKeeper&) = delete;

  // The sink to make the host with. Each line is held in memory and passed
  // on to `also` (the sink of --record's file, if any) until `also` fails
  // once: the file then keeps its whole lines and gets nothing more, and
  // the games of the run are still kept. The sink refers to this keeper,
  // which must outlive the host.
  Recorder::Sink sink(Recorder::Sink also = {});

  // Watches the games of `host`, made with sink(). A game is played live
  // when its Start came from the player, not from a replay being watched:
  // a watched game, and the rest of it played on after the replay, is not
  // kept again.
  void attach(Host& host);

  // The bytes of the run's recording held now; 0 once let go.
  std::size_t held() const { return text_.size(); }

 private:
  bool line(std::string_view line);
  void game_ended();

  Finished finished_;
  std::size_t max_bytes_;
  Recorder::Sink also_;
  bool also_failed_ = false;
  Host* host_ = nullptr;
  std::string text_;                   // the run's lines so far
  bool too_long_ = false;              // text_ was let go
  std::string* capture_ = nullptr;     // while taking the end block: where its lines go
  std::optional<std::int64_t> start_;  // the form's time of the live Start of the game in play
};

}  // namespace zorbin
