// The games the window keeps: every game played, in the user's data folder,
// listed in Game > Games... best first or newest first across a new run of
// the program, watched, saved as a file zorbin-sim replays, deleted; and a
// full disk that loses no game kept before and says so.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "file_size_limit.h"
#include "window/game_window.h"
#include "window/games_dialog.h"
#include "window/kept_games.h"

namespace zorbin {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// zorbin-sim's status for the recording.
int sim_status(const std::string& path) {
  const int status = std::system((ZORBIN_SIM_PATH " --no-trace '" + path + "' 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class GamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(data.isValid());
    run();
  }
  void TearDown() override { stop(); }

  std::string folder() const { return data.filePath("games").toStdString(); }

  // A new run of the program on the same folder: the keeper, the host at
  // seed 2, its window, the host clock at 0.
  void run() {
    stop();
    clock = 0;
    kept = std::make_unique<KeptGames>(GameStore(folder()));
    host = std::make_unique<Host>(2, kept->sink(), kWindowPixelOrder);
    kept->attach(*host);
    win = std::make_unique<GameWindow>(*host, [this] { return clock; });
    win->setKeptGames(*kept);
    win->showCentred();
  }
  void stop() {
    win.reset();
    host.reset();
    kept.reset();
  }

  void to(std::int64_t ms) {
    while (clock < ms) {
      clock = std::min<std::int64_t>(clock + 10, ms);
      win->advanceToClock();
    }
  }
  void key(int qt_key, QEvent::Type type) {
    QKeyEvent event(type, qt_key, Qt::NoModifier);
    QApplication::sendEvent(win->playfield(), &event);
  }
  void hold(int qt_key, std::int64_t ms) {
    key(qt_key, QEvent::KeyPress);
    to(clock + ms);
    key(qt_key, QEvent::KeyRelease);
  }
  // A game that takes a house (with seed 2): Start, a walk right and back, Stop.
  void playAHouse() {
    to(clock + 1500);
    win->startAction()->trigger();
    to(clock + 100);
    hold(Qt::Key_Right, 8000);
    hold(Qt::Key_Left, 8000);
    ASSERT_GT(host->session().form().score, 0);
    win->stopAction()->trigger();
    waitForTheWallClock();
  }
  // A game stopped at its first banner: no score.
  void playNothing() {
    to(clock + 700);
    win->startAction()->trigger();
    to(clock + 500);
    win->stopAction()->trigger();
    waitForTheWallClock();
  }
  // The next game ends at a later millisecond than the last.
  void waitForTheWallClock() {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QDateTime::currentMSecsSinceEpoch() > now + 1; }));
  }

  GamesDialog* openGames() {
    win->gamesAction()->trigger();
    GamesDialog* dialog = win->gamesDialog();
    EXPECT_NE(dialog, nullptr);
    if (dialog) {
      EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
    }
    return dialog;
  }
  // The list's rows, by column: Score, Section.
  static std::vector<std::pair<int, int>> rows(const GamesDialog& dialog) {
    std::vector<std::pair<int, int>> out;
    for (int k = 0; k < dialog.list()->topLevelItemCount(); ++k) {
      const QTreeWidgetItem* item = dialog.list()->topLevelItem(k);
      out.emplace_back(item->text(1).toInt(), item->text(2).toInt());
    }
    return out;
  }
  // The files in the folder, by name.
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> out;
    if (!fs::exists(folder())) return out;
    for (const auto& entry : fs::directory_iterator(folder())) {
      if (entry.path().extension() == ".zs") out[entry.path().filename()] = contents(entry.path());
    }
    return out;
  }
  std::vector<KeptGame> listed(GameOrder order) {
    std::string error;
    auto games = GameStore(folder()).list(order, error);
    EXPECT_EQ(error, "");
    return games;
  }

  QTemporaryDir data;
  std::int64_t clock = 0;
  std::unique_ptr<KeptGames> kept;
  std::unique_ptr<Host> host;
  std::unique_ptr<GameWindow> win;
};

