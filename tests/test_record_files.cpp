// The file --record writes, as a user's data: what each kind of name is
// recorded as or refused as, an old recording replaced only once the new
// one holds its first line, streams (pipes, FIFOs, terminals) whose reader
// stops or goes never holding the game up, names escaped in messages, and
// the end of a recording flushed to the disk with its failures reported.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "recording/files.h"
#include "temp_folder.h"

// The disk's answers at the end of a recording, made to fail on demand as
// a late write error (NFS, a quota) makes them fail; they pass through to
// the kernel otherwise.
namespace {
std::atomic<bool> fail_fsync{false};
std::atomic<bool> fail_close{false};
}  // namespace

extern "C" int fsync(int fd) {
  if (fail_fsync) {
    errno = EIO;
    return -1;
  }
  return static_cast<int>(syscall(SYS_fsync, fd));
}

extern "C" int close(int fd) {
  const int done = static_cast<int>(syscall(SYS_close, fd));
  if (done == 0 && fail_close) {
    errno = EIO;  // closed, and the last write's error reported, as NFS does
    return -1;
  }
  return done;
}

namespace zorbin {
namespace {

using namespace std::chrono_literals;

class RecordFiles : public TempFolderTest {};

// Everything a non-blocking descriptor holds now.
std::string drain(int fd) {
  std::string got;
  char buf[65536];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return got;
    got.append(buf, static_cast<std::size_t>(n));
  }
}

// The file's size limit lowered to `bytes` while it lives, its signal ignored.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    handler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old_;
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, handler_);
  }

 private:
  rlimit old_{};
  sighandler_t handler_;
};

