// The file helpers that every reader and writer of the program's files goes through: regular
// files only, a size limit, a link kept, the permissions kept, a killed save's leftovers removed,
// and a first copy that a full disk cannot leave half made.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "common/data_folder.h"
#include "common/regular_file.h"
#include "file_text.h"
#include "netns_child.h"
#include "temp_folder.h"

using qv::test::readFile;

namespace {

using namespace qv;
using qv::test::TempFolder;

mode_t modeOf(const std::filesystem::path& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(RegularFile, OnlyRegularFilesWithinTheLimitAreReadAndNothingWaits) {
  TempFolder folder;
  const auto dir = folder.path() / "dir";
  const auto fifo = folder.path() / "fifo";
  const auto file = folder.path() / "file";
  const auto big = folder.path() / "big";
  std::filesystem::create_directory(dir);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::ofstream(file) << "hello";
  std::ofstream(big) << std::string(1025, 'x');
  std::filesystem::create_symlink(file, folder.path() / "link");
  std::filesystem::create_symlink("/dev/zero", folder.path() / "zero");
  std::filesystem::create_symlink(folder.path() / "nowhere", folder.path() / "dangling");
  const struct {
    std::filesystem::path path;
    const char* bytes;  // nullptr: refused
    const char* error;
    bool missing;
  } cases[] = {
      {file, "hello", "", false},
      {folder.path() / "link", "hello", "", false},
      {dir, nullptr, "is a directory", false},
      {fifo, nullptr, "is not a regular file", false},
      {folder.path() / "zero", nullptr, "is not a regular file", false},
      {big, nullptr, "is larger than 1024 bytes", false},
      {folder.path() / "missing", nullptr, "No such file or directory", true},
      {folder.path() / "dangling", nullptr, "No such file or directory", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    const auto start = std::chrono::steady_clock::now();
    const FileRead read = readRegularFile(c.path, 1024);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
    if (c.bytes) {
      ASSERT_TRUE(read.bytes) << read.error;
      EXPECT_EQ(*read.bytes, c.bytes);
      EXPECT_TRUE(S_ISREG(read.mode));
    } else {
      EXPECT_FALSE(read.bytes);
      EXPECT_EQ(read.error, c.error);
      EXPECT_EQ(read.missing, c.missing);
    }
  }
  std::ofstream(big) << std::string(1024, 'x');
  EXPECT_TRUE(readRegularFile(big, 1024).bytes) << "the limit itself is allowed";
}

TEST(RegularFile, ReplacingKeepsTheLinkThePermissionsAndRefusesWhatIsNoFile) {
  TempFolder folder;
  const auto real = folder.path() / "real" / "data.xml";
  std::filesystem::create_directories(real.parent_path());
  std::ofstream(real) << "old";
  chmod(real.c_str(), 0640);
  const auto link = folder.path() / "data.xml";
  std::filesystem::create_symlink("real/data.xml", link);  // relative, as users make them

  std::string error;
  ASSERT_TRUE(replaceFile(link, "new", &error)) << error;
  EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link became a plain file";
  EXPECT_EQ(readFile(real), "new");
  EXPECT_EQ(modeOf(real), 0640u);
  EXPECT_EQ(namesIn(real.parent_path()), std::vector<std::string>{"data.xml"});

  // A new file gets the usual permissions.
  const mode_t mask = umask(077);
  ASSERT_TRUE(replaceFile(folder.path() / "fresh", "x", &error)) << error;
  umask(mask);
  EXPECT_EQ(modeOf(folder.path() / "fresh"), 0600u);

  // A link to a device, and a directory, are not files to replace: refused, nothing made.
  const auto device = folder.path() / "device";
  std::filesystem::create_symlink("/dev/null", device);
  EXPECT_FALSE(replaceFile(device, "x", &error));
  EXPECT_EQ(error, "is not a regular file");
  EXPECT_TRUE(std::filesystem::is_symlink(device));
  EXPECT_EQ(modeOf("/dev/null"), 0666u);
  std::filesystem::create_directory(folder.path() / "dir");
  EXPECT_FALSE(replaceFile(folder.path() / "dir", "x", &error));
  EXPECT_EQ(error, "is a directory");
  // Links that loop.
  std::filesystem::create_symlink("loop-b", folder.path() / "loop-a");
  std::filesystem::create_symlink("loop-a", folder.path() / "loop-b");
  EXPECT_FALSE(replaceFile(folder.path() / "loop-a", "x", &error));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "real" / "loop-a"));
}

// A process that is killed in the middle of a save, holding its temporary file as a save does.
pid_t startSaveThatHangs(const std::filesystem::path& temporary) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    flock(fd, LOCK_EX);
    (void)!write(fd, "half a catalo", 13);
    (void)!write(ready[1], "r", 1);
    pause();
    _exit(0);
  }
  close(ready[1]);
  char c = 0;
  (void)!read(ready[0], &c, 1);
  close(ready[0]);
  return pid;
}

