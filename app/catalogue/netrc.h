// The update server's password, from a netrc-format file, as FTP clients read one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qv::catalogue {

// The password of the entry for host and account ("machine HOST login ACCOUNT password P"),
// else of a "default" entry for that account (or without login); empty when there is none.
std::optional<std::string> netrcPassword(std::string_view text, std::string_view host, std::string_view account);

struct NetrcLookup {
  std::string error;                    // the file may not be used; empty otherwise
  std::optional<std::string> password;  // none when the file or the entry is missing
};

// Whether text holds a byte below 0x20 or DEL, which no account or password on a command line
// of an exchange may hold.
bool hasControlCharacter(std::string_view text);

// A netrc is a few lines; anything near this is not one.
inline constexpr std::size_t kMaxNetrcBytes = 1024 * 1024;

// Refuses a file that group or others can read or write, as a secret's file must not be, one
// that is not a regular file, and an account or password with a control character.
NetrcLookup readNetrcPassword(const std::filesystem::path& path, std::string_view host, std::string_view account);

}  // namespace qv::catalogue