TEST_F(GamesTest, EveryGameIsKeptAndListedAfterARestartBestOrNewestFirst) {
  playAHouse();
  const int house_score = host->session().form().score;
  playNothing();
  // A game in play when the window closes is kept too.
  to(clock + 700);
  win->startAction()->trigger();
  to(clock + 300);
  win->close();
  ASSERT_EQ(files().size(), 3u);
  for (const auto& [name, text] : files()) {
    EXPECT_EQ(sim_status(folder() + "/" + name), 0) << name;
  }

  run();
  GamesDialog* dialog = openGames();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->order(), GameOrder::Best);
  EXPECT_EQ(rows(*dialog), (std::vector<std::pair<int, int>>{{house_score, 1}, {0, 1}, {0, 1}}));
  // The best kept is the high score that outlives the program.
  EXPECT_TRUE(dialog->best()->text().contains(QString::number(house_score)))
      << dialog->best()->text().toStdString();
  const std::vector<KeptGame> newest = listed(GameOrder::Newest);
  ASSERT_EQ(newest.size(), 3u);
  EXPECT_EQ(dialog->chosen(), listed(GameOrder::Best).front().id);

  dialog->newestFirstButton()->click();
  EXPECT_EQ(dialog->order(), GameOrder::Newest);
  EXPECT_EQ(rows(*dialog), (std::vector<std::pair<int, int>>{{0, 1}, {0, 1}, {house_score, 1}}));
  for (int k = 0; k < 3; ++k) {
    const QTreeWidgetItem* item = dialog->list()->topLevelItem(k);
    EXPECT_EQ(item->text(0), GamesDialog::dateText(newest[k].summary.ended_ms));
    EXPECT_EQ(item->text(3), GamesDialog::lengthText(newest[k].summary.length_ms));
  }
  // The game that took a house lasted its 16 s of walking.
  EXPECT_EQ(dialog->list()->topLevelItem(2)->text(3), "0:16");
  // The chosen game stays chosen across the toggle.
  EXPECT_EQ(dialog->chosen(), listed(GameOrder::Best).front().id);
}

TEST(GamesTexts, DatesInLocalTimeAndLengthsInMinutesAndSeconds) {
  const QDateTime local(QDate(2027, 1, 4), QTime(9, 5, 7));
  EXPECT_EQ(GamesDialog::dateText(local.toMSecsSinceEpoch()), "2027-01-04 09:05:07");
  EXPECT_EQ(GamesDialog::lengthText(0), "0:00");
  EXPECT_EQ(GamesDialog::lengthText(59'999), "0:59");
  EXPECT_EQ(GamesDialog::lengthText(754'000), "12:34");
  EXPECT_EQ(GamesDialog::lengthText(3'723'000), "1:02:03");
}

TEST_F(GamesTest, TheDialogPausesTheGameWatchesSavesAndDeletes) {
  playAHouse();
  playNothing();
  to(clock + 700);
  win->startAction()->trigger();
  to(clock + 300);
  GamesDialog* dialog = openGames();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(host->paused());
  const std::vector<KeptGame> best = listed(GameOrder::Best);
  ASSERT_EQ(best.size(), 2u);
  ASSERT_EQ(dialog->chosen(), best[0].id);

  // Watch hands the kept file to a new program.
  std::vector<std::string> watched;
  dialog->setWatcher([&](const std::string& path, std::string&) {
    watched.push_back(path);
    return true;
  });
  dialog->watchButton()->click();
  EXPECT_EQ(watched, std::vector<std::string>{GameStore(folder()).path(best[0].id)});

  // Save as writes a whole recording where the player says.
  const std::string saved = data.filePath("saved game.zs").toStdString();
  dialog->saveButton()->click();
  QFileDialog* files_dialog = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    files_dialog = dialog->findChild<QFileDialog*>("saveGame");
    return files_dialog != nullptr;
  }));
  files_dialog->selectFile(QString::fromStdString(saved));
  // As its Save button does.
  ASSERT_TRUE(QMetaObject::invokeMethod(files_dialog, "accept"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(saved); }));
  EXPECT_TRUE(dialog->note()->text().startsWith("Saved as"))
      << dialog->note()->text().toStdString();
  EXPECT_EQ(contents(saved), contents(GameStore(folder()).path(best[0].id)));
  EXPECT_EQ(sim_status(saved), 0);

  // Delete asks first: Cancel keeps the game, Yes removes it.
  const auto answer = [&](QMessageBox::StandardButton button) {
    dialog->deleteButton()->click();
    QMessageBox* box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
      box = dialog->findChild<QMessageBox*>("deleteGame");
      return box != nullptr && box->isVisible();
    }));
    box->button(button)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !box->isVisible(); }));
  };
  answer(QMessageBox::Cancel);
  EXPECT_EQ(listed(GameOrder::Best).size(), 2u);
  answer(QMessageBox::Yes);
  EXPECT_FALSE(fs::exists(GameStore(folder()).path(best[0].id)));
  EXPECT_EQ(listed(GameOrder::Best), std::vector<KeptGame>{best[1]});
  EXPECT_EQ(rows(*dialog), (std::vector<std::pair<int, int>>{{0, 1}}));
  EXPECT_TRUE(dialog->best()->text().startsWith("Best score kept: 0,"))
      << dialog->best()->text().toStdString();
  // The saved copy is the player's: deleting the kept game leaves it.
  EXPECT_TRUE(fs::exists(saved));

  // Closed, the dialog leaves the game paused until the player goes on.
  dialog->reject();
  ASSERT_TRUE(QTest::qWaitFor([&] { return win->gamesDialog() == nullptr; }));
  EXPECT_TRUE(host->paused());
}

