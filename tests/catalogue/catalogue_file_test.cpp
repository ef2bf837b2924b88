// The catalogue file read and written for real, one small file per case.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "catalogue/catalogue_file.h"
#include "file_text.h"
#include "provider_xml.h"
#include "temp_folder.h"

using qv::test::readFile;
using qv::test::writeFile;

namespace {

using namespace qv::catalogue;
using qv::test::TempFolder;

// flags: the twelve attributes after name and ip as words, e.g. "1 1 0 0 1 0 0 0 1 0".
std::string provider(const std::string& name, const std::string& ip, const std::string& flags,
                     const std::string& extra = "") {
  return qv::test::providerXml(name, ip, flags, extra);
}

struct Loaded {
  bool opened;
  std::int32_t bandwidth;
  std::vector<Provider> providers;
};

Loaded load(const std::filesystem::path& path) {
  ProviderCatalogue catalogue;
  Loaded loaded;
  loaded.opened = loadCatalogue(catalogue, path);
  loaded.bandwidth = catalogue.bandwidth();
  for (const auto& p : catalogue.providers()) loaded.providers.push_back(*p);
  return loaded;
}

TEST(CatalogueFile, ReadsWhatEachFileHolds) {
  const struct {
    const char* what;
    std::string file;
    std::int32_t bandwidth;
    std::vector<std::pair<std::string, std::uint32_t>> nameAndChecks;  // in file order
    std::vector<std::uint32_t> formats;
  } cases[] = {
      {"a chosen format that is not offered is not chosen",
       "<root bandwidth=\"64\">" + provider("a", "h", "0 1 0 0 1 1 0 0 0 0") + "</root>",
       64,
       {{"a", CHK_DTYPE_QT}},
       {CHK_DTYPE_QT}},
      {"selected without any format",
       "<root bandwidth=\"64\">" + provider("a", "h", "0 0 0 0 0 0 0 0 1 0") + "</root>",
       64,
       {{"a", CHK_SELF}},
       {0}},
      {"only the exact text 1 sets a flag",
       "<root bandwidth=\"64\">" + provider("a", "h", "true yes 01 1 1 1 1 1 0 0") +
           "<provider name=\"b\" ip=\"h\" flash=\" 1\" qt=\"1 \" real=\"1\" winmedia=\"0\" chk_flash=\"1\" "
           "chk_qt=\"1\" "
           "chk_real=\"1\" chk_winmedia=\"0\" chk_self=\"1\" editable=\"TRUE\"/></root>",
       64,
       {{"a", CHK_DTYPE_WM}, {"b", CHK_DTYPE_RM | CHK_SELF}},
       {CHK_DTYPE_WM, CHK_DTYPE_RM}},
      {"bandwidth 300abc reads as 300", "<root bandwidth=\"300abc\"></root>", 300, {}, {}},
      {"bandwidth abc reads as 128", "<root bandwidth=\"abc\"></root>", 128, {}, {}},
      {"a missing bandwidth reads as 128 and the providers still load",
       "<root>" + provider("a", "h", "1 0 0 0 1 0 0 0 0 1") + "</root>",
       128,
       {{"a", CHK_DTYPE_FLASH}},
       {CHK_DTYPE_FLASH}},
      {"a comment between providers ends the walk",
       "<root bandwidth=\"1\">" + provider("a", "h", "0 0 0 0 0 0 0 0 0 0") + "<!-- x -->" +
           provider("b", "h", "0 0 0 0 0 0 0 0 0 0") + "</root>",
       1,
       {{"a", 0}},
       {0}},
      {"an element of another name after the first provider is a provider",
       "<root bandwidth=\"1\">" + provider("a", "h", "0 0 0 0 0 0 0 0 0 0") +
           "<server name=\"b\" ip=\"h\" flash=\"0\" qt=\"0\" real=\"0\" winmedia=\"0\" chk_flash=\"0\" chk_qt=\"0\" "
           "chk_real=\"0\" chk_winmedia=\"0\" chk_self=\"0\" editable=\"0\"/></root>",
       1,
       {{"a", 0}, {"b", 0}},
       {0, 0}},
      {"a missing attribute drops that provider and all after it",
       "<root bandwidth=\"1\">" + provider("a", "h", "0 0 0 0 0 0 0 0 0 0") + "<provider name=\"b\" ip=\"h\"/>" +
           provider("c", "h", "0 0 0 0 0 0 0 0 0 0") + "</root>",
       1,
       {{"a", 0}},
       {0}},
      {"white space between elements reads the same",
       "<root bandwidth=\"1\">\n  " + provider("a", "h", "0 0 0 0 0 0 0 0 0 0") + "\n  " +
           provider("b", "h", "0 0 0 0 0 0 0 0 0 0") + "\n</root>\n",
       1,
       {{"a", 0}, {"b", 0}},
       {0, 0}},
      {"a malformed file gives an empty catalogue", "<root bandwidth=\"5\"><provider", 128, {}, {}},
      {"another document element gives an empty catalogue",
       "<catalogue bandwidth=\"5\">" + provider("a", "h", "0 0 0 0 0 0 0 0 0 0") + "</catalogue>",
       128,
       {},
       {}},
  };
  TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(folder.path() / "data.xml", c.file);
    const Loaded loaded = load(folder.path() / "data.xml");
    EXPECT_EQ(loaded.bandwidth, c.bandwidth);
    ASSERT_EQ(loaded.providers.size(), c.nameAndChecks.size());
    for (std::size_t i = 0; i < loaded.providers.size(); ++i) {
      EXPECT_EQ(loaded.providers[i].name, c.nameAndChecks[i].first);
      EXPECT_EQ(loaded.providers[i].checks, c.nameAndChecks[i].second);
      EXPECT_EQ(loaded.providers[i].formats, c.formats[i]);
      EXPECT_EQ(loaded.providers[i].address, 0u);
      EXPECT_FALSE(loaded.providers[i].derived);
    }
  }
}

