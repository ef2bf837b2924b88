// The installation as the desktop sees it: the report files' type, known to the shared MIME
// database, and the program's desktop file, which opens them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "file_text.h"
#include "run_command.h"
#include "temp_folder.h"

namespace qv::test {
namespace {

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

class Installed : public ::testing::Test {
 protected:
  void SetUp() override {
    prefix = temp.path() / "prefix";
    const auto installed = runCommand({QV_CMAKE, "--install", QV_BUILD_DIR, "--prefix", prefix.string()}, 120000);
    ASSERT_EQ(installed.exitStatus, 0) << installed.out << installed.err;
    std::filesystem::create_directories(temp.path() / "empty");
  }

  // xdg-mime as a desktop without a desktop environment of its own would run it, seeing this
  // installation and the system's types, and nothing of the user's.
  CommandResult xdgMime(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"env",
                                  "-u",
                                  "XDG_CURRENT_DESKTOP",
                                  "-u",
                                  "DESKTOP_SESSION",
                                  "-u",
                                  "KDE_FULL_SESSION",
                                  "-u",
                                  "GNOME_DESKTOP_SESSION_ID",
                                  "xdg-mime"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const std::string empty = (temp.path() / "empty").string();
    return runCommand(argv, 30000,
                      {"XDG_DATA_DIRS=" + (prefix / "share").string() + ":/usr/share", "XDG_DATA_HOME=" + empty,
                       "XDG_CONFIG_HOME=" + empty, "XDG_CONFIG_DIRS=" + empty});
  }

  TempFolder temp;
  std::filesystem::path prefix;
};

TEST_F(Installed, AReportFileIsOfTheProgramsTypeAndOpensWithTheProgram) {
  const auto definition = prefix / "share/mime/packages/quorvane.xml";
  ASSERT_TRUE(std::filesystem::is_regular_file(definition));
  EXPECT_NE(readFile(definition).find("<comment>Quorvane report files</comment>"), std::string::npos);
  const auto desktop = prefix / "share/applications/quorvane.desktop";
  const std::string entry = readFile(desktop);
  EXPECT_NE(entry.find("\nMimeType=application/x-quorvane-report;\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nExec=quorvane %f\n"), std::string::npos) << entry;
  const auto valid = runCommand({"desktop-file-validate", desktop.string()});
  EXPECT_EQ(valid.exitStatus, 0) << valid.out << valid.err;

  // A saved report, named as the program names them, whatever text it starts with.
  const auto report = temp.path() / "Example Streams.qvr";
  std::ofstream(report) << "<html><head><title>Quorvane Report</title></head><body>192.0.2.7</body></html>\n";
  const auto type = xdgMime({"query", "filetype", report.string()});
  EXPECT_EQ(type.exitStatus, 0) << type.err;
  EXPECT_EQ(firstLine(type.out), "application/x-quorvane-report");
  const auto program = xdgMime({"query", "default", "application/x-quorvane-report"});
  EXPECT_EQ(firstLine(program.out), "quorvane.desktop") << program.err;

  // Other HTML stays what it was.
  const auto page = temp.path() / "page.html";
  std::ofstream(page) << "<html><body>x</body></html>\n";
  EXPECT_EQ(firstLine(xdgMime({"query", "filetype", page.string()}).out), "text/html");
}

}  // namespace
}  // namespace qv::test
