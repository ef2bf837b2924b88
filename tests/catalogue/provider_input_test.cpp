// Names and hosts as a user types them for a new provider.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <fstream>
#include <sstream>

#include "catalogue/catalogue_file.h"
#include "catalogue/catalogue_takeover.h"
#include "catalogue/provider_input.h"
#include "file_text.h"
#include "provider_xml.h"
#include "temp_folder.h"

using qv::test::readFile;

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
      {"x", "1.2.3.4.5", "", "x", "1.2.3.4.5", nullptr},      // five groups: a name
      {"x", "1.2.3.4444", "", "x", "1.2.3.4444", nullptr},    // a group of four digits: a name
      {"x", "300.1.1.1", kEnterValidHost, "x", "", nullptr},  // four groups, but no address
      {"x", "stream eu.example.org", kEnterValidHost, "x", "", nullptr},
      {"x", "", kEnterValidHost, "x", "", nullptr},
      {"x", "stream-eu.example.org", "", "x", "stream-eu.example.org", nullptr},
      {"x", "media.example.org/live?id=1&q=2", "", "x", "media.example.org/live?id=1&q=2", nullptr},
      // IPv6 literals are kept compressed; a host with a colon that is none is refused.
      {"x", "2001:DB8:0:0:0:0:0:1", "", "x", "2001:db8::1", nullptr},
      {"x", "  fd75::2 ", "", "x", "fd75::2", nullptr},
      {"x", "::ffff:10.1.2.3", "", "x", "::ffff:10.1.2.3", nullptr},
      {"x", "fd75:::2", kEnterValidHost, "x", "", nullptr},
      {"x", "fd75::2::3", kEnterValidHost, "x", "", nullptr},
      {"x", "fd75::12345", kEnterValidHost, "x", "", nullptr},
      {"x", "fe80::1%eth0", kEnterValidHost, "x", "", nullptr},
      {"x", "[fd75::2]", kEnterValidHost, "x", "", nullptr},
      {"x", "fd75::g", kEnterValidHost, "x", "", nullptr},
      {"x", "stream.example.org:1935", kEnterValidHost, "x", "", nullptr},
      {"x", "1:2:3:4:5:6:7:8:9", kEnterValidHost, "x", "", nullptr},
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

// Hostile names and hosts, as typed or as a downloaded catalogue brings them: refused with the
// field's message, or stored so that the file loads back with the same text.
const struct Hostile {
  const char* what;
  std::string name;
  std::string host;
  const char* error;  // "" when the text is taken
} kHostile[] = {
    {"accents and symbols", "R\xc3\xa9seau \xe2\x82\xac \xf0\x9f\x93\xba", "tv.example.org", ""},
    {"markup in the name", "<b>&amp;</b> 'x'", "tv.example.org", ""},
    {"a NUL", std::string("a\0b", 3), "tv.example.org", kEnterValidName},
    {"a line feed", "a\nb", "tv.example.org", kEnterValidName},
    {"a tab", "a\tb", "tv.example.org", kEnterValidName},
    {"an escape sequence",
     "a\x1b"
     "[2J",
     "tv.example.org", kEnterValidName},
    {"DEL",
     "a\x7f"
     "b",
     "tv.example.org", kEnterValidName},
    {"a C1 control",
     "a\xc2\x85"
     "b",
     "tv.example.org", kEnterValidName},
    {"invalid UTF-8",
     "a\xff"
     "b",
     "tv.example.org", kEnterValidName},
    {"a Latin-1 byte", "Caf\xe9", "tv.example.org", kEnterValidName},
    {"an overlong form",
     "a\xc0\xbc"
     "b",
     "tv.example.org", kEnterValidName},
    {"an encoded surrogate",
     "a\xed\xb2\x80"
     "b",
     "tv.example.org", kEnterValidName},
    {"U+FFFE", "a\xef\xbf\xbe", "tv.example.org", kEnterValidName},
    {"U+FDD0", "a\xef\xb7\x90", "tv.example.org", kEnterValidName},
    {"U+10FFFF", "a\xf4\x8f\xbf\xbf", "tv.example.org", kEnterValidName},
    {"a host with a line feed", "x", "tv.example.org\nDELE x", kEnterValidHost},
    {"a host with invalid UTF-8", "x", "tv\xff.example.org", kEnterValidHost},
    {"a host with a NUL", "x", std::string("tv\0.example.org", 15), kEnterValidHost},
    {"a host with U+FFFF", "x", "tv\xef\xbf\xbf.example.org", kEnterValidHost},
};

