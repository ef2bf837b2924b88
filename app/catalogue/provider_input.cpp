#include "provider_input.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <regex>

#include "common/utf8_text.h"
#include "qv/platform/ipv6_text.h"

namespace qv::catalogue {

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

namespace {

bool isHostCharacter(char c) {
  // Letters, digits and _ . : ? & = /, and the hyphen, without which most real host names
  // could not be entered.
  return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("_.:?&=/-").find(c) != std::string_view::npos;
}

}  // namespace

bool malformedIpv6Host(std::string_view host) {
  const std::string_view trimmed = trimBlanks(host);
  return trimmed.find(':') != std::string_view::npos && !parseIpv6Literal(trimmed);
}

std::string storedHost(const std::string& host) {
  const std::string compressed = compressedIpv6(host);
  return compressed.empty() ? host : compressed;
}

bool isPlainText(std::string_view text) {
  return forEachCodePoint(text, [](char32_t c) {
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    const bool nonCharacter = (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
    return !control && !nonCharacter;
  });
}

const char* providerTextError(std::string_view name, std::string_view host) {
  if (!isPlainText(name)) return kEnterValidName;
  if (!isPlainText(host)) return kEnterValidHost;
  return nullptr;
}

ProviderInput checkProviderInput(std::string_view name, std::string_view dnsOrAddress) {
  ProviderInput input;
  if (const char* error = providerTextError(name, dnsOrAddress)) {
    input.error = error;
    return input;
  }
  const std::string_view trimmedName = trimBlanks(name);
  if (trimmedName.empty()) {
    input.error = kEnterValidName;
    return input;
  }
  if (trimmedName.find('"') != std::string_view::npos) {
    input.error = kNoDoubleQuotes;
    return input;
  }
  input.name = std::string(trimmedName);

  const std::string raw(dnsOrAddress);
  const std::string_view trimmed = trimBlanks(dnsOrAddress);
  static const std::regex kDotted(R"(\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3})");
  std::smatch run;
  if (std::regex_search(raw, run, kDotted) && run.str() == trimmed) {
    in_addr address{};
    // Four groups of digits of which one exceeds 255 name no address: refuse them as the
    // host message says, rather than store an address of all ones.
    if (inet_pton(AF_INET, run.str().c_str(), &address) != 1) {
      input.error = kEnterValidHost;
      return input;
    }
    input.address = address.s_addr;
    return input;
  }
  if (trimmed.find(':') != std::string_view::npos) {
    // Kept in the one form the program shows everywhere.
    input.host = compressedIpv6(trimmed);
    if (input.host.empty()) input.error = kEnterValidHost;
    return input;
  }
  if (trimmed.empty() || !std::all_of(trimmed.begin(), trimmed.end(), isHostCharacter)) {
    input.error = kEnterValidHost;
    return input;
  }
  input.host = std::string(trimmed);
  return input;
}

}  // namespace qv::catalogue