TEST(CatalogueFile, NoFileThenOneProviderAddedIsWrittenExactly) {
  TempFolder folder;
  const auto path = folder.path() / "data.xml";
  ProviderCatalogue catalogue;
  EXPECT_FALSE(loadCatalogue(catalogue, path));
  EXPECT_EQ(catalogue.bandwidth(), 128);
  EXPECT_EQ(catalogue.size(), 0u);
  Provider& p = catalogue.addBack();
  p.name = "Mine";
  p.host = "stream.example.org";
  p.formats = kAllFormats;
  p.checks = kAllFormats | CHK_SELF;
  p.editable = true;
  ASSERT_TRUE(saveCatalogue(catalogue, path));
  EXPECT_EQ(readFile(path),
            "<root bandwidth=\"128\"><provider name=\"Mine\" ip=\"stream.example.org\" flash=\"1\" qt=\"1\" real=\"1\" "
            "winmedia=\"1\" chk_flash=\"1\" chk_qt=\"1\" chk_real=\"1\" chk_winmedia=\"1\" chk_self=\"1\" "
            "editable=\"1\"/></root>\n");
}

TEST(CatalogueFile, RoundTripsAddressesBandwidthAndDropsDerivedEntries) {
  TempFolder folder;
  const auto path = folder.path() / "data.xml";
  {
    ProviderCatalogue catalogue;
    catalogue.setBandwidth(-5);
    Provider& dotted = catalogue.addBack();
    dotted.name = "dotted";
    dotted.address = inet_addr("10.1.2.3");
    Provider& none = catalogue.addBack();
    none.name = "none";
    Provider& derived = catalogue.addBack();
    derived.name = "derived";
    derived.host = "x";
    derived.derived = true;
    Provider& masked = catalogue.addBack();
    masked.name = "chosen but not offered";
    masked.host = "y";
    masked.checks = CHK_DTYPE_FLASH;  // written from its own bit: the reader masks it away
    ASSERT_TRUE(saveCatalogue(catalogue, path));
  }
  const std::string text = readFile(path);
  EXPECT_NE(text.find("<root bandwidth=\"-5\">"), std::string::npos) << text;
  EXPECT_NE(text.find("name=\"dotted\" ip=\"10.1.2.3\""), std::string::npos) << text;
  EXPECT_NE(text.find("name=\"none\" ip=\"0.0.0.0\""), std::string::npos) << text;
  EXPECT_EQ(text.find("derived"), std::string::npos) << text;
  EXPECT_NE(text.find("flash=\"0\" qt=\"0\" real=\"0\" winmedia=\"0\" chk_flash=\"1\""), std::string::npos) << text;

  const Loaded loaded = load(path);
  EXPECT_EQ(loaded.bandwidth, -5);
  ASSERT_EQ(loaded.providers.size(), 3u);
  EXPECT_EQ(loaded.providers[0].host, "10.1.2.3");
  EXPECT_EQ(loaded.providers[0].address, 0u);
  EXPECT_EQ(loaded.providers[1].host, "0.0.0.0");
  EXPECT_EQ(loaded.providers[2].checks, 0u);

  // Saved again, the masked choice is gone from the file too.
  ProviderCatalogue again;
  loadCatalogue(again, path);
  ASSERT_TRUE(saveCatalogue(again, path));
  EXPECT_NE(
      readFile(path).find("name=\"chosen but not offered\" ip=\"y\" flash=\"0\" qt=\"0\" real=\"0\" winmedia=\"0\" "
                          "chk_flash=\"0\""),
      std::string::npos);
}