TEST(RegularFile, TheNextSaveRemovesWhatAKilledSaveLeftButNotALiveOnesFile) {
  TempFolder folder;
  const auto file = folder.path() / "data.xml";
  std::ofstream(file) << "old";
  const std::string prefix = temporaryPrefix(file);
  EXPECT_EQ(prefix, ".data.xml.saving-");
  const auto killed = folder.path() / (prefix + "Killed");
  const auto live = folder.path() / (prefix + "Living");
  const pid_t dead = startSaveThatHangs(killed);
  const pid_t running = startSaveThatHangs(live);
  ASSERT_GT(dead, 0);
  ASSERT_GT(running, 0);
  kill(dead, SIGKILL);
  waitpid(dead, nullptr, 0);
  // Files of the user's that merely look alike stay.
  std::ofstream(folder.path() / "data.xml.backup") << "mine";
  std::ofstream(folder.path() / (prefix + "short")) << "mine";

  std::string error;
  ASSERT_TRUE(replaceFile(file, "new", &error)) << error;
  EXPECT_EQ(readFile(file), "new");
  EXPECT_FALSE(std::filesystem::exists(killed)) << "the killed save's file stayed";
  EXPECT_TRUE(std::filesystem::exists(live)) << "a save still under way lost its file";
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "data.xml.backup"));
  EXPECT_TRUE(std::filesystem::exists(folder.path() / (prefix + "short")));
  kill(running, SIGKILL);
  waitpid(running, nullptr, 0);
  ASSERT_TRUE(replaceFile(file, "newer", &error)) << error;
  EXPECT_FALSE(std::filesystem::exists(live));
}

TEST(RegularFile, AFirstCopyOnAFullDiskLeavesNoCatalogueAndIsMadeOnceThereIsRoom) {
  // A small file system of our own, filled up, in a mount namespace of this test alone.
  if (!test::isNetnsChild()) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a file system needs root";
    test::runCurrentTestBehind({"unshare", "--mount", "--propagation", "private", "--"});
    return;
  }
  const auto shipped = shippedDataFolder() / "data.xml";
  const FileRead original = readRegularFile(shipped, 1 << 20);
  ASSERT_TRUE(original.bytes) << shipped << ": " << original.error;
  TempFolder folder;
  ASSERT_EQ(mount("qvtest", folder.path().c_str(), "tmpfs", 0, "size=64k"), 0) << std::strerror(errno);
  setenv("QUORVANE_HOME", (folder.path() / "home").c_str(), 1);
  std::filesystem::create_directories(folder.path() / "home");
  {
    std::ofstream filler(folder.path() / "filler", std::ios::binary);
    const std::string block(1024, 'x');
    for (int i = 0; i < 128 && filler; ++i) filler << block;
  }
  std::string error;
  EXPECT_TRUE(workingCopy("data.xml", &error).empty());
  EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
  EXPECT_TRUE(namesIn(folder.path() / "home").empty()) << "a part of the copy was left";

  std::filesystem::remove(folder.path() / "filler");
  const auto copy = workingCopy("data.xml", &error);
  ASSERT_FALSE(copy.empty()) << error;
  EXPECT_EQ(readFile(copy), *original.bytes);
  umount(folder.path().c_str());
}

}  // namespace
