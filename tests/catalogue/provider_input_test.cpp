// Names and hosts as a user types them for a new provider.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include "catalogue/provider_input.h"

namespace {

using namespace qv::catalogue;

TEST(ProviderInput, NamesAndHostsAsTyped) {
  const struct {
    const char* name;
    const char* host;
    const char* error;
    const char* storedName;
    const char* storedHost;
    const char* storedAddress;
  } cases[] = {
      {"  My server  ", "stream.example.org", "", "My server", "stream.example.org", nullptr},
      {"   ", "stream.example.org", kEnterValidName, "", "", nullptr},
      {"My \"best\" server", "stream.example.org", kNoDoubleQuotes, "", "", nullptr},
      {"x", "10.1.2.3", "", "x", "", "10.1.2.3"},
      {"x", "  10.1.2.3 ", "", "x", "", "10.1.2.3"},
      {"x", "1.2.3.4.5", "", "x", "1.2.3.4.5", nullptr},       // five groups: a name
      {"x", "1.2.3.4444", "", "x", "1.2.3.4444", nullptr},     // a group of four digits: a name
      {"x", "300.1.1.1", kEnterValidHost, "x", "", nullptr},   // four groups, but no address
      {"x", "stream eu.example.org", kEnterValidHost, "x", "", nullptr},
      {"x", "", kEnterValidHost, "x", "", nullptr},
      {"x", "stream-eu.example.org", "", "x", "stream-eu.example.org", nullptr},
      {"x", "media.example.org/live?id=1&q=2", "", "x", "media.example.org/live?id=1&q=2", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " / " + c.host);
    const ProviderInput input = checkProviderInput(c.name, c.host);
    EXPECT_EQ(input.error, c.error);
    if (!input.error.empty()) continue;
    EXPECT_EQ(input.name, c.storedName);
    EXPECT_EQ(input.host, c.storedHost);
    EXPECT_EQ(input.address, c.storedAddress ? inet_addr(c.storedAddress) : 0u);
  }
}

}  // namespace