TEST(CatalogueFile, LoadedProvidersAreNumberedInFileOrderAndTheNextOneFollows) {
  TempFolder folder;
  writeFile(folder.path() / "data.xml", "<root bandwidth=\"1\">" + provider("a", "h", "0 0 0 0 0 0 0 0 0 0") +
                                            provider("b", "h", "0 0 0 0 0 0 0 0 0 0") +
                                            provider("c", "h", "0 0 0 0 0 0 0 0 0 0") + "</root>");
  ProviderCatalogue catalogue;
  loadCatalogue(catalogue, folder.path() / "data.xml");
  std::vector<std::int32_t> guids;
  for (const auto& p : catalogue.providers()) guids.push_back(p->guid);
  ASSERT_EQ(guids.size(), 3u);
  EXPECT_EQ(guids[1], guids[0] + 1);
  EXPECT_EQ(guids[2], guids[0] + 2);
  EXPECT_EQ(catalogue.addFront().guid, guids[2] + 1);
  EXPECT_EQ(catalogue.providers().front()->guid, guids[2] + 1) << "added at the front";
}

TEST(ProviderCatalogue, RemovalsFindAndTheReentrantLock) {
  ProviderCatalogue catalogue;
  Provider& own = catalogue.addBack();
  own.editable = true;
  Provider& predefined = catalogue.addBack();
  Provider& derived = catalogue.addBack();
  derived.editable = true;
  derived.derived = true;
  const auto ownGuid = own.guid, predefinedGuid = predefined.guid, derivedGuid = derived.guid;
  {
    std::lock_guard outer(catalogue);
    std::lock_guard inner(catalogue);  // the same thread may take it again
    EXPECT_EQ(catalogue.find(predefinedGuid), &predefined);
  }
  catalogue.removeDerived();
  EXPECT_EQ(catalogue.find(derivedGuid), nullptr);
  catalogue.removePredefined();
  EXPECT_EQ(catalogue.find(predefinedGuid), nullptr);
  EXPECT_EQ(catalogue.find(ownGuid), &own);
  catalogue.remove(12345678);  // nothing matches: nothing happens
  catalogue.remove(ownGuid);
  EXPECT_EQ(catalogue.size(), 0u);
}

}  // namespace
