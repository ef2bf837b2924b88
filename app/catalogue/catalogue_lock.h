// The lock that serialises changes of a catalogue file between processes. The save renames a new
// file over the old one, so the catalogue file cannot carry the lock itself: it is an flock on
// "<file>.lock" beside the file that the catalogue's links finally name, so that every path to
// one catalogue meets at one lock. Where the links name no regular file (a device, a folder, a
// file missing outside the catalogue's folder) the lock is beside the link, never out there.
// The desktop program holds it for as long as its catalogue is
// open (it writes the file when it ends); a command holds it for one change: load, change, save.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace qv::catalogue {

class CatalogueLock {
 public:
  enum class Holder { Command, Program };

  // Waits up to `patience` while another command holds the lock. While the desktop program
  // holds it, a command is refused at once (its change would vanish when the program ends).
  // Null on refusal, with the reason for the user in `error`.
  static std::unique_ptr<CatalogueLock> acquire(const std::filesystem::path& catalogueFile, Holder holder,
                                                std::chrono::milliseconds patience, std::string* error);

  // The lock file of a catalogue file.
  static std::filesystem::path lockPath(const std::filesystem::path& catalogueFile);

  ~CatalogueLock();
  CatalogueLock(const CatalogueLock&) = delete;
  CatalogueLock& operator=(const CatalogueLock&) = delete;

 private:
  explicit CatalogueLock(int fd) : fd_(fd) {}
  int fd_;
};

// How long a command waits for another command's change, which takes well under a second, or for
// an update, which ends within about 21 seconds.
inline constexpr std::chrono::milliseconds kCommandPatience{25000};

}  // namespace qv::catalogue
