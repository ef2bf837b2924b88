// The reports of a run together, and the report file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>

#include "engine/run_records.h"
#include "reports/report_collection.h"
#include "reports/report_renderer.h"
#include "temp_folder.h"

namespace {

using namespace qv;

std::unique_ptr<engine::TestJob> job(const std::string& name) {
  auto j = std::make_unique<engine::TestJob>();
  j->displayName = name;
  j->ipText = "10.0.0.1";
  return j;
}

// The providers' names in the order their reports appear.
std::vector<std::string> order(const std::string& text, const std::vector<std::string>& names) {
  std::vector<std::pair<std::size_t, std::string>> found;
  for (const auto& n : names)
    for (auto at = text.find("\"" + n + "\""); at != std::string::npos; at = text.find("\"" + n + "\"", at + 1))
      found.emplace_back(at, n);
  std::sort(found.begin(), found.end());
  std::vector<std::string> out;
  for (const auto& f : found)
    if (out.empty() || out.back() != f.second) out.push_back(f.second);
  return out;
}

TEST(ReportCollection, CatalogueOrderSingleHostRuleAndSkippedEntries) {
  catalogue::ProviderCatalogue catalogue;
  engine::TestRun run(0);
  const auto add = [&](const std::string& name, bool selected, bool derived, bool tested) {
    catalogue::Provider& p = catalogue.addBack();
    p.name = name;
    p.checks = selected ? catalogue::CHK_SELF : 0;
    p.derived = derived;
    if (tested) run.insert(p.guid, job(name));
  };
  add("alpha-report", true, false, true);
  add("beta-report", false, false, true);   // not selected
  add("gamma-report", true, false, false);  // selected after the run: no record
  add("delta-report", true, true, true);    // a further address, at the end
  const std::vector<std::string> names = {"alpha-report", "beta-report", "gamma-report", "delta-report",
                                          "single-report"};
  EXPECT_EQ(order(reports::collectReportText(run, catalogue, false, 0), names),
            (std::vector<std::string>{"alpha-report", "delta-report"}));

  const std::int32_t single = catalogue::nextGuid();
  run.insert(single, job("single-report"));
  EXPECT_EQ(order(reports::collectReportText(run, catalogue, true, single), names),
            (std::vector<std::string>{"single-report", "delta-report"}));
}

TEST(ReportFile, WrittenWholeAndReadBack) {
  test::TempFolder folder;
  const auto path = folder.path() / "run.qvr";
  ASSERT_TRUE(reports::writeReportFile(path, "<html>one</html><html>two</html>"));
  EXPECT_EQ(reports::readReportFile(path), "<html>one</html><html>two</html>");
  ASSERT_TRUE(reports::writeReportFile(path, ""));
  EXPECT_FALSE(reports::readReportFile(path)) << "an empty file is no report";
  EXPECT_FALSE(reports::readReportFile(folder.path() / "missing.qvr"));
  std::ofstream(path, std::ios::binary) << std::string("text\0rest", 9);
  EXPECT_EQ(reports::readReportFile(path), "text");
  EXPECT_FALSE(reports::writeReportFile(folder.path() / "no" / "such" / "folder.qvr", "x"));
}

TEST(ReportFile, OnlyRegularFilesUpToTheLimitAreReadAndNothingWaits) {
  test::TempFolder folder;
  const auto dir = folder.path() / "dir.qvr";
  const auto fifo = folder.path() / "fifo.qvr";
  const auto big = folder.path() / "big.qvr";
  const auto largest = folder.path() / "largest.qvr";
  std::filesystem::create_directory(dir);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::ofstream{big};
  std::filesystem::resize_file(big, reports::kMaxReportFileBytes + 1);
  std::filesystem::create_symlink("/dev/zero", folder.path() / "zero.qvr");
  EXPECT_EQ(reports::kMaxReportFileBytes, 16u * 1024 * 1024);
  const struct {
    std::filesystem::path path;
    const char* problem;
  } cases[] = {
      {dir, "is a directory"},
      {fifo, "is not a regular file"},
      {folder.path() / "zero.qvr", "is not a regular file"},
      {big, "is larger than 16 MiB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    const auto start = std::chrono::steady_clock::now();
    std::string problem;
    EXPECT_FALSE(reports::readReportFile(c.path, &problem));
    EXPECT_EQ(problem, c.problem);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.5);
  }
  std::ofstream(largest, std::ios::binary) << "<html>" << std::string(reports::kMaxReportFileBytes - 6, 'r');
  const auto text = reports::readReportFile(largest);
  ASSERT_TRUE(text) << "a report of the largest size is read";
  EXPECT_EQ(text->size(), reports::kMaxReportFileBytes);
}

TEST(ReportFile, WrittenOnlyToARegularFileAndWholeThroughATemporaryFile) {
  test::TempFolder folder;
  const auto fifo = folder.path() / "fifo.qvr";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(folder.path() / "dir.qvr");
  std::filesystem::create_symlink(fifo, folder.path() / "to-fifo.qvr");
  for (const char* name : {"fifo.qvr", "dir.qvr", "to-fifo.qvr"}) {
    SCOPED_TRACE(name);
    const auto start = std::chrono::steady_clock::now();
    std::string problem;
    EXPECT_FALSE(reports::writeReportFile(folder.path() / name, "<html>r</html>", &problem))
        << "a FIFO would wait for a reader";
    EXPECT_FALSE(problem.empty());
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.5);
  }
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  // An old report is replaced by a new file (another inode), never truncated in place, and a
  // link stays a link to it.
  const auto real = folder.path() / "real.qvr";
  std::ofstream(real, std::ios::binary) << "<html>old</html>";
  std::filesystem::create_symlink(real, folder.path() / "link.qvr");
  struct stat before {
  }, after{};
  ASSERT_EQ(stat(real.c_str(), &before), 0);
  ASSERT_TRUE(reports::writeReportFile(folder.path() / "link.qvr", "<html>new</html>"));
  ASSERT_EQ(stat(real.c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino);
  EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "link.qvr"));
  EXPECT_EQ(reports::readReportFile(real), "<html>new</html>");
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) ++files;
  EXPECT_EQ(files, 5u) << "no temporary file is left";
}

}  // namespace