TEST(ProviderInput, HostileTextIsRefusedOrComesBackFromTheFileAsItWas) {
  qv::test::TempFolder folder;
  const auto path = folder.path() / "data.xml";
  for (const Hostile& c : kHostile) {
    SCOPED_TRACE(c.what);
    const ProviderInput input = checkProviderInput(c.name, c.host);
    EXPECT_EQ(input.error, c.error);
    const char* textError = providerTextError(c.name, c.host);
    EXPECT_STREQ(textError ? textError : "", c.error);
    if (!input.error.empty()) continue;
    ProviderCatalogue catalogue;
    Provider& p = catalogue.addBack();
    p.name = input.name;
    p.host = input.host;
    ASSERT_TRUE(saveCatalogue(catalogue, path));
    ProviderCatalogue again;
    std::string unreadable;
    ASSERT_TRUE(loadCatalogue(again, path, &unreadable)) << unreadable;
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again.providers().front()->name, input.name);
    EXPECT_EQ(again.providers().front()->host, input.host);
  }
}

TEST(ProviderInput, ASaveNeverWritesAFileThatWouldNotLoad) {
  // Text that got past every check (a caller that forgot one): the save fails and the file stays.
  qv::test::TempFolder folder;
  const auto path = folder.path() / "data.xml";
  ProviderCatalogue good;
  good.addBack().name = "good";
  ASSERT_TRUE(saveCatalogue(good, path));
  const std::string before = readFile(path);
  for (const char* bad : {"a\x01", "a\xff", "a\xef\xbf\xbe", "a\xed\xa0\x80"}) {
    SCOPED_TRACE(bad);
    for (bool inHost : {false, true}) {
      ProviderCatalogue catalogue;
      Provider& p = catalogue.addBack();
      (inHost ? p.host : p.name) = bad;
      std::string error;
      EXPECT_FALSE(saveCatalogue(catalogue, path, &error));
      EXPECT_NE(error.find("cannot be stored"), std::string::npos) << error;
      EXPECT_EQ(readFile(path), before);
    }
  }
}

TEST(ProviderInput, ADownloadAndTheFileKeepIpv6LiteralHosts) {
  const std::string provider =
      " flash=\"1\" qt=\"0\" real=\"0\" winmedia=\"0\" chk_flash=\"1\" chk_qt=\"0\" chk_real=\"0\" "
      "chk_winmedia=\"0\" chk_self=\"0\" editable=\"0\"/>";
  // Written out in full, as a hand-made file or a download may hold it: kept compressed.
  const std::string download = "<root bandwidth=\"1\"><provider name=\"six\" ip=\"2001:DB8:0:0:0:0:0:5\"" + provider +
                               "<provider name=\"four\" ip=\"10.1.2.3\"" + provider + "</root>";
  ProviderCatalogue catalogue;
  ASSERT_EQ(takeOverCatalogue(catalogue, reinterpret_cast<const std::uint8_t*>(download.data()), download.size()), 2);
  EXPECT_EQ(catalogue.providers().front()->host, "2001:db8::5");
  qv::test::TempFolder folder;
  ASSERT_TRUE(saveCatalogue(catalogue, folder.path() / "data.xml"));
  ProviderCatalogue loaded;
  ASSERT_TRUE(loadCatalogue(loaded, folder.path() / "data.xml"));
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded.providers().front()->host, "2001:db8::5");
  EXPECT_EQ(loaded.providers().back()->host, "10.1.2.3");
}

TEST(ProviderInput, ADownloadWithTextThatIsNotPlainIsNotTakenOver) {
  const std::string provider = qv::test::providerFlagsXml({"", "", 1, 1, false}) + "/>";
  // Well-formed XML, each of them, with a character that XML allows but a name may not hold.
  for (const char* attributes : {"name=\"new&#10;line\" ip=\"h.example.net\"", "name=\"n\" ip=\"h&#9;.example.net\"",
                                 "name=\"c1&#x85;\" ip=\"h.example.net\"", "name=\"nc&#xFDD0;\" ip=\"h.example.net\"",
                                 "name=\"v6\" ip=\"fd75:::2\"", "name=\"v6\" ip=\"fe80::1%eth0\""}) {
    SCOPED_TRACE(attributes);
    const std::string download = "<root bandwidth=\"1\"><provider name=\"fine\" ip=\"f.example.net\"" + provider +
                                 "<provider " + attributes + provider + "</root>";
    ProviderCatalogue catalogue;
    catalogue.addBack().name = "old";
    EXPECT_EQ(takeOverCatalogue(catalogue, reinterpret_cast<const std::uint8_t*>(download.data()), download.size()), 0);
    ASSERT_EQ(catalogue.size(), 1u);
    EXPECT_EQ(catalogue.providers().front()->name, "old");
  }
}

}  // namespace
