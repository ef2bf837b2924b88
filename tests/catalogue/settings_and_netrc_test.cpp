// The settings file and the netrc file: reading, writing, and refusing what may not be used.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>

#include "catalogue/netrc.h"
#include "common/key_file.h"
#include "common/settings_store.h"
#include "temp_folder.h"

namespace {

using namespace qv;
using qv::test::TempFolder;

TEST(KeyFile, ValuesOfTheirGroupAndChangesThatKeepTheRest) {
  const std::string text = "# settings\n[Other]\nLastUpdate=1\n\n[Quorvane]\nupdateServer = ftp.example.org \n";
  EXPECT_EQ(keyFileValue(text, "Quorvane", "updateServer"), "ftp.example.org");
  EXPECT_EQ(keyFileValue(text, "Quorvane", "LastUpdate"), std::nullopt) << "another group's key";
  EXPECT_EQ(keyFileValue(text, "Quorvane", "updateserver"), std::nullopt) << "keys are case-sensitive";
  EXPECT_EQ(withKeyFileValue(text, "Quorvane", "LastUpdate", "8"),
            "# settings\n[Other]\nLastUpdate=1\n\n[Quorvane]\nupdateServer = ftp.example.org \nLastUpdate=8\n");
  EXPECT_EQ(withKeyFileValue("[Quorvane]\nLastUpdate=3\nx=y\n", "Quorvane", "LastUpdate", "4"),
            "[Quorvane]\nLastUpdate=4\nx=y\n");
  EXPECT_EQ(withKeyFileValue("", "Quorvane", "LastUpdate", "1"), "[Quorvane]\nLastUpdate=1\n");
}

TEST(SettingsStore, DefaultsCreationAndNumbersThatDoNotFit) {
  TempFolder home;
  setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
  EXPECT_EQ(SettingsStore::readSetting("LastUpdate", 0), 0);
  EXPECT_FALSE(std::filesystem::exists(SettingsStore::path())) << "reading creates nothing";
  ASSERT_TRUE(SettingsStore::writeSetting("LastUpdate", -1));
  EXPECT_EQ(SettingsStore::path(), home.path() / "quorvane" / "settings.ini");
  EXPECT_EQ(SettingsStore::readSetting("LastUpdate", 0), -1);
  std::ifstream in(SettingsStore::path());
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "[Quorvane]\nLastUpdate=4294967295\n") << "stored as the unsigned 32 bits";
  const struct {
    const char* value;
    std::optional<std::int32_t> number;
  } cases[] = {{"7", 7},
               {"4294967295", -1},
               {"-2147483648", INT32_MIN},
               {"4294967296", std::nullopt},
               {"99999999999", std::nullopt},
               {"7x", std::nullopt},
               {"", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(settingNumber(c.value), c.number) << c.value;
}

TEST(SettingsStore, OnlyARegularFileWithinTheLimitIsReadAndNothingElseIsReplaced) {
  TempFolder home;
  setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
  const auto file = home.path() / "quorvane" / "settings.ini";
  std::filesystem::create_directories(file.parent_path());
  const struct {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"a FIFO, which would wait for a writer", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }},
      {"a link to /dev/zero, which never ends", [&] { std::filesystem::create_symlink("/dev/zero", file); }},
      {"a directory", [&] { std::filesystem::create_directory(file); }},
      {"one line larger than the limit",
       [&] {
         std::ofstream(file) << "[Quorvane]\nLastUpdate=7\nupdateServer=" << std::string(kMaxSettingsBytes, 'x')
                             << "\n";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(file);
    c.make();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SettingsStore::readSetting("LastUpdate", 42), 42);
    EXPECT_EQ(SettingsStore::readText("updateServer", "none"), "none");
    EXPECT_FALSE(SettingsStore::writeSetting("LastUpdate", 8)) << "its other lines would be lost";
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0) << "it waited";
    const auto kind = std::filesystem::symlink_status(file).type();
    EXPECT_NE(kind, std::filesystem::file_type::not_found);
    if (kind == std::filesystem::file_type::regular) {
      EXPECT_GT(std::filesystem::file_size(file), kMaxSettingsBytes) << "left as it was";
    }
  }
  // A link to a regular file stays a link, its target replaced whole.
  std::filesystem::remove_all(file);
  std::ofstream(home.path() / "real.ini") << "# mine\n[Quorvane]\nLastUpdate=1\n";
  std::filesystem::create_symlink(home.path() / "real.ini", file);
  ASSERT_TRUE(SettingsStore::writeSetting("LastUpdate", 2));
  EXPECT_TRUE(std::filesystem::is_symlink(file));
  std::ifstream in(home.path() / "real.ini");
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "# mine\n[Quorvane]\nLastUpdate=2\n");
}

