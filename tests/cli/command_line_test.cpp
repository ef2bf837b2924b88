// The command line's pure text handling: argument parsing and message lines.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include "command_line.h"
#include "probe_messages.h"
#include "qvapi.h"

namespace {

using namespace qv::cli;

TEST(ParseArguments, PositionalsFlagsAndValues) {
  const ArgumentSpec accepted{{"--json"}, {"--timeout"}};
  ParsedArguments p = parseArguments({"host", "--json", "--timeout", "300"}, accepted);
  EXPECT_TRUE(p.error.empty());
  EXPECT_EQ(p.positional, std::vector<std::string>{"host"});
  EXPECT_TRUE(p.has("--json"));
  EXPECT_EQ(p.values["--timeout"], "300");

  p = parseArguments({"--timeout=5", "--", "--json"}, accepted);
  EXPECT_EQ(p.values["--timeout"], "5");
  EXPECT_EQ(p.positional, std::vector<std::string>{"--json"}) << "after -- everything is positional";

  EXPECT_EQ(parseArguments({"--json=1"}, accepted).error, "unknown option --json=1");
  EXPECT_EQ(parseArguments({"--timeout"}, accepted).error, "option --timeout needs a value");
  EXPECT_EQ(parseArguments({"-"}, accepted).positional, std::vector<std::string>{"-"});
  p = parseArguments({"80", "-1", "-x1"}, accepted);
  EXPECT_EQ(p.positional, (std::vector<std::string>{"80", "-1"})) << "a negative number is a value to judge";
  EXPECT_EQ(p.error, "unknown option -x1");
}

TEST(ParseNumber, WholeNumbersWithinBounds) {
  EXPECT_EQ(parseNumber("300", 1, 1000), 300);
  EXPECT_FALSE(parseNumber("0", 1, 1000));
  EXPECT_FALSE(parseNumber("1001", 1, 1000));
  EXPECT_FALSE(parseNumber("12ms", 1, 1000));
  EXPECT_FALSE(parseNumber("", 1, 1000));
  EXPECT_FALSE(parseNumber("99999999999999999999", 1, 1000));
}

TEST(JsonLine, AddressesAreShownWhereAParameterIsOne) {
  EXPECT_EQ(jsonLine({0, PM_RESOLVE_ADDRESS, inet_addr("192.0.2.7"), 0}),
            "{\"msg\":\"PM_RESOLVE_ADDRESS\",\"w\":117571776,\"l\":0,\"addr\":\"192.0.2.7\"}");
  EXPECT_EQ(jsonLine({0, PM_TRACE_HOP, (12u << 16) | 3u, static_cast<qv::LParam>(inet_addr("10.0.0.1"))}),
            "{\"msg\":\"PM_TRACE_HOP\",\"w\":786435,\"l\":16777226,\"addr\":\"10.0.0.1\"}");
  // Parameters are unsigned 32-bit numbers, whatever the sign they were posted with.
  EXPECT_EQ(jsonLine({0, PM_PING_DONE, 0, -1}), "{\"msg\":\"PM_PING_DONE\",\"w\":0,\"l\":4294967295}");
  EXPECT_EQ(jsonLine({0, 9999, 1, 2}), "{\"msg\":\"9999\",\"w\":1,\"l\":2}");
}

TEST(DescribeError, NamesKnownCodes) {
  EXPECT_EQ(describeError(11001), "host not found (error 11001)");
  EXPECT_EQ(describeError(24), "not an IPv4 address (error 24)");
  EXPECT_EQ(describeError(4242), "error 4242");
}

}  // namespace
