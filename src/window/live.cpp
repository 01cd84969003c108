#include "window/live.h"

#include <QMessageBox>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <exception>
#include <utility>

#include "host/host.h"
#include "window/kept_games.h"
#include "window/options.h"

namespace zorbin {

namespace {

// A seed is a short answer; a game is proved by the server before it
// answers, which for a long game on a busy server takes a while.
constexpr net::Limits kSeedLimits{std::chrono::seconds(10), std::chrono::seconds(20)};
constexpr net::Limits kGameLimits{std::chrono::seconds(10), std::chrono::seconds(90)};

// A word for a shell command line, quoted where it needs to be.
std::string shell_word(const std::string& word) {
  if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                              "0123456789-_./:=+,@") == std::string::npos) {
    return word;
  }
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

void say(const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", kProgram, text.c_str());
  std::fflush(stderr);
}

// What the answer of a listed game says: its table and place.
std::string listed_text(const net::GameAnswer& a) {
  std::string text = a.before ? "listed before, on the " : "on the ";
  text += a.table + " table";
  if (a.rank) text += " at place " + std::to_string(*a.rank);
  text += ": " + std::to_string(a.score) + " points, section " + std::to_string(a.section);
  if (a.not_live) text += " (not on the live table: " + *a.not_live + ")";
  return text;
}

}  // namespace

std::optional<LivePlayer> live_player(const Options& options, std::string& why) {
  const std::string& server = *options.live;
  if (const auto problem = net::server_problem(server)) {
    why = net::shown_text(*problem);
    return std::nullopt;
  }
  try {
    const std::filesystem::path keys = net::key_file();
    std::string name;
    if (options.name) {
      name = *options.name;
    } else {
      const std::vector<std::string> names = net::kept_names(keys);
      if (names.size() != 1) {
        why = names.empty() ? "--live needs the name to play under: give --name NAME (its key is "
                              "then kept in " +
                                  keys.string() + ")"
                            : keys.string() +
                                  " keeps the keys of several names: say which with "
                                  "--name NAME";
        return std::nullopt;
      }
      name = names.front();
    }
    if (name.empty()) {
      why = "the name to play under is empty";
      return std::nullopt;
    }
    std::string key = net::key_for(keys, name);
    return LivePlayer{server, std::move(name), std::move(key)};
  } catch (const std::exception& e) {
    why = e.what();
    return std::nullopt;
  }
}

LiveTable::LiveTable(LivePlayer player)
    : server_(std::move(player.server)),
      name_(std::move(player.name)),
      key_(std::move(player.key)) {}

LiveTable::~LiveTable() {
  // The worker uses nothing but this object, so the host and the games
  // kept may be gone already.
  if (!worker_.joinable()) return;
  cancel_ = true;
  worker_.join();
  // The answer the window did not get to show.
  std::lock_guard lock(mutex_);
  if (!answer_) return;
  if (answer_->outcome == net::GameAnswer::Outcome::Listed) {
    say("the game is listed: " + listed_text(*answer_) + ": " +
        net::entry_page(server_, answer_->id));
  } else if (given_up_) {
    // The server may have listed it all the same.
    say("the program ended before the table answered, so the game may not be listed; " +
        keptText(true));
  } else {
    const bool later = answer_->outcome == net::GameAnswer::Outcome::Unreached;
    say("the game is not listed: " + answer_->problem + "; " + keptText(later));
  }
}

std::optional<std::uint64_t> LiveTable::askSeed(std::string& why) {
  const net::SeedAnswer answer =
      net::read_seed_answer(net::send(net::seed_request(server_, name_, key_), kSeedLimits));
  if (!answer.seed) {
    why = "no live seed from " + net::shown_text(server_) + ": " + answer.problem;
    return std::nullopt;
  }
  say("playing for the table at " + net::shown_text(server_) + " as " + net::shown_text(name_) +
      ", on the live seed " + std::to_string(*answer.seed) +
      (answer.expires.empty() ? std::string() : " (good until " + answer.expires + ")"));
  return answer.seed;
}

