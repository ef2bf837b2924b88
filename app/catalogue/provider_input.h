// Checking a provider's name and host as a user types them (the add and edit forms, and
// `quorvane-cli providers add`): the same rules and the same messages everywhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv::catalogue {

struct ProviderInput {
  std::string error;          // the message to show; empty when the input is good
  std::string name;           // trimmed of blanks
  std::string host;           // the DNS name or IPv6 literal (compressed), or empty for a dotted address
  std::uint32_t address = 0;  // the dotted address, network byte order, or 0
};

// Removes blanks (spaces only, not tabs) from both ends.
std::string_view trimBlanks(std::string_view text);

// Checks a name and a host as typed, text rules first (providerTextError), then the rules of
// each field.
ProviderInput checkProviderInput(std::string_view name, std::string_view dnsOrAddress);

// A host with a colon names an IPv6 address, which no DNS name holds: true when such a host is
// not a valid IPv6 literal. The downloaded catalogue is held to this as typed hosts are.
bool malformedIpv6Host(std::string_view host);

// The host as the catalogue keeps it: an IPv6 literal in its compressed form (the one every page
// shows), anything else as it is.
std::string storedHost(const std::string& host);

// Whether text can be a provider's name or host: valid UTF-8 without control characters (C0,
// DEL, C1) and without non-characters (U+FFFE, U+FFFF and the like).
bool isPlainText(std::string_view text);
// The message of the first field that is not plain text: kEnterValidName for the name,
// kEnterValidHost for the host; nullptr when both are. Every place where a provider's name or
// host enters calls it: the add and edit dialogs, the command line, the downloaded catalogue.
const char* providerTextError(std::string_view name, std::string_view host);

inline constexpr const char* kEnterValidName = "Enter valid provider's name.";
inline constexpr const char* kNoDoubleQuotes = "Provider's name cannot contain double quotes.";
inline constexpr const char* kEnterValidHost = "Enter valid provider's DNS or IP";

}  // namespace qv::catalogue
