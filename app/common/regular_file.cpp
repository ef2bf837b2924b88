#include "regular_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdio.h>  // renameat2

#include <cerrno>
#include <cstring>

namespace qv {
namespace {

std::string sizeText(std::size_t bytes) {
  constexpr std::size_t kMiB = 1024 * 1024;
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

std::string kindProblem(mode_t mode) { return S_ISDIR(mode) ? "is a directory" : "is not a regular file"; }

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::filesystem::path folderOf(const std::filesystem::path& file) {
  return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

// A save that was killed leaves its temporary file; one whose lock nobody holds any more is dead.
void removeDeadTemporaries(const std::filesystem::path& target) {
  const std::filesystem::path folder = folderOf(target);
  const std::string prefix = temporaryPrefix(target);
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name.size() != prefix.size() + 6 || name.substr(0, prefix.size()) != prefix) continue;
    const std::string path = (folder / std::string(name)).string();
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    struct stat opened {
    }, named{};
    if (fd.get() < 0 || fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) continue;
    if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a save still under way
    if (lstat(path.c_str(), &named) == 0 && sameFile(opened, named)) ::unlink(path.c_str());
  }
  closedir(dir);
}

std::string randomSuffix() {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6] = {};
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    const auto seed = static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(time(nullptr));
    for (std::size_t k = 0; k < sizeof bytes; ++k) bytes[k] = static_cast<unsigned char>(seed >> (k * 5));
  }
  std::string suffix;
  for (unsigned char b : bytes) suffix += kLetters[b % (sizeof kLetters - 1)];
  return suffix;
}

bool writeAll(int fd, std::string_view bytes) {
  for (std::size_t written = 0; written < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

FileRead readRegularFile(const std::filesystem::path& path, std::size_t maxBytes) {
  FileRead result;
  const auto failed = [&](std::string why) {
    result.error = std::move(why);
    return result;
  };
  // Looked at before it is opened: opening a FIFO or a device may wait, or do something.
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    result.missing = errno == ENOENT;
    return failed(std::strerror(errno));
  }
  if (!S_ISREG(info.st_mode)) return failed(kindProblem(info.st_mode));
  if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) return failed("is larger than " + sizeText(maxBytes));
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) {
    result.missing = errno == ENOENT;
    return failed(std::strerror(errno));
  }
  if (fstat(fd.get(), &info) != 0) return failed(std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return failed(kindProblem(info.st_mode));  // swapped since
  result.mode = info.st_mode;
  std::string bytes;
  bytes.resize(std::min<std::size_t>(static_cast<std::size_t>(info.st_size), maxBytes) + 1);
  std::size_t done = 0;
  for (;;) {
    if (done == bytes.size()) {
      if (bytes.size() > maxBytes) break;  // grew past the limit while being read
      bytes.resize(std::min(bytes.size() * 2, maxBytes + 1));
    }
    const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(std::strerror(errno));
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (done > maxBytes) return failed("is larger than " + sizeText(maxBytes));
  bytes.resize(done);
  result.bytes = std::move(bytes);
  return result;
}

std::filesystem::path finalTarget(const std::filesystem::path& path) {
  std::filesystem::path current = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat info {};
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::error_code ec;
    const std::filesystem::path link = std::filesystem::read_symlink(current, ec);
    if (ec) return current;
    current = (link.is_absolute() ? link : folderOf(current) / link).lexically_normal();
  }
  return {};
}

std::string temporaryPrefix(const std::filesystem::path& target) {
  return "." + target.filename().string() + ".saving-";
}

namespace {

// The file made whole in a temporary file beside it, then renamed into place; with `replace`
// false the rename never goes over a file that exists (one made meanwhile is kept).
bool writeThroughTemporary(const std::filesystem::path& path, std::string_view bytes, bool replace,
                           std::string* error) {
  const auto failed = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  if (path.empty()) return failed("no file name");
  const std::filesystem::path target = finalTarget(path);
  if (target.empty()) return failed(std::strerror(ELOOP));
  struct stat old {};
  const bool hadOld = lstat(target.c_str(), &old) == 0;
  if (hadOld && !S_ISREG(old.st_mode)) return failed(kindProblem(old.st_mode));
  if (hadOld && !replace) return true;
  removeDeadTemporaries(target);

  const std::filesystem::path folder = folderOf(target);
  std::string temporary;
  Descriptor fd;
  for (int attempt = 0; attempt < 8 && fd.get() < 0; ++attempt) {
    temporary = (folder / (temporaryPrefix(target) + randomSuffix())).string();
    // A new file gets the usual permissions (the umask applies), an old one's are copied below.
    Descriptor made(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (made.get() < 0) {
      if (errno == EEXIST) continue;
      return failed(std::strerror(errno));
    }
    // Locked until the rename, so that no other save takes it for a dead one; if another save's
    // tidying got to it first, it is gone or going, and a new name is tried.
    struct stat mine {
    }, named{};
    if (flock(made.get(), LOCK_EX | LOCK_NB) != 0 || fstat(made.get(), &mine) != 0 ||
        lstat(temporary.c_str(), &named) != 0 || !sameFile(mine, named))
      continue;
    fd.reset(made.release());
  }
  if (fd.get() < 0) return failed("cannot make a temporary file in " + folder.string());
  if (hadOld) {
    if (old.st_uid != geteuid() || old.st_gid != getegid())
      (void)!fchown(fd.get(), old.st_uid, old.st_gid);  // as far as we may; root keeps the owner
    fchmod(fd.get(), old.st_mode & 07777);
  }
  const bool written = writeAll(fd.get(), bytes) && fsync(fd.get()) == 0;
  const int writeError = errno;
  const bool renamed = written && (replace ? std::rename(temporary.c_str(), target.c_str())
                                           : renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(),
                                                       RENAME_NOREPLACE)) == 0;
  if (!renamed) {
    const int why = written ? errno : writeError;
    ::unlink(temporary.c_str());
    if (!replace && why == EEXIST) return true;  // another process made it first: that one stays
    return failed(std::strerror(why));
  }
  // The rename itself reaches the disk too.
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) fsync(dir.get());
  return true;
}

}  // namespace

bool replaceFile(const std::filesystem::path& path, std::string_view bytes, std::string* error) {
  return writeThroughTemporary(path, bytes, true, error);
}

bool createFile(const std::filesystem::path& path, std::string_view bytes, std::string* error) {
  return writeThroughTemporary(path, bytes, false, error);
}

}  // namespace qv
