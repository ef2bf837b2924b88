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

// Refuses a file that group or others can read, as a secret must not be.
NetrcLookup readNetrcPassword(const std::filesystem::path& path, std::string_view host, std::string_view account);

}  // namespace qv::catalogue
