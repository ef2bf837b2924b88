#include "key_file.h"

#include <vector>

namespace qv {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const auto end = text.find('\n');
    out.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

std::optional<std::string_view> groupOf(std::string_view line) {
  line = trim(line);
  if (line.size() >= 2 && line.front() == '[' && line.back() == ']') return line.substr(1, line.size() - 2);
  return std::nullopt;
}

// The key of a "key=value" line, and its value.
bool splitEntry(std::string_view line, std::string_view& key, std::string_view& value) {
  const std::string_view t = trim(line);
  if (t.empty() || t.front() == '#' || t.front() == ';') return false;
  const auto equals = t.find('=');
  if (equals == std::string_view::npos) return false;
  key = trim(t.substr(0, equals));
  value = trim(t.substr(equals + 1));
  return true;
}

}  // namespace

std::optional<std::string> keyFileValue(std::string_view text, std::string_view group, std::string_view key) {
  bool inGroup = false;
  for (std::string_view line : lines(text)) {
    if (auto g = groupOf(line)) {
      inGroup = *g == group;
      continue;
    }
    std::string_view k, v;
    if (inGroup && splitEntry(line, k, v) && k == key) return std::string(v);
  }
  return std::nullopt;
}

std::string withKeyFileValue(std::string_view text, std::string_view group, std::string_view key,
                             std::string_view value) {
  const std::string entry = std::string(key) + "=" + std::string(value);
  std::vector<std::string> out;
  bool inGroup = false, sawGroup = false, written = false;
  std::size_t groupEnd = 0;  // where a new key of the group goes
  for (std::string_view line : lines(text)) {
    if (auto g = groupOf(line)) {
      inGroup = *g == group;
      if (inGroup) {
        sawGroup = true;
        groupEnd = out.size() + 1;
      }
      out.emplace_back(line);
      continue;
    }
    std::string_view k, v;
    if (inGroup && splitEntry(line, k, v) && k == key && !written) {
      out.push_back(entry);
      written = true;
      groupEnd = out.size();
      continue;
    }
    out.emplace_back(line);
    if (inGroup && !trim(line).empty()) groupEnd = out.size();
  }
  if (!written) {
    if (sawGroup) {
      out.insert(out.begin() + static_cast<std::ptrdiff_t>(groupEnd), entry);
    } else {
      if (!out.empty() && !out.back().empty()) out.emplace_back("");
      out.push_back("[" + std::string(group) + "]");
      out.push_back(entry);
    }
  }
  std::string result;
  for (const auto& l : out) result += l + "\n";
  return result;
}

}  // namespace qv
