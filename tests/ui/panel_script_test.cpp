#include "panel_script.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace qv::ui {
namespace {

catalogue::Provider provider(std::int32_t guid, std::string name, std::uint32_t formats, std::uint32_t checks,
                             bool editable) {
  catalogue::Provider p;
  p.guid = guid;
  p.name = std::move(name);
  p.formats = formats;
  p.checks = checks;
  p.editable = editable;
  return p;
}

TEST(PanelScript, TheFragmentStandsInOneDoubleQuotedStringWithItsLineBreaksAsBlanks) {
  EXPECT_EQ(panelScriptFor("<div id='a'\r\nonclick='f(\\\"x\\\")'>\n</div>"),
            "EnableControls(); AddProvsTable(\"<div id='a'  onclick='f(\\\"x\\\")'> </div>\");");
}

// The fragment as built into the program keeps the rule that lets it stand in that string: no
// double quote that is not written as backslash-quote, and no other backslash.
TEST(PanelScript, TheProgramsOwnFragmentKeepsItsQuotingRule) {
  std::ifstream in(QV_RESOURCES_DIR "/providers_table.html", std::ios::binary);
  ASSERT_TRUE(in);
  std::ostringstream text;
  text << in.rdbuf();
  const std::string fragment = text.str();
  ASSERT_NE(fragment.find("ProvsTable"), std::string::npos);
  for (std::size_t i = 0; i < fragment.size(); ++i) {
    if (fragment[i] == '\\') {
      ASSERT_LT(i + 1, fragment.size());
      EXPECT_EQ(fragment[i + 1], '"') << "at " << i;
      ++i;
    } else {
      EXPECT_NE(fragment[i], '"') << "a bare double quote at " << i;
    }
  }
  for (const char* id : {"id='DIV_TABLE'", "id='ProvsTable'", "id='EndOfTheTable'", "id='btn_add'"})
    EXPECT_NE(fragment.find(id), std::string::npos) << id;
  // Its button is bound by the main page's script: handler attributes would not run.
  for (const char* handler : {" onclick", " onmouse"}) EXPECT_EQ(fragment.find(handler), std::string::npos) << handler;
}

TEST(PanelScript, ARowCallCarriesTheProvidersFieldsWithTheNameEncoded) {
  EXPECT_EQ(providerRowScript(provider(12, "Tom \"&\" <b>\\", 15, 31, true), 3),
            "SetProvider(3, 12, \"Tom \\\"&\\\" <b>\\\\\", 15, 31, true);");
  EXPECT_EQ(providerRowScript(provider(4, "line\r\nbreak", 1, 0, false), -1),
            "SetProvider(-1, 4, \"line\\r\\nbreak\", 1, 0, false);");
}

TEST(PanelScript, TheFillScriptHasSevenRowsTheProvidersTheSingleHostTheBandwidthAndThePart) {
  std::list<std::unique_ptr<catalogue::Provider>> providers;
  providers.push_back(std::make_unique<catalogue::Provider>(provider(1, "A", 15, 31, false)));
  providers.push_back(std::make_unique<catalogue::Provider>(provider(2, "B", 5, 4, true)));
  catalogue::Provider single;
  single.checks = 15;
  EXPECT_EQ(panelFillScript(providers, single, 128, 1),
            "InsertRowsInProvsTable(7);SetProvider(0, 1, \"A\", 15, 31, false);SetProvider(1, 2, \"B\", 5, 4, true);"
            "SetProviderExclusive(\"\", 15);SetBandwidth(128);SetActiveUpPart();");
  single.host = "stream.test";
  single.checks = 21;
  EXPECT_EQ(panelFillScript({}, single, 300, 0),
            "InsertRowsInProvsTable(7);SetProviderExclusive(\"stream.test\", 21);SetBandwidth(300);SetActiveTb2();");
  // An address wins over the host text.
  single.address = inet_addr("10.0.0.1");
  EXPECT_EQ(singleHostText(single), "10.0.0.1");
}

}  // namespace
}  // namespace qv::ui
