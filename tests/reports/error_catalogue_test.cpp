// The error catalogue's look-up, and the catalogue that ships.
#include <gtest/gtest.h>

#include "reports/error_catalogue.h"

namespace {

using qv::reports::ErrorCatalogue;

const char* kCatalogue = R"(<root>
  <helpnosol>no solutions</helpnosol><helphassol>has solutions</helphassol><solutionsprompt>try</solutionsprompt>
  <error code="0" short="fallback"><description>any error</description><solution short="again">run it again</solution></error>
  <error code="25" short="no reply"><description>silent</description>
    <solution short="one">first</solution><solution short="two">second</solution><solution short="three">third</solution>
  </error>
  <error code="26"><description>no short</description></error>
  <error code="27" short="no description"/>
  <error code="x9" short="not a number"><description>reads as 0</description></error>
  <error code=" 30abc" short="thirty"><description>leading digits</description></error>
  <!-- the walk ends here -->
  <error code="31" short="hidden"><description>never found</description></error>
</root>)";

TEST(ErrorCatalogue, LookupAndTheFallBackToCodeZero) {
  ErrorCatalogue catalogue;
  ASSERT_TRUE(catalogue.openText(kCatalogue));
  EXPECT_EQ(catalogue.helpWithoutSolutions(), "no solutions");
  EXPECT_EQ(catalogue.helpWithSolutions(), "has solutions");
  EXPECT_EQ(catalogue.solutionsPrompt(), "try");
  const struct {
    int code;
    const char* shortText;
    std::size_t solutions;
  } cases[] = {
      {25, "no reply", 3},                       // its own entry
      {42, "fallback", 1},                       // no entry: code 0's, under 42
      {26, "fallback", 1},                       // no "short": the fall-back applies
      {27, "fallback", 1},                       // no description: code 0's texts replace what was read
      {30, "thirty", 0},   {31, "fallback", 1},  // behind a comment: never reached
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const auto entry = catalogue.entryFor(c.code);
    EXPECT_TRUE(entry.found);
    EXPECT_EQ(entry.code, c.code) << "shown under the requested code";
    EXPECT_EQ(entry.solutions.size(), c.solutions);
    EXPECT_EQ(entry.shortText, c.shortText);
  }
  qv::reports::ErrorEntry entry;
  EXPECT_TRUE(catalogue.lookup(0, entry));
  EXPECT_EQ(entry.shortText, "fallback") << "the first element whose code reads as 0 is code 0's own";
  EXPECT_EQ(catalogue.entryFor(25).solutions[1], (std::pair<std::string, std::string>("two", "second")));
}

TEST(ErrorCatalogue, WithoutCodeZeroOrWithoutAFileNothingIsFound) {
  ErrorCatalogue none;
  EXPECT_FALSE(none.open("/nonexistent/errors.xml"));
  EXPECT_FALSE(none.entryFor(25).found);
  ErrorCatalogue noZero;
  noZero.openText("<root><error code=\"5\" short=\"s\"><description>d</description></error></root>");
  EXPECT_FALSE(noZero.entryFor(42).found);
  EXPECT_TRUE(noZero.entryFor(5).found);
}

TEST(ErrorCatalogue, TheShippedCatalogueExplainsEveryCodeTheTestsRaise) {
  ErrorCatalogue shipped;
  ASSERT_TRUE(shipped.open(QV_SHIPPED_ERRORS));
  for (int code :
       {0, 22, 24, 25, 26, 27, 10013, 10050, 10051, 10058, 10060, 10061, 10065, 11001, 11002, 11003, 11004}) {
    SCOPED_TRACE(code);
    qv::reports::ErrorEntry entry;
    ASSERT_TRUE(shipped.lookup(code, entry)) << "no entry of its own";
    EXPECT_FALSE(entry.shortText.empty());
    EXPECT_FALSE(entry.description.empty());
    EXPECT_FALSE(entry.solutions.empty());
  }
  qv::reports::ErrorEntry icmp;
  shipped.lookup(10013, icmp);
  ASSERT_EQ(icmp.solutions.size(), 2u);
  EXPECT_NE(icmp.solutions[0].second.find("ping_group_range"), std::string::npos);
  EXPECT_NE(icmp.solutions[1].second.find("cap_net_raw"), std::string::npos);
}

}  // namespace
