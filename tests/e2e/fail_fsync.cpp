// Loaded into the program (LD_PRELOAD) to make the disk fail as a late
// write error (NFS, a quota) makes it fail: fsync of the file named by
// ZORBIN_FAIL_FSYNC gives EIO; every other call goes to the kernel.
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

extern "C" int fsync(int fd) {
  const char* failing = std::getenv("ZORBIN_FAIL_FSYNC");
  char target[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = readlink(link.c_str(), target, sizeof target);
  if (failing && n > 0 && std::string(target, static_cast<std::size_t>(n)) == failing) {
    errno = EIO;
    return -1;
  }
  return static_cast<int>(syscall(SYS_fsync, fd));
}
