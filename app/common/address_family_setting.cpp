#include "common/address_family_setting.h"

#include "common/settings_store.h"

namespace qv {

std::optional<ResolveFamilies> parseAddressFamily(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text == "any") return ResolveFamilies::Any;
  if (text == "4") return ResolveFamilies::Ipv4;
  if (text == "6") return ResolveFamilies::Ipv6;
  return std::nullopt;
}

ResolveFamilies addressFamilySetting() {
  return parseAddressFamily(SettingsStore::readText(kAddressFamilySetting, "any")).value_or(ResolveFamilies::Any);
}

}  // namespace qv
