// The window playing for the score table (--live URL): the player's name
// and key as `zorbin-scores submit` keeps them, a live seed asked for
// before the game (the host is made at it), and the run's first game sent
// to the table when it ends, off the toolkit's thread, its place then
// shown in a box that does not take the keyboard from the game.
//
// Only the first game of a run is live: a recording kept by the window
// starts where the program started, and the live table takes a recording
// of one game from its seed. The games after it are the player's alone.
// Every game is kept in the user's data folder as the window keeps any
// game; one that the table did not list is said to be there, with the
// command that sends it again.
#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "host/game_keeper.h"
#include "net/score_client.h"

class QWidget;

namespace zorbin {

class Host;
class KeptGames;
struct Options;

// Who plays for which table: read before the toolkit starts.
struct LivePlayer {
  std::string server, name, key;
};

// The server of --live and the player of --name, or of the key file when
// it keeps one name; nothing and why when there is none (a bad address, no
// name, a key file that cannot be read or written).
std::optional<LivePlayer> live_player(const Options& options, std::string& why);

class LiveTable : public QObject {
 public:
  // Made once the toolkit runs, and gone before it ends.
  explicit LiveTable(LivePlayer player);
  LiveTable(const LiveTable&) = delete;
  LiveTable& operator=(const LiveTable&) = delete;
  // A game still being sent is given up, and what became of it said on
  // standard error.
  ~LiveTable() override;

  // Asks the server for a live seed and waits for it (within a time
  // limit): before the window opens, so nothing is frozen. The seed, or
  // nothing and why.
  std::optional<std::uint64_t> askSeed(std::string& why);

  // Watches the games of `host` through `kept`, both of which must outlive
  // their games (a LiveTable may outlive them); the answer is shown over
  // `window`.
  void attach(KeptGames& kept, const Host& host, QWidget* window);

  const std::string& server() const { return server_; }
  const std::string& name() const { return name_; }

 private:
  void gameEnded(const FinishedGame& game, const std::optional<std::string>& id);
  // Runs on the toolkit's thread once the worker has an answer.
  void answered();
  // What to say of the kept recording, and how to send it again.
  std::string keptText(bool send_again) const;
  void show(bool listed, const std::string& text);

  std::string server_, name_, key_;
  KeptGames* kept_ = nullptr;
  const Host* host_ = nullptr;
  QPointer<QWidget> window_;
  bool live_game_over_ = false;      // the run's live game has ended
  std::optional<std::string> path_;  // where its recording is kept
  std::string not_kept_;             // why it is not kept

  std::thread worker_;
  std::atomic<bool> cancel_{false};
  std::mutex mutex_;
  std::optional<net::GameAnswer> answer_;  // the worker's, until answered() takes it
  bool given_up_ = false;                  // the worker gave up when the program ended
};

}  // namespace zorbin
