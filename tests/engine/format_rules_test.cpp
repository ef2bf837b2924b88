// Which ports are probed for the chosen formats, and what the open ones make available.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "catalogue/provider.h"
#include "engine/format_rules.h"
#include "qvapi.h"

namespace {

using namespace qv::engine;
using namespace qv::catalogue;

using PortResults = std::vector<std::pair<int, int>>;  // port, state, in arrival order

TestJob probed(std::uint32_t checks, const PortResults& results) {
  TestJob job;
  job.checks = checks;
  job.portsStatus = RES_OK;
  for (auto [port, state] : results) job.addPort(port, kProtocolTcp, state);
  return job;
}

constexpr int O = PORT_OPEN, C = PORT_CLOSED, T = PORT_NO_ANSWER;

TEST(FormatRules, PortsToProbeAreTheUnionOfTheChosenFormats) {
  const struct {
    std::uint32_t checks;
    std::vector<std::int32_t> ports;
  } cases[] = {
      {0, {80}},
      {CHK_SELF, {80}},
      {CHK_SELF | CHK_DTYPE_FLASH, {1935}},
      {CHK_DTYPE_QT, {80, 554, 7070}},
      {CHK_DTYPE_QT | CHK_DTYPE_RM, {80, 554, 6060, 7070}},
      {CHK_DTYPE_WM, {1755}},
      {CHK_SELF | kAllFormats, {80, 554, 1755, 1935, 6060, 7070}},
  };
  for (const auto& c : cases) EXPECT_EQ(portsToProbe(c.checks), c.ports) << "checks " << c.checks;
}

TEST(FormatRules, EachFormatIsDecidedByItsPorts) {
  const struct {
    const char* what;
    std::uint32_t format;
    std::uint32_t checks;
    PortResults results;
    bool available;
  } cases[] = {
      {"Flash: 1935 open", CHK_DTYPE_FLASH, CHK_DTYPE_FLASH, {{1935, O}}, true},
      {"Flash: 1935 closed", CHK_DTYPE_FLASH, CHK_DTYPE_FLASH, {{1935, C}}, false},
      {"Flash: 1935 silent", CHK_DTYPE_FLASH, CHK_DTYPE_FLASH, {{1935, T}}, false},
      {"Flash: 1935 not probed", CHK_DTYPE_FLASH, CHK_DTYPE_FLASH, {}, false},
      {"Flash: open but not chosen", CHK_DTYPE_FLASH, CHK_DTYPE_WM, {{1935, O}}, false},
      {"QuickTime: 554 open, 7070 closed, 80 open", CHK_DTYPE_QT, CHK_DTYPE_QT, {{80, O}, {554, O}, {7070, C}}, true},
      {"QuickTime: 554 open, 7070 and 80 closed", CHK_DTYPE_QT, CHK_DTYPE_QT, {{80, C}, {554, O}, {7070, C}}, false},
      {"QuickTime: 554 closed, 7070 open", CHK_DTYPE_QT, CHK_DTYPE_QT, {{80, O}, {554, C}, {7070, O}}, false},
      {"QuickTime: 554 and 7070 open, 80 not probed", CHK_DTYPE_QT, CHK_DTYPE_QT, {{554, O}, {7070, O}}, true},
      {"QuickTime: 7070 closed, 80 not probed", CHK_DTYPE_QT, CHK_DTYPE_QT, {{554, O}, {7070, C}}, false},
      {"QuickTime: 80 open, 7070 not probed", CHK_DTYPE_QT, CHK_DTYPE_QT, {{80, O}, {554, O}}, false},
      {"Real: 7070 open, 554 closed, 6060 open", CHK_DTYPE_RM, CHK_DTYPE_RM, {{554, C}, {6060, O}, {7070, O}}, true},
      {"Real: 7070 and 554 open", CHK_DTYPE_RM, CHK_DTYPE_RM, {{554, O}, {6060, T}, {7070, O}}, true},
      {"Real: 7070 closed, 554 and 6060 open", CHK_DTYPE_RM, CHK_DTYPE_RM, {{554, O}, {6060, O}, {7070, C}}, false},
      {"Real: 7070 open, 554 and 6060 closed", CHK_DTYPE_RM, CHK_DTYPE_RM, {{554, C}, {6060, C}, {7070, O}}, false},
      {"Windows Media: 1755 open", CHK_DTYPE_WM, CHK_DTYPE_WM, {{1755, O}}, true},
      {"Windows Media: 1755 silent", CHK_DTYPE_WM, CHK_DTYPE_WM, {{1755, T}}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(formatAvailable(probed(c.checks, c.results), c.format), c.available) << c.what;
}

TEST(FormatRules, VerdictOverTheChosenFormats) {
  const struct {
    const char* what;
    std::uint32_t checks;
    PortResults results;
    bool anyChosen;
    FormatsVerdict verdict;
  } cases[] = {
      {"selected, no format chosen, 80 open", CHK_SELF, {{80, O}}, false, kNoFormatChosen},
      {"no format chosen, 80 closed", CHK_SELF, {{80, C}}, false, kNoFormatChosen},
      {"Flash, 1935 closed", CHK_DTYPE_FLASH, {{1935, C}}, true, kNoFormatAvailable},
      {"Flash, 1935 silent", CHK_DTYPE_FLASH, {{1935, T}}, true, kNoFormatAvailable},
      {"Flash, nothing probed", CHK_DTYPE_FLASH, {}, true, kNoFormatAvailable},
      {"Flash and Windows Media, 1755 open",
       CHK_DTYPE_FLASH | CHK_DTYPE_WM,
       {{1755, O}, {1935, C}},
       true,
       kFormatAvailable},
      {"all four, only QuickTime",
       CHK_SELF | kAllFormats,
       {{80, O}, {554, O}, {1755, C}, {1935, C}, {6060, C}, {7070, C}},
       true,
       kFormatAvailable},
  };
  for (const auto& c : cases) {
    const TestJob job = probed(c.checks, c.results);
    EXPECT_EQ(anyFormatChosen(job), c.anyChosen) << c.what;
    EXPECT_EQ(formatsVerdict(job), c.verdict) << c.what;
  }
}

}  // namespace

namespace {

// With service checks, a port counts only when its own service answered; a port with no hello
// of its own keeps the open rule.
TEST(FormatRules, CheckedServicesDecideWhichOpenPortsCount) {
  using qv::stream::ServiceAnswer;
  const struct {
    const char* what;
    std::uint32_t checks;
    int port;
    ServiceAnswer service;
    bool available;
  } cases[] = {
      {"RTMP answered on 1935", CHK_DTYPE_FLASH, 1935, ServiceAnswer::Answered, true},
      {"HTTP answered on 1935", CHK_DTYPE_FLASH, 1935, ServiceAnswer::OtherService, false},
      {"1935 silent after the connection", CHK_DTYPE_FLASH, 1935, ServiceAnswer::Silent, false},
      {"1935 not checked", CHK_DTYPE_FLASH, 1935, ServiceAnswer::NotChecked, true},
      {"1755 not identified keeps the open rule", CHK_DTYPE_WM, 1755, ServiceAnswer::Unidentified, true},
      {"1755 with an SSH banner", CHK_DTYPE_WM, 1755, ServiceAnswer::OtherService, false},
  };
  for (const auto& c : cases) {
    TestJob job = probed(c.checks, {{c.port, O}});
    job.ports.begin()->second.service = c.service;
    EXPECT_EQ(formatAvailable(job, c.checks), c.available) << c.what;
  }
  TestJob tcpOnly = probed(CHK_SELF, {{80, O}});
  tcpOnly.ports.begin()->second.service = ServiceAnswer::Silent;
  EXPECT_EQ(tcpOnly.portsResult(), RES_LFAIL) << "port 80 counts only when HTTP answered";
}

}  // namespace
