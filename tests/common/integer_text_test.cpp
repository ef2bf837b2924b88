// Integers read from text.
#include <gtest/gtest.h>

#include "common/integer_text.h"

namespace {

using qv::leadingInteger;

TEST(LeadingInteger, ParsesBlanksSignAndDigits) {
  const struct {
    const char* text;
    std::int32_t value;
  } cases[] = {{"300abc", 300}, {"abc", 128},  {"-5", -5},
               {"  42", 42},    {"+7", 7},     {"", 128},
               {"- 5", 128},    {"12 34", 12}, {"99999999999", 2147483647}};
  for (const auto& c : cases) EXPECT_EQ(leadingInteger(c.text, 128), c.value) << c.text;
}

}  // namespace
