// The games kept on disk, for a program with a file system (the window):
// every game played, without --record, in the user's data folder, the
// newest 50 and the best 20 by score; the list of them is also the table
// of high scores that outlives the program.
//
// Each game is one file in the folder, a whole recording that zorbin-sim
// replays to the game's end, named by what the list shows of it:
//
//   2027-01-04_09-54-54.123_score-12300_section-3_length-123456_<16 hex digits>.zs
//
// (when it ended, UTC; its score; its section; its length in the game's
// milliseconds; a random tag). The names are the index: nothing else needs
// to agree with the files, so no index can be damaged or lost; a name the
// store did not write is not one of its games and is never touched.
//
// A game is kept with the care of a recording: written to a temporary file
// in the folder, every write checked, flushed to the disk, renamed into
// place in one step and the folder flushed too. A failure (a full disk, a
// file size limit) removes the temporary file, leaves every game kept
// before as it was, and says why. Only then are the games past the newest
// 50 and the best 20 removed, so a game is never lost for a new one that
// could not be kept.
//
// Several programs may keep games in one folder at once (two windows): each
// file appears whole in one rename under a name of its own, and the
// pruning and the clearing away of temporary files left by a crash run
// under a lock on the folder's ".lock" file (flock). A program that cannot
// have the lock in time still keeps its game and leaves the pruning to
// the next one.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "recording/game_summary.h"

namespace zorbin {

struct KeptGame {
  std::string id;  // its file's name in the folder
  GameSummary summary;
  friend bool operator==(const KeptGame&, const KeptGame&) = default;
};

enum class GameOrder {
  Best,    // the highest score first; of equal scores the one that ended first
  Newest,  // the one that ended last first
};

class GameStore {
 public:
  static constexpr std::size_t kNewest = 50;
  static constexpr std::size_t kBest = 20;

  // The user's folder of kept games: $XDG_DATA_HOME/zorbin-remake/games, or
  // ~/.local/share/zorbin-remake/games when XDG_DATA_HOME is unset, empty
  // or not an absolute path. Nothing and why when there is no home folder.
  static std::optional<std::string> default_folder(std::string& error);

  // A store on `folder`, changing nothing on disk: the folder is made (with
  // its missing parents, each 0700) when the first game is kept. `lock_wait`
  // is how long keeping a game waits for another program's lock before it
  // keeps the game without pruning.
  explicit GameStore(std::string folder,
                     std::chrono::milliseconds lock_wait = std::chrono::seconds(5));

  const std::string& folder() const { return folder_; }

  // Keeps a finished game: its recording (whole lines, as GameKeeper gives
  // it) and what the list shows of it. Returns its id, or nothing and why
  // (every game kept before is still there).
  std::optional<std::string> keep(std::string_view recording, const GameSummary& summary,
                                  std::string& error);

  // The games kept, in `order`; none when the folder is not there yet. An
  // error (the folder cannot be read) is said in `error`, else it is
  // cleared.
  std::vector<KeptGame> list(GameOrder order, std::string& error) const;
  // The best game kept: the high score that outlives the program.
  std::optional<KeptGame> best(std::string& error) const;

  // The file of a kept game, to watch it (as --replay does).
  std::string path(const std::string& id) const;

  // Removes a kept game; a game already gone (another window removed it)
  // is not an error. False and why when it cannot be removed.
  bool remove(const std::string& id, std::string& error);

  // Writes a copy of a kept game to `destination` with the same care: a
  // new file beside it takes its name in one rename once it is whole, so
  // an existing file there (the save dialog has asked) stays as it was
  // until then, and a symbolic link is replaced, never followed. False and
  // why when it cannot.
  bool save_as(const std::string& id, const std::string& destination, std::string& error) const;

  // The file name a game is kept under, and the summary read back from
  // such a name (nothing for any other name).
  static std::string name_of(const GameSummary& summary, std::uint64_t tag);
  static std::optional<GameSummary> summary_of(std::string_view name);

  // The ids to keep of `games`: the newest kNewest and the best kBest.
  static std::vector<std::string> to_keep(std::vector<KeptGame> games);

 private:
  void prune(const std::string& kept_id);

  std::string folder_;
  std::chrono::milliseconds lock_wait_;
};

}  // namespace zorbin
