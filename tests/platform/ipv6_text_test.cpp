// Reading IPv6 literals strictly and writing the RFC 5952 compressed form.
#include <gtest/gtest.h>

#include <string>

#include "qv/platform/ipv6_text.h"

namespace {

TEST(Ipv6Text, CompressedFormFollowsRfc5952) {
  const struct {
    const char* literal;
    const char* compressed;
  } cases[] = {
      {"2001:0db8:0000:0000:0000:0000:0000:0001", "2001:db8::1"},  // leading zeros, longest run
      {"2001:DB8::A", "2001:db8::a"},                              // lower case
      {"2001:db8:0:1:1:1:1:1", "2001:db8:0:1:1:1:1:1"},            // one zero group stays
      {"2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},               // first of equal runs
      {"2001:0:0:1:0:0:0:1", "2001:0:0:1::1"},                     // the longer run wins
      {"0:0:0:0:0:0:0:0", "::"},
      {"0:0:0:0:0:0:0:1", "::1"},
      {"fe80:0:0:0:0:0:0:0", "fe80::"},
      {"1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8"},
      {"::ffff:192.0.2.1", "::ffff:192.0.2.1"},  // IPv4-mapped, mixed
      {"0:0:0:0:0:ffff:c000:0201", "::ffff:192.0.2.1"},
      {"::c000:201", "::c000:201"},  // not mapped: hex only
      {"64:ff9b::192.0.2.1", "64:ff9b::c000:201"},
  };
  for (const auto& c : cases) EXPECT_EQ(qv::compressedIpv6(std::string(c.literal)), c.compressed) << c.literal;
}

TEST(Ipv6Text, RefusesWhatIsNotAPlainLiteral) {
  for (const char* text : {"", "1.2.3.4", "example.com", "2001:db8::1%eth0", "[2001:db8::1]", " ::1", "::1 ",
                           "2001:db8:::1", "2001:db8::1::2", "1:2:3:4:5:6:7:8:9", "12345::1", "::g", ":1",
                           "1:", "::1.2.3.04", "::256.1.1.1", "2001:db8::1\n", "::1\x01"}) {
    EXPECT_FALSE(qv::parseIpv6Literal(text).has_value()) << text;
    EXPECT_EQ(qv::compressedIpv6(std::string(text)), "") << text;
  }
  EXPECT_FALSE(qv::parseIpv6Literal(std::string(46, '0')).has_value());
  EXPECT_FALSE(qv::parseIpv6Literal(std::string_view("::1\0", 4)).has_value());
}

}  // namespace
