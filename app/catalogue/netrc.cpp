#include "netrc.h"

#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <vector>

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

NetrcLookup readNetrcPassword(const std::filesystem::path& path, std::string_view host, std::string_view account) {
  NetrcLookup lookup;
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return lookup;  // no file: no password
  if (info.st_mode & (S_IRGRP | S_IROTH)) {
    lookup.error = path.string() + " can be read by others; it must be readable by its owner only (chmod 600)";
    return lookup;
  }
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  lookup.password = netrcPassword(text.str(), host, account);
  return lookup;
}

}  // namespace qv::catalogue
