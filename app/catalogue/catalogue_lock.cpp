#include "catalogue_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "common/regular_file.h"

namespace qv::catalogue {
namespace {

constexpr const char* kProgramWord = "program";
constexpr const char* kCommandWord = "command";

struct Holding {
  bool program = false;
  pid_t pid = 0;
};

// The holder writes who it is into the lock file once it has the lock, and empties it before it
// lets go; what a killed holder left is recognised by its process being gone.
Holding whoHolds(int fd) {
  char text[64] = {};
  const ssize_t n = pread(fd, text, sizeof text - 1, 0);
  Holding holding;
  if (n <= 0) return holding;
  const std::string_view line(text, static_cast<std::size_t>(n));
  const auto space = line.find(' ');
  if (space == std::string_view::npos) return holding;
  holding.pid = static_cast<pid_t>(std::atol(std::string(line.substr(space + 1)).c_str()));
  const bool alive = holding.pid > 0 && (kill(holding.pid, 0) == 0 || errno == EPERM);
  holding.program = alive && line.substr(0, space) == kProgramWord;
  return holding;
}

}  // namespace

std::filesystem::path CatalogueLock::lockPath(const std::filesystem::path& catalogueFile) {
  // Beside the file the links name when that is a regular file, or a missing one in the
  // catalogue's own folder; a link to something else (a device, a folder, a file missing
  // elsewhere) holds no catalogue, and its lock stays beside the name, in the folder of ours.
  const std::filesystem::path target = finalTarget(catalogueFile);
  const std::filesystem::path own = catalogueFile.string() + ".lock";
  if (target.empty()) return own;
  const std::filesystem::path beside = target.string() + ".lock";
  struct stat info {};
  if (stat(target.c_str(), &info) == 0) return S_ISREG(info.st_mode) ? beside : own;
  std::error_code ec;
  const auto folder = [&](const std::filesystem::path& file) {
    return std::filesystem::weakly_canonical(file.has_parent_path() ? file.parent_path() : ".", ec);
  };
  return errno == ENOENT && folder(target) == folder(catalogueFile) ? beside : own;
}

std::unique_ptr<CatalogueLock> CatalogueLock::acquire(const std::filesystem::path& catalogueFile, Holder holder,
                                                      std::chrono::milliseconds patience, std::string* error) {
  const auto failed = [&](std::string why) {
    if (error) *error = std::move(why);
    return nullptr;
  };
  const std::filesystem::path path = lockPath(catalogueFile);
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  // Never through a link: the holder writes into this file.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644);
  if (fd < 0) return failed("cannot open the lock file " + path.string() + ": " + std::strerror(errno));
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return failed("the lock file " + path.string() + " is not a regular file");
  }
  const auto deadline = std::chrono::steady_clock::now() + patience;
  auto pause = std::chrono::milliseconds(2);
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    if (errno != EWOULDBLOCK && errno != EINTR) {
      const int why = errno;
      ::close(fd);
      return failed("cannot lock " + path.string() + ": " + std::strerror(why));
    }
    const Holding holding = whoHolds(fd);
    if (holding.program) {
      ::close(fd);
      return failed("the catalogue " + catalogueFile.string() + " is open in the Quorvane program (process " +
                    std::to_string(holding.pid) + "); close the program and try again");
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      return failed("the catalogue " + catalogueFile.string() + " is being changed by another command" +
                    (holding.pid > 0 ? " (process " + std::to_string(holding.pid) + ")" : std::string()) +
                    "; try again later");
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
  const std::string who = std::string(holder == Holder::Program ? kProgramWord : kCommandWord) + " " +
                          std::to_string(getpid()) + "\n";
  // Should this fail, it is still a lock; only who holds it cannot be told.
  (void)!ftruncate(fd, 0);
  (void)!pwrite(fd, who.data(), who.size(), 0);
  return std::unique_ptr<CatalogueLock>(new CatalogueLock(fd));
}

CatalogueLock::~CatalogueLock() {
  (void)!ftruncate(fd_, 0);
  ::close(fd_);  // lets go of the lock
}

}  // namespace qv::catalogue
