// IPv6 addresses as text: strict reading of a literal, and the one compressed form (RFC 5952)
// in which the program shows, stores and hands on every IPv6 address.
//
// They live in the runtime because the probe library, which passes IPv6 addresses across
// threads as texts, and the program, which shows them, must write them identically.
#pragma once

#include <netinet/in.h>

#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The address of an IPv6 literal: hexadecimal groups with "::" at most once and an optional
// trailing dotted IPv4 part, nothing else (no zone "%eth0", no brackets, no blanks, at most 45
// characters). Empty for anything that is not one.
std::optional<in6_addr> parseIpv6Literal(std::string_view text);

// RFC 5952: lower-case hexadecimal without leading zeros, the longest run of two or more zero
// groups (the first of equal runs) written "::", and an IPv4-mapped address as
// "::ffff:a.b.c.d".
std::string compressedIpv6(const in6_addr& address);

// The compressed form of a literal; empty when the text is not one.
std::string compressedIpv6(std::string_view literal);

}  // namespace qv
