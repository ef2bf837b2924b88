#include "script_bridge.h"

#include <gtest/gtest.h>

#include <limits>

namespace qv::ui {
namespace {

struct AddressCase {
  const char* address;
  bool isCommand;
  const char* name;
  std::vector<std::string> arguments;
};

TEST(CommandAddress, IsTakenApartAsThePagesWriteIt) {
  const AddressCase cases[] = {
      {"quorvane://app/|FormatCheck,1,5,0|", true, "FormatCheck", {"1", "5", "0"}},
      // Blanks of the page's own address are not the command's business.
      {"quorvane://app/My%20Programs/Quorvane%20Files/|FormatCheck,1,5,0|", true, "FormatCheck", {"1", "5", "0"}},
      {"quorvane://app/|UpdateChecksInfo,7,%2017|", true, "UpdateChecksInfo", {"7", " 17"}},
      {"quorvane://app/|Cmd,a,\"\",b|", true, "Cmd", {"a", "", "b"}},
      {"quorvane://app/|Cmd,a,,b|", true, "Cmd", {"a", "b"}},
      {"quorvane://app/|Cmd,%41,%2|", true, "Cmd", {"%41", "%2"}},
      {"quorvane://app/|Cmd,\" x\",'y'|", true, "Cmd", {"\" x\"", "'y'"}},
      {"quorvane://app/|StartTests|", true, "StartTests", {}},
      {"quorvane://app/|Cmd,1|ignored|also|", true, "Cmd", {"1"}},
      {"quorvane://app/||Cmd,1|", true, "Cmd", {"1"}},  // empty pieces are skipped
      {"quorvane://app/|,,|", true, "", {}},
      {"quorvane://app/|cmd|", true, "cmd", {}},
      {"quorvane://app/main.html", false, "", {}},
      {"quorvane://app/||", false, "", {}},
      {"quorvane://app/|", false, "", {}},
      {"|Cmd,1|", false, "", {}},  // nothing before the first bar: the command text is the first piece
      {"", false, "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const auto command = parseCommandAddress(c.address);
    ASSERT_EQ(command.has_value(), c.isCommand);
    if (!command) continue;
    EXPECT_EQ(command->name, c.name);
    EXPECT_EQ(command->arguments, c.arguments);
  }
}

TEST(CommandAddress, ArgumentsReadAsNumbers) {
  const std::pair<const char*, std::int32_t> cases[] = {
      {"17", 17}, {" 17", 17}, {"  -3", -3}, {"+4", 4}, {"12a", 12},
      {"a12", 0}, {"", 0},     {" ", 0},     {"-", 0},  {"99999999999", std::numeric_limits<std::int32_t>::max()},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(commandInteger(text), value) << text;
}

TEST(ScriptText, StringsReachThePageUnchanged) {
  const std::pair<const char*, const char*> cases[] = {
      {"plain", "\"plain\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\dir\\", "\"C:\\\\dir\\\\\""},
      {"one\r\ntwo\nthree", "\"one\\r\\ntwo\\nthree\""},
      {"<b>&'x'</b>", "\"<b>&'x'</b>\""},
      {"", "\"\""},
  };
  for (const auto& [text, literal] : cases) EXPECT_EQ(scriptString(text), literal) << text;
}

TEST(ScriptText, CallsJoinTheirArguments) {
  EXPECT_EQ(ScriptCall("DeleteProgress").str(), "DeleteProgress();");
  EXPECT_EQ(ScriptCall("UpdateFtpStatus").number(42).str(), "UpdateFtpStatus(42);");
  EXPECT_EQ(ScriptCall("SetProvider").number(-1).number(7).text("A \"B\"").number(15).number(31).boolean(true).str(),
            "SetProvider(-1, 7, \"A \\\"B\\\"\", 15, 31, true);");
  EXPECT_EQ(ScriptCall("F").boolean(false).text("x\\").str(), "F(false, \"x\\\\\");");
}

TEST(ScriptValues, NumbersAreIntegersWhenTheyFit) {
  using Kind = ScriptValue::Kind;
  const std::pair<double, Kind> cases[] = {
      {16, Kind::Int32},
      {-5, Kind::Int32},
      {0, Kind::Int32},
      {2147483647.0, Kind::Int32},
      {-2147483648.0, Kind::Int32},
      {2147483648.0, Kind::Other},
      {2.5, Kind::Other},
      {std::numeric_limits<double>::quiet_NaN(), Kind::Other},
      {std::numeric_limits<double>::infinity(), Kind::Other},
  };
  for (const auto& [number, kind] : cases) {
    const ScriptValue value = ScriptValue::ofNumber(number);
    EXPECT_EQ(value.kind, kind) << number;
    if (kind == Kind::Int32) {
      EXPECT_EQ(value.number, static_cast<std::int32_t>(number));
    }
  }
}

}  // namespace
}  // namespace qv::ui
