/*
 * Lists the store's games and watches, copies or deletes the chosen one. The constructor builds
 * the widgets and ends with refresh(), which fills the rows and hides each game's id in its date
 * cell; chosen() reads that id back and the actions start from it. The store is asked of kept_
 * anew each time, since it may be null, and outcomes go to the note label. The save and delete
 * boxes do not block, so their handlers carry the id with them instead of looking at the selection
 * once the player has answered.
 */
#include "window/games_dialog.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdint>
#include <utility>
#include <vector>

#include "window/kept_games.h"

namespace zorbin {

namespace {

// kColumns is the number of columns before it, so a new column goes ahead of it; the header labels
// in the constructor follow the same order.
enum Column { kDate, kScore, kSection, kLength, kColumns };

QString file_text(const std::string& path) { return QFile::decodeName(path.c_str()); }

// A new program of this one's, watching the recording.
bool watch_in_new_program(const std::string& path, std::string& error) {
  const QString program = QCoreApplication::applicationFilePath();
  // The arguments go as a list, so a path with spaces needs no quoting. Success means only that
  // the program started, not that it could read the recording.
  if (QProcess::startDetached(program, {QStringLiteral("--replay"), file_text(path)})) return true;
  error = "cannot start " + QFile::encodeName(program).toStdString();
  return false;
}

}  // namespace

QString GamesDialog::dateText(std::int64_t ended_ms) {
  return QDateTime::fromMSecsSinceEpoch(ended_ms).toLocalTime().toString(
      QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Rounds down to whole seconds and shows hours only when there are some: 65999 ms is 65 s and
// reads 1:05, 3725000 ms is 3725 s and reads 1:02:05. The first number is not padded.
QString GamesDialog::lengthText(std::int64_t length_ms) {
  const std::int64_t seconds = length_ms / 1000;
  const auto two = [](std::int64_t n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
  };
  if (seconds >= 3600) {
    return QString::number(seconds / 3600) + QLatin1Char(':') + two(seconds / 60 % 60) +
           QLatin1Char(':') + two(seconds % 60);
  }
  return QString::number(seconds / 60) + QLatin1Char(':') + two(seconds % 60);
}

GamesDialog::GamesDialog(KeptGames& kept, QWidget* parent)
    : QDialog(parent), kept_(kept), watcher_(watch_in_new_program) {
  setWindowTitle(QStringLiteral("Games"));
  best_ = new QLabel;
  best_->setObjectName(QStringLiteral("bestKept"));
  best_->setTextFormat(Qt::PlainText);

  best_first_ = new QRadioButton(QStringLiteral("&Best first"));
  newest_first_ = new QRadioButton(QStringLiteral("&Newest first"));
  best_first_->setChecked(true);
  auto* order = new QButtonGroup(this);
  order->addButton(best_first_);
  order->addButton(newest_first_);
  // One change of order toggles both buttons, and only the one going on refills the list. The
  // connection comes after the first setChecked(), which would otherwise call refresh() before
  // list_ exists.
  connect(order, &QButtonGroup::buttonToggled, this, [this](QAbstractButton*, bool on) {
    if (on) refresh();
  });
  auto* order_row = new QHBoxLayout;
  order_row->addWidget(best_first_);
  order_row->addWidget(newest_first_);
  order_row->addStretch();

  list_ = new QTreeWidget;
  list_->setColumnCount(kColumns);
  list_->setHeaderLabels({QStringLiteral("Date"), QStringLiteral("Score"),
                          QStringLiteral("Section"), QStringLiteral("Length")});
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setAllColumnsShowFocus(true);
  list_->header()->setStretchLastSection(false);
  list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // Has to follow the call above, which sets the mode of all columns at once; the date then takes
  // the spare width.
  list_->header()->setSectionResizeMode(kDate, QHeaderView::Stretch);
  list_->setMinimumSize(440, 260);
  connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { syncButtons(); });
  connect(list_, &QTreeWidget::itemActivated, this, [this] { watch(); });

  note_ = new QLabel;
  note_->setObjectName(QStringLiteral("gamesNote"));
  note_->setTextFormat(Qt::PlainText);
  note_->setWordWrap(true);

  auto* box = new QDialogButtonBox(QDialogButtonBox::Close);
  watch_ = box->addButton(QStringLiteral("&Watch"), QDialogButtonBox::ActionRole);
  save_ = box->addButton(QStringLiteral("&Save as..."), QDialogButtonBox::ActionRole);
  delete_ = box->addButton(QStringLiteral("&Delete"), QDialogButtonBox::DestructiveRole);
  // Push buttons in a dialog are auto-default, which lets Enter press them; left so, Enter could
  // set off one of these, Delete included.
  for (QPushButton* b : {watch_, save_, delete_}) b->setAutoDefault(false);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(watch_, &QPushButton::clicked, this, [this] { watch(); });
  connect(save_, &QPushButton::clicked, this, [this] { saveAs(); });
  connect(delete_, &QPushButton::clicked, this, [this] { askDelete(); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(best_);
  layout->addLayout(order_row);
  layout->addWidget(list_);
  layout->addWidget(note_);
  layout->addWidget(box);
  // Comes once the labels, the list and the three buttons are made, as it writes to them.
  refresh();
  list_->setFocus();
}

// The radio buttons are the only record of the order, so there is no field to keep in step with
// them.
GameOrder GamesDialog::order() const {
  return newest_first_->isChecked() ? GameOrder::Newest : GameOrder::Best;
}

// A real change reaches refresh() through buttonToggled; setting the order already shown toggles
// nothing and reads nothing.
void GamesDialog::setOrder(GameOrder order) {
  (order == GameOrder::Newest ? newest_first_ : best_first_)->setChecked(true);
}

// Nothing when no row is selected, as in an empty list. The list allows a single selection, so the
// first item is the whole of it.
std::optional<std::string> GamesDialog::chosen() const {
  const QList<QTreeWidgetItem*> items = list_->selectedItems();
  if (items.isEmpty()) return std::nullopt;
  return items.front()->data(kDate, Qt::UserRole).toString().toStdString();
}

void GamesDialog::refresh() {
  // Taken before clear(), which deletes the rows and the selection with them.
  const std::optional<std::string> was = chosen();
  list_->clear();
  GameStore* store = kept_.store();
  if (!store) {
    best_->setText(QStringLiteral("No games are kept: ") + QString::fromStdString(kept_.noStore()));
    syncButtons();
    return;
  }
  std::string error;
  const std::vector<KeptGame> games = store->list(order(), error);
  QTreeWidgetItem* again = nullptr;
  for (const KeptGame& game : games) {
    // Made with the list as parent, the item is appended to it and owned by it, so the rows keep
    // the order the store gave.
    auto* item = new QTreeWidgetItem(list_);
    item->setText(kDate, dateText(game.summary.ended_ms));
    item->setText(kScore, QString::number(game.summary.score));
    item->setText(kSection, QString::number(game.summary.section));
    item->setText(kLength, lengthText(game.summary.length_ms));
    for (const int c : {kScore, kSection, kLength}) {
      item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    item->setData(kDate, Qt::UserRole, QString::fromStdString(game.id));
    if (was && game.id == *was) again = item;
  }
  // When the chosen game is gone, or none was chosen, the first row is taken, so a list with games
  // in it has one chosen.
  if (!again && list_->topLevelItemCount() > 0) again = list_->topLevelItem(0);
  if (again) list_->setCurrentItem(again);

  // The best is asked of the store only when the listing gave no error, and is not read off the
  // first row, which under newest first may be another game.
  if (!error.empty()) {
    best_->setText(QStringLiteral("The games cannot be read: ") + QString::fromStdString(error));
  } else if (const std::optional<KeptGame> best = store->best(error); best) {
    best_->setText(QStringLiteral("Best score kept: %1, section %2, on %3")
                       .arg(best->summary.score)
                       .arg(best->summary.section)
                       .arg(dateText(best->summary.ended_ms)));
  } else {
    best_->setText(QStringLiteral("No game kept yet: every game played is kept here."));
  }
  // A game that was not kept has no row to show for it, so the note tells of it. Without a failure
  // the note keeps its text.
  if (kept_.failure()) {
    say(QStringLiteral("The last game was not kept: ") + QString::fromStdString(*kept_.failure()));
  }
  // Refilling need not raise itemSelectionChanged, as when an empty list stays empty, so the
  // buttons are set here in any case.
  syncButtons();
}

void GamesDialog::syncButtons() {
  const bool any = chosen().has_value();
  for (QPushButton* b : {watch_, save_, delete_}) b->setEnabled(any);
}

void GamesDialog::say(const QString& text) { note_->setText(text); }

void GamesDialog::watch() {
  GameStore* store = kept_.store();
  const auto id = chosen();
  // A row's activation comes here too, not only the button, so being disabled is not enough of a
  // check.
  if (!store || !id) return;
  std::string error;
  // watcher_ has to hold something callable: an empty one given to setWatcher() would throw here.
  if (watcher_(store->path(*id), error)) {
    say(QStringLiteral("The game plays in a window of its own."));
  } else {
    say(QStringLiteral("It cannot be watched: ") + QString::fromStdString(error));
  }
}

void GamesDialog::saveAs() {
  const auto id = chosen();
  if (!kept_.store() || !id) return;
  // Read from the id alone, without the store; when that yields nothing, the plain file name above
  // is offered.
  const std::optional<GameSummary> summary = GameStore::summary_of(*id);
  QString name = QStringLiteral("zorbin-game.zs");
  if (summary) {
    // The time has dashes where the list shows colons, which some file systems refuse in a name. A
    // score of 1200 ends the name in score-1200.zs.
    name = QStringLiteral("zorbin-game_%1_score-%2.zs")
               .arg(QDateTime::fromMSecsSinceEpoch(summary->ended_ms)
                        .toLocalTime()
                        .toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")))
               .arg(summary->score);
  }
  auto* files =
      new QFileDialog(this, QStringLiteral("Save the game as"), QDir::home().filePath(name),
                      QStringLiteral("Recordings (*.zs);;All files (*)"));
  files->setObjectName(QStringLiteral("saveGame"));
  files->setAcceptMode(QFileDialog::AcceptSave);
  files->setFileMode(QFileDialog::AnyFile);
  files->setAttribute(Qt::WA_DeleteOnClose);
  // The id is copied into the handler because the selection may have changed by the time a file is
  // picked, and the store is looked up again then. With this dialog as context, the connection
  // ends when it is destroyed.
  connect(files, &QFileDialog::fileSelected, this, [this, game = *id](const QString& file) {
    GameStore* store = kept_.store();
    if (!store || file.isEmpty()) return;
    std::string error;
    if (store->save_as(game, QFile::encodeName(file).toStdString(), error)) {
      say(QStringLiteral("Saved as ") + file);
      return;
    }
    say(QStringLiteral("Not saved: ") + QString::fromStdString(error));
    // The note alone is easily missed, so a failed copy also gets a box; it opens without blocking
    // and deletes itself when closed.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Game not saved"),
                                QString::fromStdString(error), QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("gameNotSaved"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
  });
  files->open();
}

void GamesDialog::askDelete() {
  const auto id = chosen();
  if (!kept_.store() || !id) return;
  QString what = QStringLiteral("this game");
  if (const auto summary = GameStore::summary_of(*id)) {
    what = QStringLiteral("the game of %1 (score %2)")
               .arg(dateText(summary->ended_ms))
               .arg(summary->score);
  }
  auto* box =
      new QMessageBox(QMessageBox::Question, QStringLiteral("Delete the game"),
                      QStringLiteral("Delete %1? Its recording is gone for good.").arg(what),
                      QMessageBox::Yes | QMessageBox::Cancel, this);
  box->setObjectName(QStringLiteral("deleteGame"));
  // Enter pressed out of habit then cancels instead of deleting.
  box->setDefaultButton(QMessageBox::Cancel);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // finished comes however the box is closed, Escape included, so only a click on Yes leads to
  // remove(). The box is still there to be asked, as deletion on close waits for the event loop.
  connect(box, &QMessageBox::finished, this, [this, box, game = *id] {
    if (box->clickedButton() == box->button(QMessageBox::Yes)) remove(game);
  });
  box->open();
}

void GamesDialog::remove(const std::string& id) {
  GameStore* store = kept_.store();
  if (!store) return;
  std::string error;
  if (store->remove(id, error)) {
    // Comes before the note is set, because refresh() may write an earlier failure there and would
    // cover the message. When the removal fails the list is not read again, and the row stays
    // chosen.
    refresh();
    say(QStringLiteral("The game is deleted."));
  } else {
    say(QStringLiteral("Not deleted: ") + QString::fromStdString(error));
  }
}

}  // namespace zorbin
