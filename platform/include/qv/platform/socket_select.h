// Socket readiness delivered as window messages.
//
// The message carries the socket as wParam and, in lParam, the event in the low 16 bits and its
// error (a Windows Sockets number, socket_errors.h) in the high 16 bits. Read, accept and
// out-of-band events are reported again only after the message that reported them has been
// dispatched; write, connect and close are reported once per selection.
#pragma once

#include "qv/platform/types.h"

namespace qv {

inline constexpr std::uint32_t kSelectRead = 1;
inline constexpr std::uint32_t kSelectWrite = 2;
inline constexpr std::uint32_t kSelectOob = 4;
inline constexpr std::uint32_t kSelectAccept = 8;
inline constexpr std::uint32_t kSelectConnect = 16;
inline constexpr std::uint32_t kSelectClose = 32;

// Selects the events of a socket for a window of the calling thread, replacing any earlier
// selection of that socket; events 0 ends the selection and takes back the messages it had
// queued but not yet delivered, so that a socket closed after it can never be mistaken for the
// next one given the same descriptor. A socket must be deselected before it is closed. False
// when the window is not the calling thread's or the socket cannot be watched.
bool selectSocket(int socket, WindowHandle window, std::uint32_t messageId, std::uint32_t events);

constexpr LParam makeSelectParam(std::uint32_t event, std::uint32_t error) {
  return static_cast<LParam>(((error & 0xFFFFu) << 16) | (event & 0xFFFFu));
}
constexpr std::uint32_t selectEvent(LParam lParam) { return static_cast<std::uint32_t>(lParam) & 0xFFFFu; }
constexpr std::uint32_t selectError(LParam lParam) { return (static_cast<std::uint32_t>(lParam) >> 16) & 0xFFFFu; }

}  // namespace qv
