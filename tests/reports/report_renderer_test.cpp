// Reports rendered through the built-in stylesheet and read back with an HTML parser: which
// sentences, words, colours and tables each kind of record shows, and which it must not.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <regex>
#include <set>
#include <string>

#include "catalogue/provider.h"
#include "html_page.h"
#include "qvapi.h"
#include "reports/report_renderer.h"
#include "sample_records.h"

namespace {

using namespace qv::engine;
using namespace qv::catalogue;
using qv::reports::renderReport;
using qv::test::finishedRecord;
using qv::test::HtmlPage;
using qv::test::sampleRecord;

constexpr int O = PORT_OPEN, C = PORT_CLOSED, T = PORT_NO_ANSWER;

const std::string kGreen = "#046609", kRed = "#ff0000", kBrown = "#914e00", kBlack = "#000000";

const std::vector<std::string> kPingHeadings = {"Sent", "Received", "Lost", "Avg response time", "Status"};
const std::vector<std::string> kRouteHeadings = {"Hop", "IP", "Response Time", "Status"};
const std::vector<std::string> kBandwidthHeadings = {"Hop", "IP", "Required Bandwidth", "Achieved Bandwidth", "Status"};
const std::vector<std::string> kPortHeadings = {"Port", "Description", "Type", "Status"};
const std::vector<std::string> kFormatHeadings = {"Format", "Availability criteria", "Availability", "Status"};

std::string render(TestJob job) { return renderReport(job); }

// The section heading that starts with the label, and the element of its status word.
std::string heading(const HtmlPage& page, const std::string& label) {
  return page.text("//h2[starts-with(normalize-space(), '" + label + "')]");
}
std::string wordColour(const HtmlPage& page, const std::string& label) {
  return page.colour("//h2[starts-with(normalize-space(), '" + label + "')]/span");
}

std::string summaryCell(const std::string& startsWith) {
  return "(//table)[1]//td[starts-with(normalize-space(), '" + startsWith + "')]";
}

// No format chosen, port 80 open, 100 kbit/s measured against 128: ready, over TCP only.
TestJob readyOverTcpOnly() {
  TestJob job = finishedRecord();
  job.checks = CHK_SELF;
  job.measuredBandwidth = 100;
  job.ports.clear();
  job.addPort(80, kProtocolTcp, O);
  return job;
}

TEST(ReportRenderer, RecordWithNothingDone) {
  const HtmlPage page(render(sampleRecord()));
  ASSERT_TRUE(page.parsed());

  EXPECT_EQ(page.text("//title"), "Quorvane Report");
  EXPECT_EQ(page.text("//h1"), R"(Quorvane Report for "Example")");
  EXPECT_EQ(page.text("//p"), "IP address: 192.0.2.10");
  EXPECT_EQ(page.tables(),
            (std::vector<HtmlPage::Table>{{{"Not all tests are completed. Streaming results cannot be displayed."}}}));
  EXPECT_EQ(page.texts("//h2"), (std::vector<std::string>{
                                    "Latency test: not performed",
                                    "Bandwidth test (step 1): not performed",
                                    "Bandwidth test (step 2): not performed",
                                    "Ports probing: not performed",
                                    "Formats probing: Not all tests are completed. Results cannot be displayed.",
                                }));
  for (const char* label : {"Latency test:", "Bandwidth test (step 1):", "Bandwidth test (step 2):", "Ports probing:"})
    EXPECT_EQ(wordColour(page, label), kBlack) << label;
  EXPECT_EQ(page.count("//th"), 0u);
}

TEST(ReportRenderer, ReadyOverTcpOnly) {
  const HtmlPage page(render(readyOverTcpOnly()));

  EXPECT_EQ(page.text(summaryCell("Congratulations")), "Congratulations, you are ready to stream with Example!");
  EXPECT_EQ(page.colour(summaryCell("Congratulations")), kGreen);
  EXPECT_EQ(page.text(summaryCell("Required")), "Required bandwidth: 128 Kbps");
  EXPECT_EQ(page.text(summaryCell("Achieved")), "Achieved bandwidth: 100 Kbps");
  EXPECT_EQ(page.colour(summaryCell("Achieved") + "/span"), kRed);
  EXPECT_EQ(page.text(summaryCell("Formats availability")),
            "Formats availability: no formats selected. TCP streaming through 80 port is available");
  EXPECT_EQ(page.colour(summaryCell("Formats availability") + "/span"), kGreen);

  EXPECT_EQ(heading(page, "Formats probing:"), "Formats probing: No formats selected.");
  EXPECT_TRUE(page.tableWithHeadings(kFormatHeadings).empty());
  for (const auto& headings : {kPingHeadings, kRouteHeadings, kBandwidthHeadings, kPortHeadings})
    EXPECT_FALSE(page.tableWithHeadings(headings).empty()) << headings[2];
}

TEST(ReportRenderer, SummaryFollowsTheVerdicts) {
  const struct {
    const char* what;
    std::function<TestJob()> job;
    std::string sentence, sentenceColour;  // the first row
    bool bandwidthRow;
    std::string formats, formatsColour;  // the formats row; empty when there is none
  } cases[] = {
      {"ready", finishedRecord, "Congratulations, you are ready to stream with Example!", kGreen, true,
       "Formats availability: succeeded", kGreen},
      {"no chosen format available",
       [] {
         TestJob job = finishedRecord();
         job.ports.at(1).state = C;
         return job;
       },
       "Sorry, you are not ready to stream with Example!", kRed, true,
       "Formats availability: selected formats are not available.", kRed},
      {"no format chosen, 80 closed",
       [] {
         TestJob job = readyOverTcpOnly();
         job.measuredBandwidth = 256;
         job.ports.at(1).state = T;
         return job;
       },
       "Sorry, you are not ready to stream with Example!", kRed, true,
       "Formats availability: no formats selected. TCP streaming through 80 port is not available", kRed},
      {"route failed, ports probed",
       [] {
         TestJob job = finishedRecord();
         job.traceStatus = RES_FAIL;
         return job;
       },
       "Not all tests are completed. Streaming results cannot be displayed.", "", false,
       "Formats availability: succeeded", kGreen},
      {"ports cancelled",
       [] {
         TestJob job = finishedRecord();
         job.portsStatus = RES_CANCELLED;
         return job;
       },
       "Not all tests are completed. Streaming results cannot be displayed.", "", false, "", ""},
  };
  for (const auto& c : cases) {
    const HtmlPage page(render(c.job()));
    const auto rows = page.tables().at(0);
    ASSERT_EQ(rows.size(), 1u + c.bandwidthRow + !c.formats.empty()) << c.what;
    EXPECT_EQ(rows[0], std::vector<std::string>{c.sentence}) << c.what;
    EXPECT_EQ(page.colour("(//table)[1]//tr[1]/td"), c.sentenceColour) << c.what;
    if (c.bandwidthRow) {
      EXPECT_EQ(rows[1], (std::vector<std::string>{"Required bandwidth: 128 Kbps", "Achieved bandwidth: 256 Kbps"}))
          << c.what;
      EXPECT_EQ(page.colour(summaryCell("Achieved") + "/span"), kGreen) << c.what;
    }
    if (!c.formats.empty()) {
      EXPECT_EQ(rows.back(), std::vector<std::string>{c.formats}) << c.what;
      EXPECT_EQ(page.colour(summaryCell("Formats availability") + "/span"), c.formatsColour) << c.what;
    }
  }
}

TEST(ReportRenderer, EachSectionSaysHowItsStageEnded) {
  struct Section {
    std::string label;
    std::vector<std::string> table;
  };
  const Section latency{"Latency test:", kPingHeadings}, route{"Bandwidth test (step 1):", kRouteHeadings},
      bandwidth{"Bandwidth test (step 2):", kBandwidthHeadings}, ports{"Ports probing:", kPortHeadings},
      formats{"Formats probing:", kFormatHeadings};
  const struct {
    const char* what;
    std::function<void(TestJob&)> change;  // applied to a finished record
    const Section& section;
    std::string heading, colour;
    bool table;
  } cases[] = {
      {"echo cancelled", [](TestJob& j) { j.pingStatus = RES_CANCELLED; }, latency, "Latency test: cancelled", kBrown,
       false},
      {"echo failed", [](TestJob& j) { j.pingStatus = RES_FAIL; }, latency, "Latency test: failed", kRed, false},
      {"echo without a reply", [](TestJob& j) { j.echoTimes.clear(); }, latency, "Latency test: failed", kRed, true},
      {"echo replied", [](TestJob&) {}, latency, "Latency test: succeeded", kGreen, true},
      {"trace failed", [](TestJob& j) { j.traceStatus = RES_FAIL; }, route, "Bandwidth test (step 1): failed", kRed,
       false},
      {"trace finished", [](TestJob&) {}, route, "Bandwidth test (step 1): succeeded", kGreen, true},
      {"estimate cancelled", [](TestJob& j) { j.bandwidthStatus = RES_CANCELLED; }, bandwidth,
       "Bandwidth test (step 2): cancelled", kBrown, false},
      {"estimate short", [](TestJob& j) { j.measuredBandwidth = 127; }, bandwidth, "Bandwidth test (step 2): failed",
       kRed, true},
      {"estimate enough", [](TestJob& j) { j.measuredBandwidth = 128; }, bandwidth,
       "Bandwidth test (step 2): succeeded", kGreen, true},
      {"ports failed", [](TestJob& j) { j.portsStatus = RES_FAIL; }, ports, "Ports probing: failed", kRed, false},
      {"no port open", [](TestJob& j) { j.ports.at(1).state = T; }, ports, "Ports probing: failed", kRed, true},
      {"a port open", [](TestJob&) {}, ports, "Ports probing: succeeded", kGreen, true},
      {"ports cancelled", [](TestJob& j) { j.portsStatus = RES_CANCELLED; }, formats,
       "Formats probing: Not all tests are completed. Results cannot be displayed.", "", false},
      {"no format chosen", [](TestJob& j) { j.checks = CHK_SELF; }, formats, "Formats probing: No formats selected.",
       "", false},
      {"format not available", [](TestJob& j) { j.ports.at(1).state = C; }, formats, "Formats probing: failed", kRed,
       true},
      {"format available", [](TestJob&) {}, formats, "Formats probing: succeeded", kGreen, true},
  };
  for (const auto& c : cases) {
    TestJob job = finishedRecord();
    c.change(job);
    const HtmlPage page(render(job));
    EXPECT_EQ(heading(page, c.section.label), c.heading) << c.what;
    EXPECT_EQ(wordColour(page, c.section.label), c.colour) << c.what;
    EXPECT_EQ(page.tableWithHeadings(c.section.table).empty(), !c.table) << c.what;
  }
}

TEST(ReportRenderer, TheBandwidthSectionSaysWhichFigureItIs) {
  TestJob job = finishedRecord();
  job.bandwidthBasis = {false, 44, 1.6, 0.9987};
  std::string html = render(job);
  EXPECT_NE(html.find("the narrowest link on the path"), std::string::npos);
  EXPECT_NE(html.find("each of 44 sizes"), std::string::npos);
  EXPECT_NE(html.find("1.6000"), std::string::npos);
  EXPECT_NE(html.find("fit 0.9987"), std::string::npos);
  EXPECT_EQ(html.find("at least"), std::string::npos);
  EXPECT_EQ(html.find("lower bound"), std::string::npos);

  job.measuredBandwidth = 2250000;
  job.bandwidthBasis = {true, 45, 0.0071, 0.31};
  html = render(job);
  const HtmlPage page(html);
  EXPECT_EQ(page.text(summaryCell("Achieved")), "Achieved bandwidth: at least 2250000 Kbps");
  EXPECT_NE(html.find("<td>at least 2250000 Kbps</td>"), std::string::npos) << html;
  EXPECT_NE(html.find("the figure is a lower bound"), std::string::npos);

  // A record without a fit (an older library) renders as before.
  job.bandwidthBasis = {};
  html = render(job);
  EXPECT_EQ(html.find("narrowest link"), std::string::npos);
}

TEST(ReportRenderer, DottedAddressOfASingleHost) {
  TestJob job = sampleRecord();
  job.displayName = job.ipText = "192.0.2.7";
  const HtmlPage page(render(job));
  EXPECT_EQ(page.text("//h1"), R"(Quorvane Report for "192.0.2.7")");
  EXPECT_EQ(page.text("//p"), "IP address: 192.0.2.7");
}

TEST(ReportRenderer, NameComesOutAsTyped) {
  const std::string name = R"(Tom's "Best" <b>Streams</b> & <script>alert(1)</script> Co &amp;)";
  TestJob job = finishedRecord();
  job.displayName = name;
  const HtmlPage page(render(job));
  EXPECT_EQ(page.text("//h1"), "Quorvane Report for \"" + name + "\"");
  EXPECT_EQ(page.text(summaryCell("Congratulations")), "Congratulations, you are ready to stream with " + name + "!");
  EXPECT_EQ(page.count("//h1/*"), 0u);
  EXPECT_EQ(page.count(summaryCell("Congratulations") + "/*"), 0u);
  EXPECT_EQ(page.count("//script"), 0u);
}

TEST(ReportRenderer, LooksOnlyForItsOwnImages) {
  const std::string html = render(finishedRecord());
  const HtmlPage page(html);
  std::set<std::string> addresses;
  for (const std::string& a : page.texts("//@src | //@href | //@background")) addresses.insert(a);
  const std::string style = page.text("//style");
  const std::regex url(R"(url\(\s*['"]?([^'")]*))");
  for (auto it = std::sregex_iterator(style.begin(), style.end(), url); it != std::sregex_iterator(); ++it)
    addresses.insert((*it)[1]);
  // Each background also in its bitmap for screens of scale 2.
  EXPECT_EQ(addresses, (std::set<std::string>{"bg_blue.gif", "bg_table_c.gif", "bg_table_l.gif", "bg_table_r.gif",
                                              "bg_blue@2x.gif", "bg_table_c@2x.gif", "bg_table_l@2x.gif",
                                              "bg_table_r@2x.gif", "spacer.gif"}));
  EXPECT_NE(style.find("#A5BCD9"), std::string::npos);
}

// Every section filled, every kind of cell, left in the build folder as full_report.html for a
// person to open in a browser.
// A port stage restarted after its question probed every port again: the report keeps every
// entry and shows each attempt as its own group, rather than every port twice in one list.
TEST(ReportRenderer, EachAttemptOfARestartedPortStageIsAGroupOfItsOwn) {
  TestJob job = finishedRecord();
  job.checks = CHK_SELF | CHK_DTYPE_FLASH;
  job.ports.clear();
  for (auto [port, state] : std::initializer_list<std::pair<int, int>>{{80, O}, {1935, C}, {80, O}, {1935, O}})
    job.addPort(port, kProtocolTcp, state);
  const HtmlPage page(render(job));
  EXPECT_EQ(page.tableWithHeadings(kPortHeadings),
            (HtmlPage::Table{kPortHeadings,
                             {"Attempt 1"},
                             {"80", "World Wide Web HTTP", "TCP", "Opened"},
                             {"1935", "Flash Server MX: Communication port", "TCP", "Closed"},
                             {"Attempt 2"},
                             {"80", "World Wide Web HTTP", "TCP", "Opened"},
                             {"1935", "Flash Server MX: Communication port", "TCP", "Opened"}}));
  // One attempt, as most stages have: no group headings.
  job.ports.clear();
  job.addPort(80, kProtocolTcp, O);
  job.addPort(1935, kProtocolTcp, O);
  EXPECT_EQ(HtmlPage(render(job)).count("//th[starts-with(normalize-space(), 'Attempt')]"), 0u);
}

TEST(ReportRenderer, FullReport) {
  TestJob job = sampleRecord();
  job.displayName = "Example Streams";
  job.checks = CHK_SELF | kAllFormats;
  job.pingStatus = job.traceStatus = job.bandwidthStatus = job.portsStatus = RES_OK;
  for (int ms : {12, 14, 15, 19}) job.addEchoTime(ms);
  for (int hop : {1, 2, 3}) job.beginHop(hop);
  job.setHop(1, 3, "10.0.0.1");
  job.setHop(3, 15, "192.0.2.10");
  job.measuredBandwidth = 512;
  for (auto [port, state] :
       std::initializer_list<std::pair<int, int>>{{80, O}, {554, O}, {1755, C}, {1935, T}, {6060, C}, {7070, O}})
    job.addPort(port, kProtocolTcp, state);

  const std::string html = render(job);
  const auto path = std::filesystem::path(QV_REPORT_SAMPLE_DIR) / "full_report.html";
  std::ofstream(path, std::ios::binary) << html;

  const HtmlPage page(html);
  EXPECT_EQ(page.tables().at(0), (HtmlPage::Table{{"Congratulations, you are ready to stream with Example Streams!"},
                                                  {"Required bandwidth: 128 Kbps", "Achieved bandwidth: 512 Kbps"},
                                                  {"Formats availability: succeeded"}}));
  EXPECT_EQ(page.tableWithHeadings(kPingHeadings), (HtmlPage::Table{kPingHeadings, {"4", "4", "0", "15", "OK"}}));
  EXPECT_EQ(page.tableWithHeadings(kRouteHeadings), (HtmlPage::Table{kRouteHeadings,
                                                                     {"1", "10.0.0.1", "3", "OK"},
                                                                     {"2", "Undefined", "Undefined", "OK"},
                                                                     {"3", "192.0.2.10", "15", "OK"}}));
  EXPECT_EQ(page.tableWithHeadings(kBandwidthHeadings),
            (HtmlPage::Table{kBandwidthHeadings, {"1", "192.0.2.10", "128 Kbps", "512 Kbps", "OK"}}));
  EXPECT_EQ(page.tableWithHeadings(kPortHeadings),
            (HtmlPage::Table{kPortHeadings,
                             {"80", "World Wide Web HTTP", "TCP", "Opened"},
                             {"554", "Real Time Streaming: Control Protocol port", "TCP", "Opened"},
                             {"1755", "MS-Streaming: Communication port", "TCP", "Closed"},
                             {"1935", "Flash Server MX: Communication port", "TCP", "Timeout"},
                             {"6060", "QT Streaming: Communication port", "TCP", "Closed"},
                             {"7070", "Real Media Streaming: Communication port", "TCP", "Opened"}}));
  EXPECT_EQ(page.tableWithHeadings(kFormatHeadings),
            (HtmlPage::Table{kFormatHeadings,
                             {"Flash MX", "1935 port is Opened", "Not available", "Failed"},
                             {"Quicktime", "554 and 7070 or 80 port is Opened", "Available", "OK"},
                             {"Real media", "554 or 6060 and 7070 port is Opened", "Available", "OK"},
                             {"WMedia", "1755 port is Opened", "Not available", "Failed"}}));

  // Status cells by their text; the first cell of hop, port and format rows in bold.
  for (const auto& [status, colour] : std::initializer_list<std::pair<std::string, std::string>>{
           {"OK", kGreen}, {"Opened", kGreen}, {"Failed", kRed}, {"Closed", kRed}, {"Timeout", kRed}}) {
    const std::string cells = "//td[not(following-sibling::td)][normalize-space() = '" + status + "']";
    EXPECT_GT(page.count(cells), 0u) << status;
    for (std::size_t i = 1; i <= page.count(cells); ++i)
      EXPECT_EQ(page.colour("(" + cells + ")[" + std::to_string(i) + "]"), colour) << status;
  }
  for (const char* column : {"Response Time", "Description", "Availability criteria"}) {
    const std::string firstCells = "//table[tr[1]/th = '" + std::string(column) + "']/tr[td]/td[1]";
    EXPECT_GT(page.count(firstCells), 0u) << column;
    EXPECT_EQ(page.count(firstCells + "/b"), page.count(firstCells)) << column;
  }
}

}  // namespace
