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
  // A flag the command takes wins over the negative-number rule.
  p = parseArguments({"-6", "host", "-4", "-1"}, ArgumentSpec{{"-4", "-6"}, {}});
  EXPECT_TRUE(p.error.empty());
  EXPECT_TRUE(p.has("-4") && p.has("-6"));
  EXPECT_EQ(p.positional, (std::vector<std::string>{"host", "-1"}));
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
  // IPv6 addresses come as text keys; the caller has taken the text out of the table.
  EXPECT_EQ(jsonLine({0, PM_RESOLVE_ADDRESS6, 0xC001, 0}, "2001:db8::1"),
            "{\"msg\":\"PM_RESOLVE_ADDRESS6\",\"w\":49153,\"l\":0,\"addr\":\"2001:db8::1\"}");
  EXPECT_EQ(jsonLine({0, PM_TRACE_HOP6, (5u << 16) | 2u, 0xC002}, "fd71:2::2"),
            "{\"msg\":\"PM_TRACE_HOP6\",\"w\":327682,\"l\":49154,\"addr\":\"fd71:2::2\"}");
  EXPECT_EQ(jsonLine({0, PM_TRACE_HOP6, 3u, 0}), "{\"msg\":\"PM_TRACE_HOP6\",\"w\":3,\"l\":0}");
}

TEST(JsonLine, TheBandwidthResultCarriesWhatItRestsOn) {
  // At least 2,250,000 kbit/s, from 45 sizes, 0.0071 µs per byte, fit 0.3100.
  const qv::LParam basis = static_cast<qv::LParam>(QV_PATHCHAR_AT_LEAST | 45u << 8 | 3100u << 16 | 7100ull << 32);
  EXPECT_EQ(jsonLine({0, PM_PATHCHAR_RESULT, 2250000, basis}),
            "{\"msg\":\"PM_PATHCHAR_RESULT\",\"w\":2250000,\"l\":203173121,\"kbps\":2250000,\"atLeast\":true,"
            "\"sizes\":45,\"slope\":0.007100,\"fit\":0.3100}");
  EXPECT_EQ(jsonLine({0, PM_PATHCHAR_RESULT, 0, 0}),
            "{\"msg\":\"PM_PATHCHAR_RESULT\",\"w\":0,\"l\":0,\"kbps\":0,\"atLeast\":false,\"sizes\":0,"
            "\"slope\":0.000000,\"fit\":0.0000}");
}

TEST(PathcharResultText, TheFigureAndWhatItRestsOn) {
  const struct {
    qv::WParam kbps;
    unsigned long long basis;
    const char* text;
  } cases[] = {
      {10012, 45u << 8 | 9993u << 16 | 1598100ull << 32,
       "bandwidth estimate: 10012 kbit/s (the minimum round trips of 45 sizes: slope 1.5981 us/byte, fit 0.9993)"},
      {2250000, QV_PATHCHAR_AT_LEAST | 45u << 8 | 3100u << 16 | 7100ull << 32,
       "bandwidth estimate: at least 2250000 kbit/s (the minimum round trips of 45 sizes: slope 0.0071 us/byte, fit "
       "0.3100; the path is faster than the series resolves)"},
      {0, 0, "bandwidth estimate: 0 kbit/s (too few answers)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pathcharResultText({0, PM_PATHCHAR_RESULT, c.kbps, static_cast<qv::LParam>(c.basis)}), c.text);
}

TEST(DescribeError, NamesKnownCodes) {
  EXPECT_EQ(describeError(11001), "host not found (error 11001)");
  EXPECT_EQ(describeError(24), "not an IPv4 address (error 24)");
  EXPECT_EQ(describeError(4242), "error 4242");
}

}  // namespace
