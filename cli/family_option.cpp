#include "family_option.h"

#include "common/address_family_setting.h"

namespace qv::cli {

std::optional<ResolveFamilies> familiesChosen(const ParsedArguments& parsed) {
  const bool four = parsed.has(kIpv4Flag), six = parsed.has(kIpv6Flag);
  if (four && six) return std::nullopt;
  if (four) return ResolveFamilies::Ipv4;
  if (six) return ResolveFamilies::Ipv6;
  return addressFamilySetting();
}

bool applyFamilies(const ParsedArguments& parsed) {
  const auto families = familiesChosen(parsed);
  if (!families) return false;
  setThreadResolveFamilies(*families);
  return true;
}

}  // namespace qv::cli
