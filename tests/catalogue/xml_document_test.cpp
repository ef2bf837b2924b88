// The XML component reads untrusted text: nothing it parses may make it read a file, reach the
// network or blow up; and a failed save leaves the old file as it was.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

#include "catalogue/catalogue_file.h"
#include "catalogue/xml_document.h"
#include "file_text.h"
#include "loopback_trap.h"
#include "netns_child.h"
#include "provider_xml.h"
#include "temp_folder.h"

using qv::test::readFile;

namespace {

using namespace qv;
using qv::test::LoopbackTrap;
using qv::test::TempFolder;

const std::string kProvider = qv::test::providerXml({"a", "h", 1, 17, true});

TEST(XmlDocument, ExternalEntitiesAndDtdsAreNeverFetched) {
  TempFolder folder;
  const auto secret = folder.path() / "secret.txt";
  std::ofstream(secret) << "TOP-SECRET-CONTENT";
  LoopbackTrap witness;
  ASSERT_TRUE(witness.ok());
  witness.hangUpOnCallers();
  const std::string url = "http://127.0.0.1:" + std::to_string(witness.port());
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"a general entity naming a local file", "<!DOCTYPE root [<!ENTITY secret SYSTEM \"file://" + secret.string() +
                                                   "\">]>"
                                                   "<root bandwidth=\"5\">&secret;" +
                                                   kProvider + "</root>"},
      {"an external DTD at a network address",
       "<!DOCTYPE root SYSTEM \"" + url + "/x.dtd\"><root bandwidth=\"5\">" + kProvider + "</root>"},
      {"a parameter entity at a network address", "<!DOCTYPE root [<!ENTITY % remote SYSTEM \"" + url +
                                                      "/p.ent\"> %remote;]><root bandwidth=\"5\">" + kProvider +
                                                      "</root>"},
      {"a parameter entity naming a local file", "<!DOCTYPE root [<!ENTITY % local SYSTEM \"" + secret.string() +
                                                     "\"> %local;]><root bandwidth=\"5\">" + kProvider + "</root>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(folder.path() / "data.xml") << c.text;
    catalogue::ProviderCatalogue loaded;
    std::string unreadable;
    catalogue::loadCatalogue(loaded, folder.path() / "data.xml", &unreadable);
    // A catalogue has no document type: the file is refused whole, and the outside resource is
    // not read.
    EXPECT_NE(unreadable.find("DOCTYPE"), std::string::npos) << unreadable;
    EXPECT_EQ(loaded.bandwidth(), 128);
    EXPECT_EQ(loaded.size(), 0u);
    xml::LoadProblem problem;
    EXPECT_FALSE(xml::Document::loadFile(folder.path() / "data.xml", &problem));
    EXPECT_NE(problem.reason.find("document type declaration"), std::string::npos) << problem.reason;
    EXPECT_EQ(problem.reason.find("TOP-SECRET"), std::string::npos);
    EXPECT_FALSE(witness.someoneCame()) << "the parser went to the network";
  }
}

TEST(XmlDocument, EntityExpansionBombFailsQuickly) {
  std::string bomb = "<!DOCTYPE root [<!ENTITY a \"aaaaaaaaaa\">";
  std::string previous = "a";
  for (char name = 'b'; name <= 'k'; ++name) {
    const std::string ref = "&" + previous + ";";
    std::string body;
    for (int i = 0; i < 10; ++i) body += ref;
    bomb += std::string("<!ENTITY ") + name + " \"" + body + "\">";
    previous = std::string(1, name);
  }
  bomb += "]><root bandwidth=\"5\">&k;</root>";
  const auto start = std::chrono::steady_clock::now();
  auto document = xml::Document::loadText(bomb);
  if (document) {
    EXPECT_LT(document->root().text().size(), 1000u) << "entities were substituted";
  }
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
}