TEST_F(RecordFiles, EachKindOfNameIsRecordedIntoOrRefusedForWhatItIsChangingNothing) {
  put(at("old.zs"), "keep me\n");
  std::filesystem::create_directory(at("folder"));
  std::filesystem::create_symlink("old.zs", at("to-file.zs"));
  std::filesystem::create_symlink("nowhere.zs", at("dangling.zs"));
  std::filesystem::create_symlink("folder", at("to-folder.zs"));
  std::filesystem::create_symlink("/dev/null", at("to-null.zs"));
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string sock_path = at("sock.zs");
  ASSERT_LT(sock_path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, sock_path.c_str(), sock_path.size() + 1);
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // What /dev/stdout is when standard output is a file.
  const int old_fd = ::open(at("old.zs").c_str(), O_RDONLY | O_CLOEXEC);
  const std::string fd_link = "/proc/self/fd/" + std::to_string(old_fd);
  const auto names_before = names();

  const std::string not_followed = " (a link is followed only to a FIFO, a pipe or a terminal)";
  struct Case {
    std::string path;
    std::string without_force, with_force;  // "" where it can be recorded into
  };
  const Case cases[] = {
      {at("new.zs"), "", ""},
      {at("old.zs"), "File exists (--force overwrites it)", ""},
      {at(""), "Is a directory", "Is a directory"},
      {at("no/such/folder/x.zs"), "No such file or directory", "No such file or directory"},
      {at("old.zs/x.zs"), "Not a directory", "Not a directory"},
      {at("to-file.zs"), "a symbolic link to a regular file" + not_followed,
       "a symbolic link to a regular file" + not_followed},
      {fd_link, "a symbolic link to a regular file" + not_followed,
       "a symbolic link to a regular file" + not_followed},
      {at("dangling.zs"), "a symbolic link that cannot be followed: No such file or directory",
       "a symbolic link that cannot be followed: No such file or directory"},
      {at("to-folder.zs"), "a symbolic link to a directory" + not_followed,
       "a symbolic link to a directory" + not_followed},
      {at("to-null.zs"),
       "a symbolic link to a character device that is not a terminal" + not_followed,
       "a symbolic link to a character device that is not a terminal" + not_followed},
      {"/dev/null", "a character device that is not a terminal",
       "a character device that is not a terminal"},
      {"/dev/full", "a character device that is not a terminal",
       "a character device that is not a terminal"},
      {sock_path, "a socket", "a socket"},
  };
  for (const Case& c : cases) {
    for (const bool force : {false, true}) {
      const std::string& want = force ? c.with_force : c.without_force;
      const auto error = RecordFile::check(c.path, force);
      if (want.empty()) {
        EXPECT_FALSE(error) << c.path << " force " << force << ": " << *error;
        continue;
      }
      EXPECT_EQ(error.value_or(""), "cannot record into '" + c.path + "': " + want)
          << "force " << force;
      std::string open_error;
      EXPECT_FALSE(RecordFile::open(c.path, force, open_error)) << c.path << " force " << force;
      EXPECT_EQ(open_error, error.value_or("")) << c.path << " force " << force;
    }
  }
  ::close(old_fd);
  ::close(sock);
  EXPECT_EQ(names(), names_before) << "a name was made, replaced or a temporary file left";
  EXPECT_EQ(contents(at("old.zs")), "keep me\n");
  EXPECT_TRUE(std::filesystem::is_symlink(at("to-file.zs")));
  EXPECT_TRUE(std::filesystem::is_empty(at("folder")));
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

TEST_F(RecordFiles, ForceReplacesAFileOnlyOnceTheNewFirstLineIsInItKeepingItsPermissions) {
  for (const mode_t mode : {0600, 0664}) {
    put(at("old.zs"), "old game\n");
    ASSERT_EQ(chmod(at("old.zs").c_str(), mode), 0);
    // Another name for the same file keeps the old game: the new one is a
    // file of its own.
    std::filesystem::create_hard_link(at("old.zs"), at("other-name.zs"));
    std::string error;
    auto file = RecordFile::open(at("old.zs"), true, error);
    ASSERT_TRUE(file) << error;
    EXPECT_EQ(contents(at("old.zs")), "old game\n") << "replaced before a line of the new one";
    ASSERT_TRUE(file->write_line("seed 1"));
    EXPECT_EQ(contents(at("old.zs")), "seed 1\n");
    ASSERT_TRUE(file->write_line("menu start"));
    EXPECT_TRUE(file->finish()) << file->error();
    struct stat st {};
    ASSERT_EQ(stat(at("old.zs").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_EQ(contents(at("old.zs")), "seed 1\nmenu start\n");
    EXPECT_EQ(contents(at("other-name.zs")), "old game\n");
    EXPECT_EQ(names(), (std::vector<std::string>{"old.zs", "other-name.zs"}));
    std::filesystem::remove(at("other-name.zs"));
  }
}

TEST_F(RecordFiles, AFirstLineThatCannotBeWrittenLeavesTheOldFileAsItWas) {
  // A disk that fills up at once (a file size limit cuts a write short as
  // a full disk does); the name holds an escape sequence, which no message
  // may send to the terminal.
  const std::string name = at("old\x1b]0;PWNED\a.zs");
  const std::string shown = at("old\\x1b]0;PWNED\\x07.zs");
  put(name, "old game\n");
  std::string error;
  auto file = RecordFile::open(name, true, error);
  ASSERT_TRUE(file) << error;
  {
    const FileSizeLimit limit(4);
    EXPECT_FALSE(file->write_line("seed 12345"));
  }
  EXPECT_FALSE(file->write_line("menu start"));
  EXPECT_TRUE(file->failed());
  EXPECT_EQ(file->error(), std::strerror(EFBIG));
  EXPECT_EQ(file->message(), "cannot write the recording into '" + shown +
                                 "': " + std::strerror(EFBIG) + "; the old file is left as it was");
  EXPECT_FALSE(file->finish());
  EXPECT_EQ(contents(name), "old game\n");
  EXPECT_EQ(names(), std::vector<std::string>{"old\x1b]0;PWNED\a.zs"});
  EXPECT_EQ(RecordFile::check(name, false).value_or(""),
            "cannot record into '" + shown + "': File exists (--force overwrites it)");
}

TEST_F(RecordFiles, AFailedWriteLeavesTheLastWholeLineAndNothingAfterIt) {
  std::string error;
  auto file = RecordFile::open(at("game.zs"), false, error);
  ASSERT_TRUE(file) << error;
  ASSERT_TRUE(file->write_line("seed 12345"));
  ASSERT_TRUE(file->write_line("menu start"));
  bool wrote = true;
  {
    const FileSizeLimit limit(30);
    wrote = file->write_line("wait 1234567890");  // crosses the limit
  }
  EXPECT_FALSE(wrote);
  EXPECT_FALSE(file->write_line("keydown 37"));
  EXPECT_TRUE(file->failed());
  EXPECT_EQ(file->error(), std::strerror(EFBIG));
  EXPECT_EQ(file->message(), "cannot write the recording into '" + at("game.zs") +
                                 "': " + std::strerror(EFBIG) +
                                 "; it holds the game up to its last whole line");
  EXPECT_EQ(contents(at("game.zs")), "seed 12345\nmenu start\n");
}

TEST_F(RecordFiles, TheTemporaryNameFitsWhateverTheNamesLength) {
  // The longest names a folder takes, in one-byte and two-byte characters.
  std::string two_byte;
  while (two_byte.size() + 2 <= 254) two_byte += "\xc3\xa9";
  for (const std::string& base : {std::string(240, 'g'), std::string(255, 'g'), two_byte + "g"}) {
    put(at(base), "old game\n");
    std::string error;
    auto file = RecordFile::open(at(base), true, error);
    ASSERT_TRUE(file) << base.size() << " bytes: " << error;
    EXPECT_TRUE(file->write_line("seed 2")) << base.size() << " bytes: " << file->error();
    EXPECT_TRUE(file->finish());
    EXPECT_EQ(contents(at(base)), "seed 2\n") << base.size() << " bytes";
    EXPECT_EQ(names(), std::vector<std::string>{base});
    std::filesystem::remove(at(base));
  }
}

TEST_F(RecordFiles, TheEndIsFlushedToTheDiskAndItsFailureSaid) {
  for (std::atomic<bool>* fault : {&fail_fsync, &fail_close}) {
    std::string error;
    auto file = RecordFile::open(at("game.zs"), false, error);
    ASSERT_TRUE(file) << error;
    ASSERT_TRUE(file->write_line("seed 3"));
    *fault = true;
    const bool finished = file->finish();
    *fault = false;
    EXPECT_FALSE(finished);
    EXPECT_TRUE(file->failed());
    EXPECT_EQ(file->error(),
              std::string(std::strerror(EIO)) +
                  (fault == &fail_fsync ? " (flushing it to the disk)" : " (closing it)"));
    EXPECT_FALSE(file->write_line("menu start")) << "a line written after the end";
    std::filesystem::remove(at("game.zs"));
  }
  std::string error;
  auto file = RecordFile::open(at("game.zs"), false, error);
  ASSERT_TRUE(file) << error;
  ASSERT_TRUE(file->write_line("seed 3"));
  EXPECT_TRUE(file->finish()) << file->error();
  EXPECT_EQ(contents(at("game.zs")), "seed 3\n");
}

// --- Streams ---

// A terminal for the test: its reading end and the name of the other.
struct Terminal {
  Terminal() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    name = ptsname(master);
    // The terminal passes the bytes as they are (no CR before a line end).
    slave = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
  }
  ~Terminal() {
    ::close(slave);
    ::close(master);
  }
  int master = -1, slave = -1;
  std::string name;
};

TEST_F(RecordFiles, PipesFifosAndTerminalsAreWrittenAsStreamsWithOrWithoutForce) {
  ASSERT_EQ(mkfifo(at("fifo.zs").c_str(), 0600), 0);
  const Terminal terminal;
  if (terminal.slave < 0) std::cerr << "no pseudo-terminal here: no terminal is recorded into\n";
  for (const bool force : {false, true}) {
    int pipe_ends[2];
    ASSERT_EQ(pipe2(pipe_ends, O_NONBLOCK | O_CLOEXEC), 0);
    const int fifo = ::open(at("fifo.zs").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct Stream {
      std::string path;
      int reader;
    };
    std::vector<Stream> streams = {
        {"/dev/fd/" + std::to_string(pipe_ends[1]), pipe_ends[0]},  // as /dev/stdout is
        {"/proc/self/fd/" + std::to_string(pipe_ends[1]), pipe_ends[0]},
        {at("fifo.zs"), fifo},
    };
    if (terminal.slave >= 0) streams.push_back({terminal.name, terminal.master});
    for (const auto& s : streams) {
      EXPECT_FALSE(RecordFile::check(s.path, force)) << s.path;
      std::string error;
      auto file = RecordFile::open(s.path, force, error);
      ASSERT_TRUE(file) << error;
      EXPECT_TRUE(file->write_line("seed 4"));
      EXPECT_TRUE(file->write_line("menu start"));
      EXPECT_TRUE(file->finish()) << s.path << ": " << file->error();
      std::string got;
      const auto deadline = std::chrono::steady_clock::now() + 30s;
      while (got.size() < 18 && std::chrono::steady_clock::now() < deadline) {
        got += drain(s.reader);
        std::this_thread::sleep_for(1ms);
      }
      EXPECT_EQ(got, "seed 4\nmenu start\n") << s.path << " force " << force;
    }
    ::close(fifo);
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
  }
  EXPECT_EQ(names(), std::vector<std::string>{"fifo.zs"});
  std::string error;
  EXPECT_FALSE(RecordFile::open(at("fifo.zs"), false, error)) << "a FIFO nobody reads";
  EXPECT_EQ(error, "cannot record into '" + at("fifo.zs") + "': a FIFO that no program reads");
}

// Whether the stream's failure is heard of, as a front end's event loop
// hears of it, within a minute.
bool failure_heard(const RecordFile& file) {
  pollfd p{file.failure_fd(), POLLIN, 0};
  return file.failure_fd() >= 0 && poll(&p, 1, 60000) == 1;
}

TEST_F(RecordFiles, AReaderThatStopsNeverHoldsTheGameUpAndIsSaidToHaveStopped) {
  ASSERT_EQ(mkfifo(at("fifo.zs").c_str(), 0600), 0);
  // A reader that opens the FIFO and never reads.
  const int reader = ::open(at("fifo.zs").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::string error;
  auto file = RecordFile::open(at("fifo.zs"), false, error);
  ASSERT_TRUE(file) << error;

  // Far more than the pipe holds, far less than the queue's bound.
  std::vector<std::string> lines;
  for (int k = 0; lines.size() < 20000; ++k) lines.push_back("keydown " + std::to_string(k));
  std::atomic<bool> written{false};
  std::thread game([&] {
    for (const auto& line : lines) {
      if (!file->write_line(line)) break;
    }
    written = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!written && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(written) << "writing a line waited for the reader";
  std::string got;
  // A writer stuck in write() is let go by the reader at last.
  while (!written) got += drain(reader);
  game.join();

  EXPECT_TRUE(failure_heard(*file)) << "the stopped reader was never heard of";
  EXPECT_TRUE(file->failed());
  EXPECT_EQ(file->error(), "the reader stopped");
  EXPECT_FALSE(file->write_line("keyup 37"));
  EXPECT_FALSE(file->finish());
  // What reached the reader is the recording's first lines, each whole.
  got += drain(reader);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), '\n');
  std::string want;
  for (const auto& line : lines) {
    if (want.size() >= got.size()) break;
    want += line + '\n';
  }
  EXPECT_EQ(got, want);
  ::close(reader);
}

TEST_F(RecordFiles, AStreamFailsWhenItsQueuePassesItsBoundOrItsReaderGoes) {
  // Past the bound at once, however short the reader's pause.
  ASSERT_EQ(mkfifo(at("fifo.zs").c_str(), 0600), 0);
  const int reader = ::open(at("fifo.zs").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  std::string error;
  auto file = RecordFile::open(at("fifo.zs"), false, error);
  ASSERT_TRUE(file) << error;
  const std::string line(999, 'x');
  std::size_t queued = 0;
  while (queued <= 2 * RecordFile::kMaxWaiting && file->write_line(line)) queued += 1000;
  EXPECT_LE(queued, RecordFile::kMaxWaiting + 65536 + 1000) << "the queue passed its bound";
  EXPECT_EQ(file->error(), "the reader stopped");
  EXPECT_FALSE(file->finish());
  ::close(reader);

  // A reader that goes: the pipe is broken, and the program lives on.
  int pipe_ends[2];
  ASSERT_EQ(pipe2(pipe_ends, O_CLOEXEC), 0);
  ::close(pipe_ends[0]);
  auto gone = RecordFile::open("/dev/fd/" + std::to_string(pipe_ends[1]), false, error);
  ASSERT_TRUE(gone) << error;
  EXPECT_TRUE(gone->write_line("seed 5"));
  EXPECT_TRUE(failure_heard(*gone));
  EXPECT_EQ(gone->error(), std::strerror(EPIPE));
  EXPECT_FALSE(gone->finish());
  ::close(pipe_ends[1]);
}

TEST_F(RecordFiles, TheEndGivesAStoppedReaderAMomentNotForever) {
  ASSERT_EQ(mkfifo(at("fifo.zs").c_str(), 0600), 0);
  const int reader = ::open(at("fifo.zs").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // The pipe is full: the reader took nothing of what was there before.
  const int filler = ::open(at("fifo.zs").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  const std::string junk(4096, 'j');
  while (write(filler, junk.data(), junk.size()) > 0) {
  }
  std::string error;
  auto file = RecordFile::open(at("fifo.zs"), false, error);
  ASSERT_TRUE(file) << error;
  EXPECT_TRUE(file->write_line("seed 6"));
  EXPECT_FALSE(file->finish());
  EXPECT_EQ(file->error(), "the reader stopped");
  ::close(filler);
  ::close(reader);
}

}  // namespace
}  // namespace zorbin