TEST_F(GamesTest, AFullDiskLosesNoGameKeptBeforeAndTheTitleSaysSo) {
  playAHouse();
  const auto before = files();
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(win->windowTitle(), "Zorbin Remake");

  // The second game's recording holds the first one's and more: past a
  // limit of the first one's size, it cannot be written whole.
  with_file_size_limit(before.begin()->second.size(), [&] { playNothing(); });
  EXPECT_EQ(files(), before);
  ASSERT_TRUE(kept->failure());
  EXPECT_TRUE(win->windowTitle().startsWith("Zorbin Remake - game not kept: "))
      << win->windowTitle().toStdString();
  EXPECT_TRUE(win->windowTitle().contains("File too large")) << win->windowTitle().toStdString();
  // Play goes on: no box waits for the player.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  GamesDialog* dialog = openGames();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(rows(*dialog).size(), 1u);
  EXPECT_TRUE(dialog->note()->text().contains("File too large"))
      << dialog->note()->text().toStdString();
  dialog->reject();
  ASSERT_TRUE(QTest::qWaitFor([&] { return win->gamesDialog() == nullptr; }));

  // Room again: the next game is kept, and the title says nothing more.
  playNothing();
  EXPECT_EQ(files().size(), 2u);
  EXPECT_FALSE(kept->failure());
  EXPECT_EQ(win->windowTitle(), "Zorbin Remake");
  for (const auto& [name, text] : files()) {
    EXPECT_EQ(sim_status(folder() + "/" + name), 0) << name;
  }
}

TEST(KeptGamesWithoutAFolder, EachGameSaysWhyItIsNotKept) {
  KeptGames kept(std::nullopt, "no home folder");
  std::int64_t clock = 0;
  Host host(2, kept.sink(), kWindowPixelOrder);
  kept.attach(host);
  GameWindow win(host, [&] { return clock; });
  win.setKeptGames(kept);
  win.startAction()->trigger();
  clock = 500;
  win.stopAction()->trigger();
  EXPECT_EQ(kept.failure(), "no home folder");
  EXPECT_EQ(win.windowTitle(), "Zorbin Remake - game not kept: no home folder");
}

}  // namespace
}  // namespace zorbin
