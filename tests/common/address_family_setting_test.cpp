// The addressFamily setting: its three values, and what anything else reads as.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "common/address_family_setting.h"
#include "common/settings_store.h"
#include "file_text.h"
#include "temp_folder.h"

namespace {

using qv::parseAddressFamily;
using qv::ResolveFamilies;

TEST(AddressFamilySetting, ThreeValuesAndNothingElse) {
  EXPECT_EQ(parseAddressFamily("any"), ResolveFamilies::Any);
  EXPECT_EQ(parseAddressFamily("4"), ResolveFamilies::Ipv4);
  EXPECT_EQ(parseAddressFamily(" 6 "), ResolveFamilies::Ipv6);
  for (const char* text : {"", "ANY", "ipv4", "46", "0", "6x", "v6"}) EXPECT_FALSE(parseAddressFamily(text)) << text;
}

TEST(AddressFamilySetting, MissingOrUnreadableIsAny) {
  qv::test::TempFolder home;
  setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
  EXPECT_EQ(qv::addressFamilySetting(), ResolveFamilies::Any);
  std::filesystem::create_directories(qv::SettingsStore::path().parent_path());
  const struct {
    const char* value;
    ResolveFamilies families;
  } cases[] = {{"6", ResolveFamilies::Ipv6}, {"4", ResolveFamilies::Ipv4}, {"sometimes", ResolveFamilies::Any}};
  for (const auto& c : cases) {
    qv::test::writeFile(qv::SettingsStore::path(), std::string("[Quorvane]\naddressFamily=") + c.value + "\n");
    EXPECT_EQ(qv::addressFamilySetting(), c.families) << c.value;
  }
}

}  // namespace