TEST(XmlDocument, AnyDocumentTypeIsRefusedAtOnceAndNothingIsExpanded) {
  // One entity of 20 bytes referenced 2,000 times in each of the provider's attributes: what
  // used to take seconds and hundreds of megabytes to list, and then saved a file that did not
  // load again.
  std::string refs;
  for (int i = 0; i < 2000; ++i) refs += "&e;";
  std::string provider = "<provider";
  for (const char* name : {"name", "ip", "flash", "qt", "real", "winmedia", "chk_flash", "chk_qt", "chk_real",
                           "chk_winmedia", "chk_self", "editable"})
    provider += std::string(" ") + name + "=\"" + refs + "\"";
  provider += "/>";
  const std::string bomb = "<!DOCTYPE root [<!ENTITY e \"xxxxxxxxxxxxxxxxxxxx\">]><root bandwidth=\"5\">" + provider +
                           "</root>";
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"an entity referenced in every attribute", bomb},
      {"an empty internal subset", "<!DOCTYPE root []><root bandwidth=\"5\"/>"},
      {"a bare document type", "<!DOCTYPE root><root bandwidth=\"5\"/>"},
      {"after an XML declaration", "<?xml version=\"1.0\"?>\n<!DOCTYPE root><root bandwidth=\"5\"/>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto start = std::chrono::steady_clock::now();
    xml::LoadProblem problem;
    EXPECT_FALSE(xml::Document::loadText(c.text, &problem));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.5);
    EXPECT_NE(problem.reason.find("document type declaration"), std::string::npos) << problem.reason;
  }
  // A reference to an entity that nobody declared is no catalogue either.
  xml::LoadProblem problem;
  EXPECT_FALSE(xml::Document::loadText("<root bandwidth=\"&e;\"/>", &problem));
  EXPECT_NE(problem.reason.find("not well-formed XML (line 1: "), std::string::npos) << problem.reason;
}

