// The script calls that show a run on the progress and results pages and fill the error
// dialog, and the names and policies of the report files and the report page.
#include <gtest/gtest.h>

#include "engine/test_messages.h"
#include "report_file_name.h"
#include "resource_address.h"
#include "run_page_calls.h"

namespace qv::ui {
namespace {

using namespace qv::engine;

TEST(ProgressPageCall, EachNotificationBecomesItsPageFunction) {
  const std::string status = "Tests running for \"Relay\"\n";
  const struct {
    std::uint32_t id;
    WParam first;
    LParam second;
    const char* call;
  } cases[] = {
      {WM_TEST_PROGRESS, (2u << 16) | 3u, 45, "SetProgress(3, 2, 45);"},
      {WM_TEST_PROGRESS, (1u << 16) | 0xFFFFu, 150, "SetProgress(65535, 1, 150);"},
      {WM_TEST_PROGRESS, (3u << 16) | 7u, -5, "SetProgress(7, 3, -5);"},
      {WM_TEST_STAGE_FAILED, 3, 1, "SetFailed(3, 1);"},
      {WM_TEST_STAGE_OK, 3, 2, "SetSucceeded(3, 2);"},
      {WM_TEST_STAGE_CANCELLED, 3, 3, "SetCancelled(3, 3);"},
      {WM_TEST_PROVIDER_DONE, 3, 0, "EnableCancel(3, false);"},
      {WM_TEST_PROVIDER_DONE, 3, 9, "EnableCancel(3, true);"},
      {WM_TEST_ENABLE_PARAMS, 1, 0, "EnableTestParams(true);"},
      {WM_TEST_ENABLE_RESULTS, 0, 0, "EnableViewResults(false);"},
      {WM_TEST_ENABLE_CANCELALL, 5, 0, "EnableCancelAll(true);"},
      {WM_TEST_STATUS, 0, reinterpret_cast<LParam>(status.c_str()),
       "SetTestingTitle(\"Tests running for \\\"Relay\\\"\\n\");"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(progressPageCall(c.id, c.first, c.second).value_or("<none>"), c.call);
  }
  // Not a page call: the run's own messages, and anything else.
  for (std::uint32_t id : {WM_TEST_ALL_DONE, WM_TEST_EXTRA_ADDRESS, WM_TEST_ASK_ERROR, WM_USER + 699, WM_USER + 714})
    EXPECT_FALSE(progressPageCall(id, 1, 1)) << id;
}

TEST(ProgressPageCall, RowsButtonsAndResultsRows) {
  EXPECT_EQ(insertProgressCall("Relay \"one\"", 4, true), "InsertProgress(\"Relay \\\"one\\\"\", 4, 1);");
  EXPECT_EQ(insertProgressCall("", 5, false), "InsertProgress(\"\", 5, 0);");
  EXPECT_EQ(insertProgressCall("Relay [IP 2]", 6, true, "10.0.0.2"),
            "InsertProgress(\"Relay [IP 2]\", 6, 1, \"10.0.0.2\");");
  EXPECT_EQ(enableCancelCall(4, false), "EnableCancel(4, false);");
  ResultsRow row;
  row.name = "Relay [IP 2]";
  row.guid = 9;
  row.latency = RES_OK;
  row.bandwidth = RES_LFAIL;
  row.measuredBandwidth = 100;
  row.requiredBandwidth = 128;
  row.ports = RES_CANCELLED;
  EXPECT_EQ(addResultsRowCall(row), "AddResultsRow(\"Relay [IP 2]\", 9, 1, 5, 100, 128, 3);");
  EXPECT_EQ(addResultsRowCall(row, "10.0.0.2"), "AddResultsRow(\"Relay [IP 2]\", 9, 1, 5, 100, 128, 3, \"10.0.0.2\");");
  // A lower bound says so, after the arguments that older pages take (an empty address first).
  row.bandwidth = RES_OK;
  row.measuredBandwidth = 2250000;
  row.bandwidthAtLeast = true;
  EXPECT_EQ(addResultsRowCall(row), "AddResultsRow(\"Relay [IP 2]\", 9, 1, 1, 2250000, 128, 3, \"\", true);");
  EXPECT_EQ(addResultsRowCall(row, "10.0.0.2"),
            "AddResultsRow(\"Relay [IP 2]\", 9, 1, 1, 2250000, 128, 3, \"10.0.0.2\", true);");
}

class ErrorPageCall : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(catalogue.openText(
        "<root><helpnosol>No help &lt;b&gt;here&lt;/b&gt;</helpnosol><helphassol>Try these</helphassol>"
        "<solutionsprompt>What you can do:</solutionsprompt>"
        "<error code=\"0\" short=\"The test failed.\"><description>Unknown \"why\"\nat all</description></error>"
        "<error code=\"25\" short=\"No echo\"><description>None came back</description>"
        "<solution short=\"First\">Detail one</solution><solution short=\"Sec&quot;ond\">Detail\ntwo</solution>"
        "</error></root>"));
  }
  reports::ErrorCatalogue catalogue;
};

TEST_F(ErrorPageCall, SolutionsComeWithThePromptAndTheirTitles) {
  const auto entry = catalogue.entryFor(25);
  EXPECT_EQ(addSolutionsCall(25, entry, catalogue),
            "AddSolutions(25, \"No echo\", \"None came back\", \"Try these\", \"What you can do:\", \"First\", "
            "\"Sec\\\"ond\");");
  EXPECT_EQ(solutionDetailsCall(entry, 2).value_or(""), "SetSolutionDetails(\"Detail\\ntwo\");");
  for (int n : {0, 3, -1}) EXPECT_FALSE(solutionDetailsCall(entry, n)) << n;
}

TEST_F(ErrorPageCall, AnErrorWithoutSolutionsTakesTheOtherHelpAndACodeWithoutAnEntryCodeZerosTexts) {
  const auto entry = catalogue.entryFor(42);
  EXPECT_TRUE(entry.found);
  EXPECT_EQ(addSolutionsCall(42, entry, catalogue),
            "AddSolutions(42, \"The test failed.\", \"Unknown \\\"why\\\"\\nat all\", \"No help <b>here</b>\");");
  EXPECT_FALSE(solutionDetailsCall(entry, 1));
}

TEST(ReportFileName, ABareNameGetsTheExtension) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"/home/u/three", "/home/u/three.qvr"},       {"/home/u/three.qvr", "/home/u/three.qvr"},
      {"/home/u/three.html", "/home/u/three.html"}, {"/home/u.d/three", "/home/u.d/three.qvr"},
      {"/home/u/.hidden", "/home/u/.hidden.qvr"},   {"/home/u/", "/home/u/"},
  };
  for (const auto& c : cases) EXPECT_EQ(withReportExtension(c.in).string(), c.out) << c.in;
}

