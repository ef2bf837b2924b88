#include "qv/platform/text_table.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace qv {
namespace {

constexpr std::uint16_t kFirstKey = 0xC000;
constexpr std::size_t kSlots = 0x10000 - kFirstKey;

struct Slot {
  std::string text;
  int references = 0;
};

struct TextTable {
  std::mutex mutex;
  // Grown as keys are first handed out, up to kSlots; a slot past its end is free. (A table of
  // every slot made at first use touched some 160 pages of memory in every process that posts
  // a text.)
  std::vector<Slot> slots;
  std::unordered_map<std::string, std::size_t> index;
  std::size_t nextFree = 0;  // where the search for a free slot starts
};

TextTable& table() {
  static auto* instance = new TextTable;
  return *instance;
}

}  // namespace

std::uint16_t textTableAdd(std::string_view text) {
  if (text.empty() || text.size() > kTextTableMaxLength) return 0;
  auto& t = table();
  std::lock_guard lock(t.mutex);
  const std::string key(text);
  if (auto it = t.index.find(key); it != t.index.end()) {
    ++t.slots[it->second].references;
    return static_cast<std::uint16_t>(kFirstKey + it->second);
  }
  for (std::size_t n = 0; n < kSlots; ++n) {
    const std::size_t i = (t.nextFree + n) % kSlots;
    if (i < t.slots.size() && t.slots[i].references != 0) continue;
    if (i >= t.slots.size()) t.slots.resize(i + 1);
    t.slots[i] = {key, 1};
    t.index.emplace(key, i);
    t.nextFree = (i + 1) % kSlots;
    return static_cast<std::uint16_t>(kFirstKey + i);
  }
  return 0;
}

std::optional<std::string> textTableGet(std::uint16_t key) {
  if (key < kFirstKey) return std::nullopt;
  auto& t = table();
  std::lock_guard lock(t.mutex);
  const std::size_t i = key - kFirstKey;
  if (i >= t.slots.size() || t.slots[i].references == 0) return std::nullopt;
  const Slot& slot = t.slots[i];
  return slot.text;
}

bool textTableRemove(std::uint16_t key) {
  if (key < kFirstKey) return false;
  auto& t = table();
  std::lock_guard lock(t.mutex);
  const std::size_t i = key - kFirstKey;
  if (i >= t.slots.size() || t.slots[i].references == 0) return false;
  Slot& slot = t.slots[i];
  if (--slot.references == 0) {
    t.index.erase(slot.text);
    // Its storage goes too: keys are handed out in turn, so every slot would otherwise come to
    // keep a text's worth of memory.
    std::string().swap(slot.text);
  }
  return true;
}

std::optional<std::string> textTableTake(std::uint16_t key) {
  auto text = textTableGet(key);
  if (text) textTableRemove(key);
  return text;
}

}  // namespace qv
