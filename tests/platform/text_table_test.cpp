// The process-wide text table: keys, reference counts, limits and use from several threads.
#include "qv/platform/text_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace qv {
namespace {

constexpr std::size_t kCapacity = 0x10000 - 0xC000;

bool isTextKey(std::uint16_t key) { return key >= 0xC000; }

TEST(TextTableTest, AddGetRemove) {
  const std::uint16_t key = textTableAdd("quorvane.probe.done");
  ASSERT_TRUE(isTextKey(key)) << key;
  EXPECT_EQ(textTableGet(key), "quorvane.probe.done");

  const std::uint16_t other = textTableAdd("quorvane.probe.failed");
  ASSERT_TRUE(isTextKey(other));
  EXPECT_NE(other, key);

  EXPECT_TRUE(textTableRemove(key));
  EXPECT_EQ(textTableGet(key), std::nullopt);
  EXPECT_FALSE(textTableRemove(key));
  EXPECT_EQ(textTableGet(other), "quorvane.probe.failed");
  EXPECT_TRUE(textTableRemove(other));

  // Keys below the table's range are never texts.
  EXPECT_EQ(textTableGet(0), std::nullopt);
  EXPECT_EQ(textTableGet(0xBFFF), std::nullopt);
  EXPECT_FALSE(textTableRemove(0xBFFF));
}

TEST(TextTableTest, TheSameTextSharesOneKeyUntilEveryAddIsRemoved) {
  const std::uint16_t first = textTableAdd("shared");
  const std::uint16_t second = textTableAdd("shared");
  ASSERT_TRUE(isTextKey(first));
  EXPECT_EQ(second, first);

  EXPECT_TRUE(textTableRemove(first));
  EXPECT_EQ(textTableGet(first), "shared");
  EXPECT_TRUE(textTableRemove(first));
  EXPECT_EQ(textTableGet(first), std::nullopt);
  EXPECT_FALSE(textTableRemove(first));

  // Once gone, the text can be added anew and reads back.
  const std::uint16_t again = textTableAdd("shared");
  ASSERT_TRUE(isTextKey(again));
  EXPECT_EQ(textTableGet(again), "shared");
  EXPECT_TRUE(textTableRemove(again));
  EXPECT_EQ(textTableGet(again), std::nullopt);
}

TEST(TextTableTest, LengthLimits) {
  EXPECT_EQ(textTableAdd(""), 0);
  EXPECT_EQ(textTableAdd(std::string(kTextTableMaxLength + 1, 'x')), 0);

  const std::string longest(kTextTableMaxLength, 'x');
  const std::uint16_t key = textTableAdd(longest);
  ASSERT_TRUE(isTextKey(key));
  EXPECT_EQ(textTableGet(key), longest);
  EXPECT_TRUE(textTableRemove(key));
}

TEST(TextTableTest, AFullTableRefusesNewTextsUntilOneIsRemoved) {
  std::vector<std::uint16_t> keys;
  std::set<std::uint16_t> distinct;
  for (std::size_t i = 0; i < kCapacity; ++i) {
    const std::uint16_t key = textTableAdd("text-" + std::to_string(i));
    if (key == 0) break;
    keys.push_back(key);
    distinct.insert(key);
  }
  ASSERT_EQ(keys.size(), kCapacity);
  EXPECT_EQ(distinct.size(), kCapacity);
  EXPECT_EQ(*distinct.begin(), 0xC000);
  EXPECT_EQ(*distinct.rbegin(), 0xFFFF);

  EXPECT_EQ(textTableAdd("one too many"), 0);
  // A text already present is still found.
  EXPECT_EQ(textTableAdd("text-7"), keys[7]);
  EXPECT_TRUE(textTableRemove(keys[7]));

  const std::uint16_t freed = keys[100];
  ASSERT_TRUE(textTableRemove(freed));
  EXPECT_EQ(textTableAdd("one too many"), freed);
  EXPECT_EQ(textTableGet(freed), "one too many");
  EXPECT_EQ(textTableAdd("and another"), 0);

  for (std::uint16_t key : keys) EXPECT_TRUE(textTableRemove(key));
  EXPECT_EQ(textTableGet(freed), std::nullopt);
}

TEST(TextTableTest, ConcurrentAddsGiveOneKeyPerText) {
  constexpr int kThreads = 8;
  constexpr int kTexts = 300;
  // Every thread adds the same texts, each starting at a different place.
  std::vector<std::vector<std::uint16_t>> keys(kThreads, std::vector<std::uint16_t>(kTexts));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &keys] {
      for (int n = 0; n < kTexts; ++n) {
        const int i = (n + t * 37) % kTexts;
        keys[t][i] = textTableAdd("concurrent-" + std::to_string(i));
      }
    });
  }
  for (auto& thread : threads) thread.join();

  std::set<std::uint16_t> distinct;
  for (int i = 0; i < kTexts; ++i) {
    ASSERT_TRUE(isTextKey(keys[0][i]));
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(keys[t][i], keys[0][i]) << "text " << i;
    EXPECT_EQ(textTableGet(keys[0][i]), "concurrent-" + std::to_string(i));
    distinct.insert(keys[0][i]);
  }
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kTexts));

  for (int i = 0; i < kTexts; ++i)
    for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(textTableRemove(keys[0][i]));
  for (std::uint16_t key : distinct) EXPECT_EQ(textTableGet(key), std::nullopt);
}

}  // namespace
}  // namespace qv
