// Comparing a probe's messages with the sequence a test expects.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "qv/platform/text_table.h"
#include "qv/platform/types.h"

namespace qv::test {

// An expected message; `anySecond` accepts any second parameter (a round-trip time, say).
struct Expected {
  std::uint32_t id;
  std::uint32_t first;
  std::uint32_t second;
  bool anySecond = false;
  std::uint32_t firstMask = 0xFFFFFFFFu;  // the bits of the first parameter that must match
};

inline Expected withAnySecond(std::uint32_t id, std::uint32_t first) { return {id, first, 0, true}; }

// With a window given, every message must have been posted to it (0: to the thread).
inline void expectSequence(const std::vector<Message>& got, const std::vector<Expected>& want,
                           std::optional<WindowHandle> window = std::nullopt) {
  std::string seen;
  for (const auto& m : got)
    seen += std::to_string(m.id) + "(" + std::to_string(static_cast<std::uint32_t>(m.wParam)) + "," +
            std::to_string(static_cast<std::uint32_t>(m.lParam)) + ") ";
  ASSERT_EQ(got.size(), want.size()) << "got: " << seen;
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("message " + std::to_string(i) + " of " + seen);
    EXPECT_EQ(got[i].id, want[i].id);
    if (window) {
      EXPECT_EQ(got[i].window, *window);
    }
    EXPECT_EQ(static_cast<std::uint32_t>(got[i].wParam) & want[i].firstMask, want[i].first);
    if (!want[i].anySecond) {
      EXPECT_EQ(static_cast<std::uint32_t>(got[i].lParam), want[i].second);
    }
  }
}

// The second parameters of the messages with one id.
inline std::vector<std::uint32_t> secondsOf(const std::vector<Message>& got, std::uint32_t id) {
  std::vector<std::uint32_t> values;
  for (const auto& m : got)
    if (m.id == id) values.push_back(static_cast<std::uint32_t>(m.lParam));
  return values;
}

// The IPv6 address text that a message's first parameter names in the text table, taken out
// of the table as a receiver must; empty when the key names nothing.
inline std::string takeAddressText(const Message& m) {
  const auto key = static_cast<std::uint16_t>(m.wParam);
  const auto text = textTableGet(key);
  if (!text) return {};
  textTableRemove(key);
  return *text;
}

}  // namespace qv::test
