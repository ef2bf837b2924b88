// The hidden window that receives every socket event and timer of the socket objects and hands
// each to the object registered for its socket. It belongs to the probe thread that made it.
#pragma once

#include <cstdint>

#include "qv/platform/types.h"

namespace qv::probe {

inline constexpr std::uint32_t SM_SOCKET_EVENT = 1025;
inline constexpr std::uint32_t SM_SOCKET_ACCEPT = 1026;
inline constexpr std::uint32_t SM_SOCKET_CONNECT = 1027;

class NotificationSink {
 public:
  // True when the sink exists afterwards; otherwise `error` holds why not.
  static bool create(int& error);
  // Called by every socket probe's worker at its end.
  static bool destroy();

  static bool exists();
  static WindowHandle window();

  // The sink's window procedure.
  static LResult dispatch(WindowHandle window, std::uint32_t id, WParam wParam, LParam lParam);
};

}  // namespace qv::probe
