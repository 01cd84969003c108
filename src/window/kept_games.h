// The window's games kept: every game it plays, without --record, in the
// user's data folder (GameStore), from the host's recording (GameKeeper).
// A game that cannot be kept (a full disk) is said on standard error and
// in the window's title until a later game is kept, never in a box that
// stops the play; every game kept before it is still there.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "host/game_keeper.h"
#include "recording/game_store.h"
#include "recording/replay.h"

namespace zorbin {

class Host;

class KeptGames {
 public:
  // The games of `store`; without one, `why` there is none (no home
  // folder), said at the end of each game.
  explicit KeptGames(std::optional<GameStore> store, std::string why = {});
  // The games of the user's data folder.
  static std::optional<GameStore> userStore(std::string& why);

  // The sink to make the host with: the recording held for the games,
  // also written to `also` (--record's file).
  Recorder::Sink sink(Recorder::Sink also = {});
  // Keeps the games of `host`, made with sink(); one host for a KeptGames.
  void attach(Host& host);

  // The store, or null when there is none.
  GameStore* store() { return store_ ? &*store_ : nullptr; }
  const std::string& noStore() const { return no_store_; }
  // Why the last game that ended was not kept; nothing once one is.
  const std::optional<std::string>& failure() const { return failure_; }

  // Called after each game's end, kept or not (the window's title and its
  // Games dialog), in the host event that ended it.
  void setChanged(std::function<void()> changed) { changed_ = std::move(changed); }

  // Called with each game that ended and the id it is kept under (none
  // when it is not kept), before the change is told, in the same event.
  using Finished =
      std::function<void(const FinishedGame& game, const std::optional<std::string>& id)>;
  void setFinished(Finished finished) { finished_ = std::move(finished); }

 private:
  void finished(FinishedGame game);

  std::optional<GameStore> store_;
  std::string no_store_;
  std::optional<std::string> failure_;
  std::function<void()> changed_;
  Finished finished_;
  GameKeeper keeper_;
};

}  // namespace zorbin
