// The Games dialog (Game > Games...): the games kept, best first or newest
// first, each with when it ended (local time), its score, its section and
// its length; the best of them, the high score that outlives the program.
// Watch plays the chosen game in a program of its own (zorbin-remake
// --replay FILE), Save as... writes a copy where the player says, Delete
// removes it once the player has said yes.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "recording/game_store.h"

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace zorbin {

class KeptGames;

class GamesDialog : public QDialog {
 public:
  // Starts the watching of the recording at `path`: false and why when it
  // cannot.
  using Watcher = std::function<bool(const std::string& path, std::string& error)>;

  GamesDialog(KeptGames& kept, QWidget* parent);

  // Reads the folder again, the chosen game still chosen where it is there.
  void refresh();

  // By default a new program plays it: this one, --replay PATH.
  void setWatcher(Watcher watcher) { watcher_ = std::move(watcher); }

  GameOrder order() const;
  void setOrder(GameOrder order);

  QTreeWidget* list() const { return list_; }
  QLabel* best() const { return best_; }
  // What the last action did or why it could not.
  QLabel* note() const { return note_; }
  QPushButton* watchButton() const { return watch_; }
  QPushButton* saveButton() const { return save_; }
  QPushButton* deleteButton() const { return delete_; }
  QRadioButton* bestFirstButton() const { return best_first_; }
  QRadioButton* newestFirstButton() const { return newest_first_; }
  // The id of the chosen game.
  std::optional<std::string> chosen() const;

  // The list's texts of a game: its date in local time and its length.
  static QString dateText(std::int64_t ended_ms);
  static QString lengthText(std::int64_t length_ms);

 private:
  void watch();
  void saveAs();
  void askDelete();
  void remove(const std::string& id);
  void syncButtons();
  void say(const QString& text);

  KeptGames& kept_;
  Watcher watcher_;
  QLabel* best_ = nullptr;
  QRadioButton* best_first_ = nullptr;
  QRadioButton* newest_first_ = nullptr;
  QTreeWidget* list_ = nullptr;
  QLabel* note_ = nullptr;
  QPushButton* watch_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* delete_ = nullptr;
};

}  // namespace zorbin
