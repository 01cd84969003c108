#include "host/game_keeper.h"

#include <chrono>
#include <utility>

#include "host/host.h"

namespace zorbin {
namespace {

std::int64_t wall_clock_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string size_text(std::size_t bytes) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

GameKeeper::GameKeeper(Finished finished, std::size_t max_bytes)
    : finished_(std::move(finished)), max_bytes_(max_bytes) {}

Recorder::Sink GameKeeper::sink(Recorder::Sink also) {
  also_ = std::move(also);
  return [this](std::string_view l) { return line(l); };
}

void GameKeeper::attach(Host& host) {
  host_ = &host;
  host.on_game_end([this] { game_ended(); });
}

bool GameKeeper::line(std::string_view l) {
  if (capture_) {
    capture_->append(l);
    capture_->push_back('\n');
    return true;
  }
  // The recorder writes `menu start` as Start runs, so the session's clock
  // is the Start's and a replay that gave it is still playing.
  if (l == "menu start" && host_) {
    if (host_->replay_state() == ReplayState::Playing) {
      start_.reset();
    } else {
      start_ = host_->session().now();
    }
  }
  if (!too_long_) {
    if (text_.size() + l.size() + 1 > max_bytes_) {
      too_long_ = true;
      std::string().swap(text_);
    } else {
      text_.append(l);
      text_.push_back('\n');
    }
  }
  if (also_ && !also_failed_) also_failed_ = !also_(l);
  // The recorder goes on whatever became of --record's file: the games of
  // the run are still kept from its lines.
  return true;
}

void GameKeeper::game_ended() {
  const std::optional<std::int64_t> start = std::exchange(start_, std::nullopt);
  if (!start || !host_) return;  // a game a replay started
  const Frmzorbin& form = host_->session().form();
  FinishedGame game;
  game.summary.ended_ms = wall_clock_ms();
  game.summary.score = form.score;
  game.summary.section = form.section;
  game.summary.length_ms = host_->session().now() - *start;
  if (too_long_) {
    game.not_kept = "the program's recording grew past " + size_text(max_bytes_) +
                    ", so no game of this run is kept any more (--record keeps it all)";
  } else {
    // The closing lines as they would be now, taken aside: the run's
    // recording goes on as it was, and --record's file never gets them.
    std::string end;
    capture_ = &end;
    host_->write_recording_end();
    capture_ = nullptr;
    game.recording.reserve(text_.size() + end.size());
    game.recording.append(text_).append(end);
  }
  finished_(std::move(game));
}

}  // namespace zorbin