TEST(XmlDocument, WhatCannotBeReadBackIsNeverAddedToADocument) {
  const struct {
    const char* what;
    std::string text;
    bool xml;
  } cases[] = {
      {"plain", "Relay \xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xba", true},
      {"tab, line feed and carriage return", "a\tb\nc\rd", true},
      {"a C1 control (allowed in XML)",
       "a\xc2\x85"
       "b",
       true},
      {"a NUL", std::string("a\0b", 3), false},
      {"a control character",
       "a\x01"
       "b",
       false},
      {"an escape",
       "a\x1b"
       "[31m",
       false},
      {"invalid UTF-8",
       "a\xff"
       "b",
       false},
      {"a cut sequence", "a\xe2\x82", false},
      {"an overlong slash",
       "a\xc0\xaf"
       "b",
       false},
      {"an encoded surrogate",
       "a\xed\xa0\x80"
       "b",
       false},
      {"U+FFFE",
       "a\xef\xbf\xbe"
       "b",
       false},
      {"U+FFFF",
       "a\xef\xbf\xbf"
       "b",
       false},
      {"above U+10FFFF",
       "a\xf4\x90\x80\x80"
       "b",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(xml::isXmlText(c.text), c.xml);
    auto document = xml::Document::loadText("<root/>");
    ASSERT_TRUE(document);
    xml::Node element = document->createElement("p");
    EXPECT_EQ(element.addAttribute("v", c.text), c.xml);
    EXPECT_EQ(element.appendText(c.text), c.xml);
    ASSERT_TRUE(document->root().appendChild(element));
    // Whatever was added reads back as it was.
    auto again = xml::Document::loadText(document->toText());
    ASSERT_TRUE(again) << document->toText();
    if (c.xml) {
      EXPECT_EQ(again->root().selectChild("p").attribute("v"), c.text);
      EXPECT_EQ(again->root().selectChild("p").text(), c.text);
    }
  }
}

TEST(XmlDocument, AFileThatIsNoDocumentSaysWhy) {
  TempFolder folder;
  std::filesystem::create_directory(folder.path() / "dir");
  mkfifo((folder.path() / "fifo").c_str(), 0600);
  std::ofstream(folder.path() / "empty");
  std::ofstream(folder.path() / "cut") << "<root bandwidth=\"5\"><provider name=";
  const struct {
    const char* name;
    const char* reason;
    bool missing;
  } cases[] = {
      {"dir", "is a directory", false},
      {"fifo", "is not a regular file", false},
      {"empty", "not well-formed XML (line 1: Document is empty)", false},
      {"cut", "not well-formed XML (line 1: ", false},
      {"missing", "No such file or directory", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    xml::LoadProblem problem;
    EXPECT_FALSE(xml::Document::loadFile(folder.path() / c.name, &problem));
    EXPECT_EQ(problem.reason.rfind(c.reason, 0), 0u) << problem.reason;
    EXPECT_EQ(problem.missing, c.missing);
  }
}

TEST(XmlDocument, AttributesKeepTheirOrderAndValuesAreEscaped) {
  auto document = xml::Document::loadText("<root></root>");
  ASSERT_TRUE(document);
  xml::Node element = document->createElement("p");
  ASSERT_TRUE(element.addAttribute("z", "<&\">"));
  ASSERT_TRUE(element.addAttribute("a", "2"));
  ASSERT_TRUE(document->root().appendChild(element));
  EXPECT_EQ(document->toText(), "<root><p z=\"&lt;&amp;&quot;&gt;\" a=\"2\"/></root>\n");
  EXPECT_EQ(document->root().selectChild("p").attribute("z"), "<&\">");
  EXPECT_FALSE(document->root().selectChild("p").attribute("Z")) << "look-up is case-sensitive";
  EXPECT_FALSE(xml::Document::loadText("<root><unclosed></root>"));
  EXPECT_FALSE(xml::Document::loadFile("/nonexistent/file.xml"));
}

TEST(XmlDocument, StylesheetMayNotReadFiles) {
  TempFolder folder;
  const auto secret = folder.path() / "secret.xml";
  std::ofstream(secret) << "<s>TOP-SECRET-CONTENT</s>";
  auto sheet = xml::Stylesheet::fromText(
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
      "<xsl:output method=\"text\"/><xsl:template match=\"/\">[<xsl:value-of select=\"document('" +
      secret.string() + "')\"/>]</xsl:template></xsl:stylesheet>");
  ASSERT_TRUE(sheet);
  auto input = xml::Document::loadText("<x/>");
  const auto result = sheet->apply(*input);
  EXPECT_TRUE(!result || result->find("TOP-SECRET") == std::string::npos);

  auto plain = xml::Stylesheet::fromText(
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
      "<xsl:output method=\"text\"/><xsl:template match=\"/\">n=<xsl:value-of select=\"count(//x)\"/>"
      "</xsl:template></xsl:stylesheet>");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->apply(*input), "n=1");
}

TEST(XmlDocument, SaveThatRunsOutOfSpaceLeavesTheOldFileByteForByte) {
  // A small file system of our own, filled up, in a mount namespace of this test alone.
  if (!test::isNetnsChild()) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a file system needs root";
    test::runCurrentTestBehind({"unshare", "--mount", "--propagation", "private", "--"});
    return;
  }
  TempFolder folder;
  ASSERT_EQ(mount("qvtest", folder.path().c_str(), "tmpfs", 0, "size=64k"), 0) << std::strerror(errno);
  const auto path = folder.path() / "data.xml";
  const std::string old = "<root bandwidth=\"77\">" + kProvider + "</root>";
  std::ofstream(path) << old;
  {
    std::ofstream filler(folder.path() / "filler", std::ios::binary);
    const std::string block(1024, 'x');
    for (int i = 0; i < 128 && filler; ++i) filler << block;
  }
  catalogue::ProviderCatalogue big;
  for (int i = 0; i < 200; ++i) {
    catalogue::Provider& p = big.addBack();
    p.name = "provider number " + std::to_string(i);
    p.host = "host" + std::to_string(i) + ".example.org";
  }
  EXPECT_FALSE(catalogue::saveCatalogue(big, path));
  EXPECT_EQ(readFile(path), old);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.path())) ++entries;
  EXPECT_EQ(entries, 2u) << "the half-written file was left behind";
  umount(folder.path().c_str());
}

}  // namespace
