// The messages between the catalogue update and the window that owns it.
#pragma once

#include <cstdint>

#include "qv/platform/types.h"

namespace qv::catalogue {

// To the main window.
inline constexpr std::uint32_t WM_UPDATESTATUS = WM_USER + 1100;  // posted; first: progress percent
inline constexpr std::uint32_t WM_UPDATEDATA = WM_USER + 1101;    // sent; first: size, second: the bytes
inline constexpr std::uint32_t WM_UPDATEDONE = WM_USER + 1102;    // posted; first: the result
// To the update thread.
inline constexpr std::uint32_t WM_UPDATESTOP = WM_USER + 705;   // first: -1
inline constexpr std::uint32_t WM_UPDATEQUIT = WM_USER + 1104;  // first: the result
// To the updater's own window.
inline constexpr std::uint32_t WM_UPDATESTART = WM_USER + 1101;
inline constexpr std::uint32_t WM_UPDATESTEP = WM_USER + 1102;
inline constexpr std::uint32_t WM_UPDATEFAIL = WM_USER + 1103;
inline constexpr std::uint32_t WM_UPDATECLOSED = WM_USER + 1105;

// The update's results, also the update thread's exit code.
inline constexpr int kUpdateDownloaded = 0;
inline constexpr int kUpdateNothingNew = 1;
inline constexpr int kUpdateFailed = -1;

}  // namespace qv::catalogue
