/*
 * Keeps finished games as files in one folder, each file's name carrying the game's summary and a
 * random tag, so that listing and ranking read names and open no file. keep() writes under a
 * temporary name, flushes, renames to the name from name_of(), flushes the folder and then, if it
 * holds the folder's lock, prunes what to_keep() does not choose. summary_of() is the way back
 * from a name, and the test by which listing, remove() and save_as() tell a kept game from other
 * files. No list is held in memory: the folder is read afresh each time.
 */
#include "recording/game_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <unordered_set>
#include <utility>

namespace zorbin {
namespace {

// summary_of() wants a number first, so a name with this prefix never shows up in a list while its
// game is half written.
constexpr std::string_view kTemporaryPrefix = ".tmp-";
constexpr std::string_view kTemporarySuffix = ".part";
// A temporary file older than this is what a program that crashed while
// keeping a game left behind.
constexpr auto kStaleTemporary = std::chrono::minutes(10);
// 9999-12-31 23:59:59.999 UTC, the last moment a name can say.
constexpr std::int64_t kLastNamedMs = 253402300799999;

std::string why(int e) { return std::strerror(e); }

// Any failure but EINTR comes back as -1 with errno still set for the caller to report.
int open_retrying(const char* path, int flags, mode_t mode = 0) {
  for (;;) {
    const int fd = ::open(path, flags, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// Closes a descriptor when it goes.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // When nothing is held no close runs here, so the errno of the open that gave `fd` survives the
  // call. The retry loops in keep() and save_as() read it straight afterwards.
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Closes it now, saying whether the close went well.
  bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

 private:
  // -1 when nothing is held. close() sets it back to -1 first, so the destructor cannot close the
  // same number again after the system has given it to another file.
  int fd_;
};

std::uint64_t random_tag() {
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

// Always 16 digits, padded with zeros: 42 gives 000000000000002a. The buffer has one place more
// for the terminator.
std::string hex16(std::uint64_t v) {
  char out[17];
  std::snprintf(out, sizeof out, "%016" PRIx64, v);
  return out;
}

// Writes all of [data, data + size) at the file's position; 0 or the errno.
int write_all(int fd, const char* data, std::size_t size) {
  // One write may take only part of the data, so the loop goes on from what was taken.
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // A write that takes nothing and reports no error sets no errno; it counts as a full disk,
      // which also keeps the loop from running forever.
      return n < 0 ? errno : ENOSPC;
    }
  }
  return 0;
}

int fsync_retrying(int fd) {
  for (;;) {
    if (::fsync(fd) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

// Makes `folder` and its missing parents, each new one 0700; 0 or the errno.
int make_folders(const std::string& folder) {
  // Each prefix that ends before a '/' or at the end is made in turn: "/a/b" makes "/a", then
  // "/a/b". Starting at 1 passes over a leading '/', which would give an empty name.
  for (std::size_t at = 1; at <= folder.size(); ++at) {
    if (at != folder.size() && folder[at] != '/') continue;
    const std::string prefix = folder.substr(0, at);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  // mkdir also says EEXIST when the name is a regular file, so only this look at the result shows
  // that a folder is there.
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// The lock on a folder of games, taken for as long as it lives when it can
// be had within `wait`.
class FolderLock {
 public:
  // The lock belongs to the open descriptor and goes when fd_ is closed, also when the program
  // dies. The ".lock" file itself stays in the folder. A failure to open it just leaves held()
  // false.
  FolderLock(int dirfd, std::chrono::milliseconds wait)
      : fd_(::openat(dirfd, ".lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_.get() < 0) return;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
      // flock has no time limit of its own, so it is tried without blocking every 5 ms until the
      // deadline. The try comes before the clock is looked at, so a wait of 0 still tries once.
      if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) {
        held_ = true;
        return;
      }
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  bool held() const { return held_; }

 private:
  Fd fd_;
  bool held_ = false;
};

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Best puts the higher score first and, of equal scores, the game that ended earlier; any other
// order puts the latest first. Two games of 500 that ended at 1000 and 2000 ms come in that
// sequence for Best and reversed for Newest. The id settles full ties, so the result does not
// depend on the folder's own order.
bool before(const KeptGame& a, const KeptGame& b, GameOrder order) {
  const GameSummary& x = a.summary;
  const GameSummary& y = b.summary;
  if (order == GameOrder::Best) {
    if (x.score != y.score) return x.score > y.score;
    if (x.ended_ms != y.ended_ms) return x.ended_ms < y.ended_ms;
    return a.id < b.id;
  }
  if (x.ended_ms != y.ended_ms) return x.ended_ms > y.ended_ms;
  return a.id > b.id;
}

void sort_games(std::vector<KeptGame>& games, GameOrder order) {
  std::sort(games.begin(), games.end(),
            [order](const KeptGame& a, const KeptGame& b) { return before(a, b, order); });
}

// The games whose names are in the folder; nothing and errno when it
// cannot be read (ENOENT: it is not there).
std::optional<std::vector<KeptGame>> read_folder(const std::string& folder, int& error) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) {
    error = errno;
    return std::nullopt;
  }
  std::vector<KeptGame> games;
  for (;;) {
    // readdir returns null both at the end and on an error; only an errno cleared beforehand tells
    // them apart.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) break;
    const std::string_view name = entry->d_name;
    if (const auto summary = GameStore::summary_of(name)) {
      games.push_back({std::string(name), *summary});
    }
  }
  // Saved before closedir, which may change errno.
  error = errno;
  ::closedir(dir);
  if (error != 0) return std::nullopt;
  return games;
}

bool is_temporary(std::string_view name) {
  return name.starts_with(kTemporaryPrefix) && name.ends_with(kTemporarySuffix);
}

}  // namespace

// Tries XDG_DATA_HOME, then HOME, then the user's entry in the password database. Only a path that
// starts with '/' counts; an empty or relative one is passed over, as the folder would otherwise
// depend on where the program was started.
std::optional<std::string> GameStore::default_folder(std::string& error) {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return std::string(data) + "/zorbin-remake/games";
  std::string home;
  if (const char* h = std::getenv("HOME"); h && h[0] == '/') {
    home = h;
  } else {
    // Holds the text that found->pw_dir points to, so the path is copied into `home` before the
    // buffer goes.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/') {
      home = found->pw_dir;
    }
  }
  if (home.empty()) {
    error = "no folder to keep games in: neither XDG_DATA_HOME nor HOME is set";
    return std::nullopt;
  }
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  // The root becomes empty so that the path below starts with one slash, not two.
  if (home == "/") home.clear();
  return home + "/.local/share/zorbin-remake/games";
}

GameStore::GameStore(std::string folder, std::chrono::milliseconds lock_wait)
    : folder_(std::move(folder)), lock_wait_(lock_wait) {}

std::string GameStore::path(const std::string& id) const { return folder_ + "/" + id; }

// An end of 86400001 ms, score 500, section 3, length 60000 and tag 42 give
// "1970-01-02_00-00-00.001_score-500_section-3_length-60000_000000000000002a.zs". summary_of() has
// to change together with this format, or games already kept drop out of the lists.
std::string GameStore::name_of(const GameSummary& summary, std::uint64_t tag) {
  using namespace std::chrono;
  // Clamped so that the year has four digits: a time before 1970 is named as 0, the first moment
  // of 1970.
  const sys_time<milliseconds> t{
      milliseconds{std::clamp<std::int64_t>(summary.ended_ms, 0, kLastNamedMs)}};
  const auto day = floor<days>(t);
  const year_month_day date{day};
  const hh_mm_ss time{t - day};
  // The longest name, with every number at its widest, is 109 characters. summary_of() uses the
  // same 160 as its limit.
  char out[160];
  std::snprintf(out, sizeof out,
                "%04d-%02u-%02u_%02d-%02d-%02d.%03d_score-%" PRId32 "_section-%" PRId32
                "_length-%" PRId64 "_%016" PRIx64 ".zs",
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()),
                static_cast<int>(time.subseconds().count()), summary.score, summary.section,
                summary.length_ms, tag);
  return out;
}

// Parses the name, then builds it again with name_of() and compares, because sscanf is lenient:
// "score-0500" reads as 500 but would be written "score-500", so that name is refused.
std::optional<GameSummary> GameStore::summary_of(std::string_view name) {
  if (name.size() >= 160) return std::nullopt;
  const std::string text(name);
  int year = 0;
  unsigned month = 0;
  unsigned day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int milli = 0;
  GameSummary s;
  std::uint64_t tag = 0;
  int end = 0;
  const int got = std::sscanf(text.c_str(),
                              "%4d-%2u-%2u_%2d-%2d-%2d.%3d_score-%" SCNd32 "_section-%" SCNd32
                              "_length-%" SCNd64 "_%16" SCNx64 ".zs%n",
                              &year, &month, &day, &hour, &minute, &second, &milli, &s.score,
                              &s.section, &s.length_ms, &tag, &end);
  // The tag is the eleventh value, so a count of 11 does not yet prove that ".zs" followed. `end`
  // is set only after it matched, and equals the length only when nothing comes after.
  if (got != 11 || end != static_cast<int>(text.size())) return std::nullopt;
  using namespace std::chrono;
  const year_month_day date{std::chrono::year{year}, std::chrono::month{month},
                            std::chrono::day{day}};
  if (!date.ok() || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
      second > 59 || milli < 0) {
    return std::nullopt;
  }
  const auto t =
      sys_days{date} + hours{hour} + minutes{minute} + seconds{second} + milliseconds{milli};
  s.ended_ms = t.time_since_epoch().count();
  // Only the name the store writes for it: one spelling of each number.
  if (name_of(s, tag) != name) return std::nullopt;
  return s;
}

// The newest kNewest games joined with the best kBest, each id once. Were both limits 2, scores
// 10, 40, 30, 20 from oldest to newest would keep 20 and 30 as newest and add 40 as best; 10 would
// go.
std::vector<std::string> GameStore::to_keep(std::vector<KeptGame> games) {
  std::vector<std::string> keep;
  sort_games(games, GameOrder::Newest);
  for (std::size_t k = 0; k < games.size() && k < kNewest; ++k) keep.push_back(games[k].id);
  sort_games(games, GameOrder::Best);
  for (std::size_t k = 0; k < games.size() && k < kBest; ++k) {
    if (std::find(keep.begin(), keep.end(), games[k].id) == keep.end()) {
      keep.push_back(games[k].id);
    }
  }
  return keep;
}

std::optional<std::string> GameStore::keep(std::string_view recording, const GameSummary& summary,
                                           std::string& error) {
  const auto fail = [&](const std::string& what) {
    error = "cannot keep the game in '" + folder_ + "': " + what +
            " (every game kept before is still there)";
    return std::nullopt;
  };
  if (const int e = make_folders(folder_); e != 0) return fail(why(e));
  const Fd dir(open_retrying(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return fail(why(errno));
  // The game is kept whether or not the lock was had in time; only the pruning at the end depends
  // on it.
  const FolderLock lock(dir.get(), lock_wait_);

  std::string temporary;
  std::uint64_t tag = 0;
  Fd file;
  for (int attempt = 0; attempt < 100 && file.get() < 0; ++attempt) {
    tag = random_tag();
    temporary = std::string(kTemporaryPrefix) + hex16(tag) + std::string(kTemporarySuffix);
    file.reset(
        ::openat(dir.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (file.get() < 0 && errno != EEXIST) return fail(why(errno));
  }
  if (file.get() < 0) return fail(why(EEXIST));
  // A half-written file never stays behind.
  const auto drop = [&](int e) {
    ::unlinkat(dir.get(), temporary.c_str(), 0);
    return fail(why(e));
  };
  if (const int e = write_all(file.get(), recording.data(), recording.size()); e != 0) {
    return drop(e);
  }
  // Flushed before the rename, so that a crash cannot leave a game's final name on contents that
  // never reached the disk.
  if (const int e = fsync_retrying(file.get()); e != 0) return drop(e);
  // Closing can still report a failed write, so it is checked while the temporary file can be
  // dropped.
  if (!file.close()) return drop(errno);

  std::string name;
  for (int attempt = 0;; ++attempt) {
    // The first try reuses the temporary file's tag; a name already taken gets a fresh one.
    name = name_of(summary, attempt == 0 ? tag : random_tag());
    if (::renameat2(dir.get(), temporary.c_str(), dir.get(), name.c_str(), RENAME_NOREPLACE) == 0) {
      break;
    }
    if (errno == EEXIST && attempt < 100) continue;
    if (errno != EINVAL && errno != ENOSYS) return drop(errno);
    // A file system that cannot refuse to replace: the random tag alone
    // keeps the name new.
    if (::renameat(dir.get(), temporary.c_str(), dir.get(), name.c_str()) == 0) break;
    return drop(errno);
  }
  // The temporary name is gone by now, so there is nothing to drop: the game's file stays although
  // the caller gets no id.
  if (const int e = fsync_retrying(dir.get()); e != 0) {
    error = "the game was written into '" + folder_ + "' but the folder could not be flushed to " +
            "the disk: " + why(e) + " (a crash may lose it)";
    return std::nullopt;
  }
  error.clear();
  if (lock.held()) prune(name);
  return name;
}

void GameStore::prune(const std::string& kept_id) {
  int e = 0;
  const auto games = read_folder(folder_, e);
  // With no full list of the games nothing is removed.
  if (!games) return;
  std::vector<std::string> keep = to_keep(*games);
  // The game just kept stays, even when a clock set back makes it old.
  keep.push_back(kept_id);
  const std::unordered_set<std::string> kept(keep.begin(), keep.end());
  const Fd dir(open_retrying(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return;
  for (const KeptGame& g : *games) {
    if (!kept.contains(g.id)) ::unlinkat(dir.get(), g.id.c_str(), 0);
  }
  // What a crash left while keeping a game: every program that keeps one
  // holds the lock while its temporary file is new, or is done with it
  // long before it is stale.
  if (DIR* d = ::opendir(folder_.c_str())) {
    const auto stale = std::chrono::system_clock::now() - kStaleTemporary;
    while (const dirent* entry = ::readdir(d)) {
      if (!is_temporary(entry->d_name)) continue;
      struct stat st {};
      // Looks at a link itself, not its target, so the test for a regular file below leaves links
      // alone.
      if (::fstatat(dir.get(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      const auto changed = std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec);
      if (S_ISREG(st.st_mode) && changed < stale) ::unlinkat(dir.get(), entry->d_name, 0);
    }
    ::closedir(d);
  }
  fsync_retrying(dir.get());
}

// A folder that does not exist yet gives an empty list and no error. After an empty result only
// `error` tells a failed read from no games.
std::vector<KeptGame> GameStore::list(GameOrder order, std::string& error) const {
  error.clear();
  int e = 0;
  auto games = read_folder(folder_, e);
  if (!games) {
    if (e != ENOENT) error = "cannot read the games in '" + folder_ + "': " + why(e);
    return {};
  }
  sort_games(*games, order);
  return std::move(*games);
}

std::optional<KeptGame> GameStore::best(std::string& error) const {
  const std::vector<KeptGame> games = list(GameOrder::Best, error);
  if (games.empty()) return std::nullopt;
  return games.front();
}

bool GameStore::remove(const std::string& id, std::string& error) {
  // A name that passes has no '/' in it, so the path built from it stays within the folder.
  if (!summary_of(id)) {
    error = "'" + id + "' is not a game kept in '" + folder_ + "'";
    return false;
  }
  if (::unlink(path(id).c_str()) != 0) {
    // A game already gone counts as removed.
    if (errno == ENOENT) return true;
    error = "cannot remove the game '" + path(id) + "': " + why(errno);
    return false;
  }
  const Fd dir(open_retrying(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) fsync_retrying(dir.get());
  return true;
}

bool GameStore::save_as(const std::string& id, const std::string& destination,
                        std::string& error) const {
  const auto fail = [&](const std::string& what) {
    error = "cannot save the game as '" + destination + "': " + what;
    return false;
  };
  if (!summary_of(id)) return fail("'" + id + "' is not a game kept in '" + folder_ + "'");
  const Fd from(open_retrying(path(id).c_str(), O_RDONLY | O_CLOEXEC));
  if (from.get() < 0) return fail(why(errno));

  const std::string folder = folder_of(destination);
  const auto slash = destination.rfind('/');
  const std::string base = slash == std::string::npos ? destination : destination.substr(slash + 1);
  std::string temporary;
  Fd to;
  for (int attempt = 0; attempt < 100 && to.get() < 0; ++attempt) {
    // The copy is made in the destination's own folder, since a rename cannot cross file systems:
    // "out.zs" is first written as "./.out.zs.", 16 hex digits and ".part".
    temporary.assign(folder).append("/.").append(base).append(".");
    temporary.append(hex16(random_tag())).append(".part");
    // 0666 less the user's umask, as for an ordinary new file, where the store's own files are
    // 0600.
    to.reset(open_retrying(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (to.get() < 0 && errno != EEXIST) return fail(why(errno));
  }
  if (to.get() < 0) return fail(why(EEXIST));
  const auto drop = [&](int e) {
    ::unlink(temporary.c_str());
    return fail(why(e));
  };
  std::vector<char> buffer(std::size_t{1} << 16);
  for (;;) {
    const ssize_t n = ::read(from.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return drop(errno);
    if (n == 0) break;
    if (const int e = write_all(to.get(), buffer.data(), static_cast<std::size_t>(n)); e != 0) {
      return drop(e);
    }
  }
  if (const int e = fsync_retrying(to.get()); e != 0) return drop(e);
  if (!to.close()) return drop(errno);
  // Replaces a file that already has this name, in one step and only once the copy is complete;
  // until then the old file is untouched.
  if (::rename(temporary.c_str(), destination.c_str()) != 0) return drop(errno);
  const Fd dir(open_retrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) fsync_retrying(dir.get());
  return true;
}

}  // namespace zorbin
