/*
 * Takes each finished game from the keeper, tries to store it, and records the reason in failure_
 * or clears it before telling the listeners.
 */
#include "window/kept_games.h"

#include <cstdio>
#include <utility>

#include "host/host.h"
#include "window/options.h"

namespace zorbin {

// The keeper calls back through the captured this, so the object has to stay at one address.
KeptGames::KeptGames(std::optional<GameStore> store, std::string why)
    : store_(std::move(store)),
      no_store_(std::move(why)),
      keeper_([this](FinishedGame game) { finished(std::move(game)); }) {}

std::optional<GameStore> KeptGames::userStore(std::string& why) {
  if (auto folder = GameStore::default_folder(why)) return GameStore(*folder);
  return std::nullopt;
}

Recorder::Sink KeptGames::sink(Recorder::Sink also) { return keeper_.sink(std::move(also)); }

void KeptGames::attach(Host& host) { keeper_.attach(host); }

// An empty why after the chain means the game was kept; each failing branch therefore has to leave
// a text in it.
void KeptGames::finished(FinishedGame game) {
  std::string why;
  std::optional<std::string> id;
  if (game.not_kept) {
    why = *game.not_kept;
  } else if (!store_) {
    why = no_store_.empty() ? std::string("there is no folder to keep it in") : no_store_;
  } else if ((id = store_->keep(game.recording, game.summary, why))) {
    why.clear();
  } else if (why.empty()) {
    why = "it could not be written";
  }
  if (why.empty()) {
    failure_.reset();
  } else {
    std::fprintf(stderr, "%s: the game was not kept: %s\n", kProgram, why.c_str());
    std::fflush(stderr);
    failure_ = std::move(why);
  }
  // failure_ is settled by now, so both listeners can read the outcome.
  if (finished_) finished_(game, id);
  if (changed_) changed_();
}

}  // namespace zorbin
