// The text side of the page-to-program protocol: command addresses taken apart, and script
// calls put together with their arguments encoded. Pure functions, no engine behind them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::ui {

struct PageCommand {
  std::string name;
  std::vector<std::string> arguments;
  bool operator==(const PageCommand&) const = default;
};

// An address such as "quorvane://app/|FormatCheck,1,5,0|": split at bars (empty pieces skipped),
// the second piece is the command text, its "%20" become blanks, then split at commas (empty
// pieces skipped): the name, then the arguments, with a piece of exactly two double quotes
// standing for an empty argument. Empty when the address carries no command text: an ordinary
// navigation.
std::optional<PageCommand> parseCommandAddress(std::string_view address);

// A command argument read as a number: leading blanks and a sign, then decimal digits; 0 when
// no digit follows.
std::int32_t commandInteger(std::string_view argument);

// The text as a double-quoted script string literal: backslash, double quote, carriage return
// and line feed written as backslash escapes, so that the page function receives it unchanged.
std::string scriptString(std::string_view text);

// A call of a page function: Name(a, b, c); with numbers in decimal, texts as string literals
// and booleans as true and false.
class ScriptCall {
 public:
  explicit ScriptCall(std::string_view function);
  ScriptCall& number(std::int64_t value);
  ScriptCall& text(std::string_view value);
  ScriptCall& boolean(bool value);
  std::string str() const { return text_ + ");"; }

 private:
  void separate();
  std::string text_;
  bool first_ = true;
};

// A value that page script hands to an external method, as the methods see it: texts stay
// texts, whole numbers that fit in 32 bits are numbers, anything else has another type.
struct ScriptValue {
  enum class Kind { Text, Int32, Other };
  Kind kind = Kind::Other;
  std::string text;
  std::int32_t number = 0;

  static ScriptValue ofText(std::string value) { return {Kind::Text, std::move(value), 0}; }
  static ScriptValue ofNumber(double value);
  static ScriptValue other() { return {}; }
  bool operator==(const ScriptValue&) const = default;
};

}  // namespace qv::ui