void LiveTable::attach(KeptGames& kept, const Host& host, QWidget* window) {
  kept_ = &kept;
  host_ = &host;
  window_ = window;
  kept.setFinished([this](const FinishedGame& game, const std::optional<std::string>& id) {
    gameEnded(game, id);
  });
}

void LiveTable::gameEnded(const FinishedGame& game, const std::optional<std::string>& id) {
  if (std::exchange(live_game_over_, true)) return;  // a later game of the run: not live
  if (id && kept_ && kept_->store()) {
    path_ = kept_->store()->path(*id);
  } else {
    not_kept_ = kept_ && kept_->failure() ? *kept_->failure() : std::string("no reason given");
  }
  if (host_ && host_->ended()) {
    // The program is ending with the game: nothing waits for a server now.
    say("the live game ended with the program and was not sent; " + keptText(true));
    return;
  }
  if (game.recording.empty()) {
    say("the live game cannot be sent: " + game.not_kept.value_or("its recording is not held"));
    show(false, net::shown_text(name_) + "'s game cannot be sent to the table: " +
                    game.not_kept.value_or("its recording is not held") + ".");
    return;
  }
  say("sending the game to the table at " + net::shown_text(server_));
  worker_ = std::thread([this, request = net::game_request(server_, name_, key_, game.recording)] {
    const net::Reply reply = net::send(request, kGameLimits, &cancel_);
    net::GameAnswer answer = net::read_game_answer(reply);
    {
      std::lock_guard lock(mutex_);
      answer_ = std::move(answer);
      given_up_ = reply.cancelled;
    }
    QMetaObject::invokeMethod(
        this, [this] { answered(); }, Qt::QueuedConnection);
  });
}

void LiveTable::answered() {
  if (worker_.joinable()) worker_.join();
  std::optional<net::GameAnswer> answer;
  {
    std::lock_guard lock(mutex_);
    answer = std::exchange(answer_, std::nullopt);
  }
  if (!answer) return;
  constexpr const char* kNext =
      "The next games in this window are not sent: start the game with --live again to play "
      "for the table again.";
  const std::string whose = net::shown_text(name_) + "'s game is ";
  if (answer->outcome == net::GameAnswer::Outcome::Listed) {
    const std::string page = net::entry_page(server_, answer->id);
    say("the game is listed: " + listed_text(*answer) + ": " + page);
    show(true, whose + listed_text(*answer) + ".\n\n" + page + "\n\n" + kNext);
    return;
  }
  const bool later = answer->outcome == net::GameAnswer::Outcome::Unreached;
  say("the game is not listed: " + answer->problem + "; " + keptText(later));
  std::string kept = keptText(later);
  kept[0] = 'I';  // "its recording ..." begins the paragraph
  show(false, whose + "not listed: " + answer->problem + ".\n\n" + kept + ".\n\n" + kNext);
}

std::string LiveTable::keptText(bool send_again) const {
  if (!path_) return "its recording could not be kept either: " + not_kept_;
  std::string text = "its recording is kept in " + *path_;
  if (send_again) {
    text += " (send it again with: zorbin-scores submit " + shell_word(*path_) + " --name " +
            shell_word(name_) + " --server " + shell_word(net::shown_text(server_)) + ")";
  }
  return text;
}

void LiveTable::show(bool listed, const std::string& text) {
  if (!window_) return;
  auto* box = new QMessageBox(listed ? QMessageBox::Information : QMessageBox::Warning,
                              QStringLiteral("Score table"), QString(), QMessageBox::Ok, window_);
  box->setObjectName(QStringLiteral("liveAnswer"));
  // What a server sent is shown as the characters it is, never as markup.
  box->setTextFormat(Qt::PlainText);
  box->setText(QString::fromStdString(text));
  // The address and the command can be copied from it.
  box->setTextInteractionFlags(Qt::TextSelectableByMouse);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // It does not take the keyboard from a game the player has started since.
  box->setAttribute(Qt::WA_ShowWithoutActivating);
  box->setModal(false);
  box->show();
}

}  // namespace zorbin