TEST(Netrc, PasswordByHostAndAccount) {
  const std::string text = "machine other.example.org login updater password wrong\n"
                           "machine ftp.example.org\n  login someone password also-wrong\n"
                           "machine ftp.example.org login updater password \"right one\"\n"
                           "default login updater password fallback\n";
  using catalogue::netrcPassword;
  EXPECT_EQ(netrcPassword(text, "ftp.example.org", "updater"), "right one");
  EXPECT_EQ(netrcPassword(text, "elsewhere.example.org", "updater"), "fallback");
  EXPECT_EQ(netrcPassword(text, "elsewhere.example.org", "nobody"), std::nullopt);
  EXPECT_EQ(netrcPassword("machine a login b", "a", "b"), std::nullopt) << "an entry without password";
}

TEST(Netrc, AFileThatOthersCanReadIsRefused) {
  TempFolder folder;
  const auto path = folder.path() / "netrc";
  std::ofstream(path) << "machine h login a password p\n";
  for (mode_t mode : {0644, 0640, 0604}) {
    chmod(path.c_str(), mode);
    const auto lookup = catalogue::readNetrcPassword(path, "h", "a");
    EXPECT_FALSE(lookup.error.empty()) << std::oct << mode;
    EXPECT_FALSE(lookup.password) << std::oct << mode;
  }
  chmod(path.c_str(), 0600);
  EXPECT_EQ(catalogue::readNetrcPassword(path, "h", "a").password, "p");
  EXPECT_TRUE(catalogue::readNetrcPassword(folder.path() / "missing", "h", "a").error.empty());
}

TEST(Netrc, AFileThatOthersCanWriteOrThatIsNoFileIsRefused) {
  TempFolder folder;
  const auto path = folder.path() / "netrc";
  std::ofstream(path) << "machine h login a password p\n";
  for (mode_t mode : {0620, 0602, 0660}) {
    chmod(path.c_str(), mode);
    const auto lookup = catalogue::readNetrcPassword(path, "h", "a");
    EXPECT_NE(lookup.error.find("can be read or changed by others"), std::string::npos) << std::oct << mode;
    EXPECT_FALSE(lookup.password) << std::oct << mode;
  }
  std::filesystem::create_directory(folder.path() / "dir");
  mkfifo((folder.path() / "fifo").c_str(), 0600);
  for (const char* name : {"dir", "fifo"}) {
    const auto lookup = catalogue::readNetrcPassword(folder.path() / name, "h", "a");  // never waits
    EXPECT_NE(lookup.error.find("cannot be read"), std::string::npos) << name << ": " << lookup.error;
    EXPECT_FALSE(lookup.password);
  }
}

TEST(Netrc, ControlCharactersInTheAccountOrThePasswordAreRefused) {
  TempFolder folder;
  const auto path = folder.path() / "netrc";
  for (const char* password : {"\"p\r\nDELE QvDataFiles/data.xml\"", "\"p\nx\"", "\"p\tx\"", "\"p\x7fx\""}) {
    SCOPED_TRACE(password);
    std::ofstream(path, std::ios::trunc) << "machine h login a password " << password << "\n";
    chmod(path.c_str(), 0600);
    const auto lookup = catalogue::readNetrcPassword(path, "h", "a");
    EXPECT_NE(lookup.error.find("holds a control character"), std::string::npos) << lookup.error;
    EXPECT_FALSE(lookup.password);
  }
  std::ofstream(path, std::ios::trunc) << "machine h login a password p\n";
  for (const char* account : {"a\r\nDELE x", "a\n", "a\x01"}) {
    const auto lookup = catalogue::readNetrcPassword(path, "h", account);
    EXPECT_NE(lookup.error.find("the update account holds a control character"), std::string::npos) << lookup.error;
    EXPECT_FALSE(lookup.password);
  }
  EXPECT_EQ(catalogue::readNetrcPassword(path, "h", "a").password, "p");
}

}  // namespace
