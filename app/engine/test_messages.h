// Notifications between the test threads and the main window. Window messages to the run's
// notify window unless marked as thread messages; the parameters are told beside each.
#pragma once

#include <cstdint>

#include "qv/platform/types.h"

namespace qv::engine {

// High 16 bits: stage; low 16 bits: the guid. Second parameter: percent.
inline constexpr std::uint32_t WM_TEST_PROGRESS = WM_USER + 700;
// First parameter 1 enables, 0 disables the button.
inline constexpr std::uint32_t WM_TEST_ENABLE_PARAMS = WM_USER + 701;
inline constexpr std::uint32_t WM_TEST_ENABLE_RESULTS = WM_USER + 702;
inline constexpr std::uint32_t WM_TEST_ENABLE_CANCELALL = WM_USER + 703;
inline constexpr std::uint32_t WM_TEST_ALL_DONE = WM_USER + 704;
// A thread message from the coordinator to a worker.
inline constexpr std::uint32_t WM_TEST_CANCEL = WM_USER + 705;
// First parameter: guid.
inline constexpr std::uint32_t WM_TEST_PROVIDER_DONE = WM_USER + 706;
// Sent, so that the text (second parameter) stays valid while the window reads it.
inline constexpr std::uint32_t WM_TEST_STATUS = WM_USER + 708;
// First parameter: guid; second: stage.
inline constexpr std::uint32_t WM_TEST_STAGE_FAILED = WM_USER + 709;
inline constexpr std::uint32_t WM_TEST_STAGE_OK = WM_USER + 710;
inline constexpr std::uint32_t WM_TEST_STAGE_CANCELLED = WM_USER + 711;
// High 16 bits: which further address (1 for the second); low 16 bits: the parent's guid.
// Second parameter: the address, network byte order.
inline constexpr std::uint32_t WM_TEST_EXTRA_ADDRESS = WM_USER + 712;
// The same number as a thread message to the coordinator: first parameter a new WorkerEntry*.
inline constexpr std::uint32_t WM_TEST_QUEUE_WORKER = WM_USER + 712;
// Sent; first parameter: error code. The result is the error dialog's answer.
inline constexpr std::uint32_t WM_TEST_ASK_ERROR = WM_USER + 713;
// A further IPv6 address: first parameter as WM_TEST_EXTRA_ADDRESS's; second: the key of the
// address's text in the runtime's text table, which the receiver removes.
inline constexpr std::uint32_t WM_TEST_EXTRA_ADDRESS6 = WM_USER + 714;

}  // namespace qv::engine
