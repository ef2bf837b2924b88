#include "netrc.h"

#include <sys/stat.h>

#include <cctype>
#include <vector>

#include "common/regular_file.h"

namespace qv::catalogue {
namespace {

std::vector<std::string> tokens(std::string_view text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i >= text.size()) break;
    std::string token;
    if (text[i] == '"') {  // a quoted token may hold blanks; backslash escapes the next character
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        token += text[i];
      }
      ++i;
    } else {
      while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) token += text[i++];
    }
    out.push_back(std::move(token));
  }
  return out;
}

struct Entry {
  bool isDefault = false;
  std::string machine, login;
  std::optional<std::string> password;
};

}  // namespace

std::optional<std::string> netrcPassword(std::string_view text, std::string_view host, std::string_view account) {
  const auto words = tokens(text);
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    const bool hasValue = i + 1 < words.size();
    if (w == "machine" && hasValue) {
      entries.push_back({false, words[++i], {}, {}});
    } else if (w == "default") {
      entries.push_back({true, {}, {}, {}});
    } else if (w == "macdef") {
      // A macro runs to the next empty line, which the token list no longer shows: skip its
      // name and stop at the next entry keyword.
      while (i + 1 < words.size() && words[i + 1] != "machine" && words[i + 1] != "default") ++i;
    } else if (!entries.empty() && hasValue && (w == "login" || w == "password" || w == "account")) {
      const std::string& value = words[++i];
      if (w == "login") entries.back().login = value;
      if (w == "password") entries.back().password = value;
    }
  }
  for (const Entry& e : entries)
    if (!e.isDefault && e.machine == host && e.login == account && e.password) return e.password;
  for (const Entry& e : entries)
    if (e.isDefault && (e.login.empty() || e.login == account) && e.password) return e.password;
  return std::nullopt;
}

bool hasControlCharacter(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

NetrcLookup readNetrcPassword(const std::filesystem::path& path, std::string_view host, std::string_view account) {
  NetrcLookup lookup;
  // The login line of the FTP exchange carries both: a line break in either would start a
  // command of its own.
  if (hasControlCharacter(account)) {
    lookup.error = "the update account holds a control character";
    return lookup;
  }
  const FileRead file = readRegularFile(path, kMaxNetrcBytes);
  if (file.missing) return lookup;  // no file: no password
  if (!file.bytes) {
    lookup.error = path.string() + " cannot be read: " + file.error;
    return lookup;
  }
  if (file.mode & (S_IRGRP | S_IROTH | S_IWGRP | S_IWOTH)) {
    lookup.error = path.string() +
                   " can be read or changed by others; it must be readable and writable by its owner only (chmod 600)";
    return lookup;
  }
  lookup.password = netrcPassword(*file.bytes, host, account);
  if (lookup.password && hasControlCharacter(*lookup.password)) {
    lookup.password.reset();
    lookup.error = "the password in " + path.string() + " holds a control character";
  }
  return lookup;
}

}  // namespace qv::catalogue