TEST(ReportPagePolicy, TheBlankPageOfReportsAllowsNoScriptAndNothingFromOutside) {
  const std::string policy = securityPolicyFor("blank.html");
  EXPECT_NE(policy.find("default-src 'none'"), std::string::npos);
  EXPECT_EQ(policy.find("script-src"), std::string::npos) << "scripts fall under default-src 'none'";
  EXPECT_NE(policy.find("img-src quorvane:;"), std::string::npos);
  EXPECT_NE(policy.find("base-uri 'none'"), std::string::npos);
  EXPECT_EQ(std::string(securityPolicyFor("main.html")), kContentSecurityPolicy);
}

TEST(PagePolicy, ThePagesScriptComesOnlyFromTheProgramsFiles) {
  const std::string policy = kContentSecurityPolicy;
  const auto start = policy.find("script-src ");
  ASSERT_NE(start, std::string::npos);
  EXPECT_EQ(policy.substr(start, policy.find(';', start) - start), "script-src quorvane:");
}

TEST(ErrorSubject, NamesTheProviderItsAddressAndForALowBandwidthBothFigures) {
  const struct {
    std::int32_t code;
    const char* provider;
    const char* address;
    const char* subject;
  } cases[] = {
      {25, "Silent relay", "10.93.0.4", "Provider: Silent relay (10.93.0.4)"},
      {11001, "Far away", "far.test", "Provider: Far away (far.test)"},
      {25, "10.0.0.1", "10.0.0.1", "Provider: 10.0.0.1"},
      {27, "No address yet", "", "Provider: No address yet"},
      {26, "Slow \"relay\"", "192.0.2.9",
       "Provider: Slow \"relay\" (192.0.2.9)\nMeasured bandwidth: 96 kbit/s; required: 128 kbit/s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.subject);
    EXPECT_EQ(errorSubject(c.code, c.provider, c.address, 96, 128), c.subject);
  }
  EXPECT_EQ(setErrorSubjectCall("A \"b\"\nc"), "SetErrorSubject(\"A \\\"b\\\"\\nc\");");
}

}  // namespace
}  // namespace qv::ui
