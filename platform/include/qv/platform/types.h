// Handles and the message record shared by every part of the message runtime.
#pragma once

#include <cstdint>

namespace qv {

using WindowHandle = std::uint32_t;  // 0 names no window
using ThreadId = std::uint32_t;      // 0 names no thread
using ThreadHandle = std::uint32_t;  // 0 names no thread handle
using WParam = std::uintptr_t;       // pointer-sized: some messages carry pointers
using LParam = std::intptr_t;
using LResult = std::intptr_t;

struct Message {
  WindowHandle window = 0;  // 0 for a thread message
  std::uint32_t id = 0;
  WParam wParam = 0;
  LParam lParam = 0;
};

inline constexpr std::uint32_t WM_QUIT = 0x0012;
inline constexpr std::uint32_t WM_TIMER = 0x0113;
inline constexpr std::uint32_t WM_USER = 0x0400;

}  // namespace qv
