#include "script_bridge.h"

#include <cmath>
#include <limits>

#include "common/integer_text.h"

namespace qv::ui {
namespace {

std::vector<std::string_view> splitSkippingEmpty(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

std::string replaceEncodedBlanks(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 3, "%20") == 0) {
      out += ' ';
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::optional<PageCommand> parseCommandAddress(std::string_view address) {
  const auto pieces = splitSkippingEmpty(address, '|');
  if (pieces.size() < 2) return std::nullopt;
  const std::string commandText = replaceEncodedBlanks(pieces[1]);
  if (commandText.empty()) return std::nullopt;
  PageCommand command;
  const auto parts = splitSkippingEmpty(commandText, ',');
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i == 0) {
      command.name = parts[i];
    } else {
      command.arguments.emplace_back(parts[i] == "\"\"" ? std::string_view() : parts[i]);
    }
  }
  return command;
}

std::int32_t commandInteger(std::string_view argument) { return leadingInteger(argument, 0); }

std::string scriptString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

ScriptCall::ScriptCall(std::string_view function) : text_(std::string(function) + "(") {}

void ScriptCall::separate() {
  if (!first_) text_ += ", ";
  first_ = false;
}

ScriptCall& ScriptCall::number(std::int64_t value) {
  separate();
  text_ += std::to_string(value);
  return *this;
}

ScriptCall& ScriptCall::text(std::string_view value) {
  separate();
  text_ += scriptString(value);
  return *this;
}

ScriptCall& ScriptCall::boolean(bool value) {
  separate();
  text_ += value ? "true" : "false";
  return *this;
}

ScriptValue ScriptValue::ofNumber(double value) {
  if (std::isfinite(value) && value == std::trunc(value) && value >= std::numeric_limits<std::int32_t>::min() &&
      value <= std::numeric_limits<std::int32_t>::max()) {
    return {Kind::Int32, {}, static_cast<std::int32_t>(value)};
  }
  return other();
}

}  // namespace qv::ui
