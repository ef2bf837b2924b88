#include "notification_sink.h"

#include <atomic>

#include "base_socket.h"
#include "qv/platform/socket_select.h"
#include "qv/platform/window.h"
#include "qvapi.h"
#include "socket_registry.h"

namespace qv::probe {
namespace {

constexpr const char* kClassName = "CBaseSocketClass";
std::atomic<bool> sinkExists{false};
std::atomic<WindowHandle> sinkWindow{0};

}  // namespace

bool NotificationSink::create(int& error) {
  if (sinkExists) return true;
  if (!registerWindowClass(kClassName, &NotificationSink::dispatch)) {
    error = PERR_RESOURCE;
    return false;
  }
  const WindowHandle window = createWindow(kClassName, "Socket notification sink");
  if (window == 0) {
    unregisterWindowClass(kClassName);
    error = PERR_RESOURCE;
    return false;
  }
  sinkWindow = window;
  sinkExists = true;
  return true;
}

bool NotificationSink::destroy() {
  if (sinkExists) {
    if (!destroyWindow(sinkWindow)) return false;
    if (!unregisterWindowClass(kClassName)) return false;
  }
  sinkExists = false;
  sinkWindow = 0;
  return true;
}

bool NotificationSink::exists() { return sinkExists; }

WindowHandle NotificationSink::window() { return sinkWindow; }

LResult NotificationSink::dispatch(WindowHandle window, std::uint32_t id, WParam wParam, LParam lParam) {
  CBaseSocket* object = SocketRegistry::instance().find(static_cast<int>(wParam));
  if (object == nullptr) return defWindowProc(window, id, wParam, lParam);
  const auto error = static_cast<int>(selectError(lParam));
  const std::uint32_t event = selectEvent(lParam);
  switch (id) {
    case WM_TIMER: return object->OnTimer();
    case SM_SOCKET_EVENT:
      switch (event) {
        case kSelectRead: return object->OnRead(error);
        case kSelectWrite: return object->OnWrite(error);
        case kSelectOob: return object->OnOutOfBand(error);
        case kSelectClose: return object->OnClose(error);
        default: return 1;
      }
    case SM_SOCKET_ACCEPT: return event == kSelectAccept ? object->OnAccept(error) : 1;
    case SM_SOCKET_CONNECT: return event == kSelectConnect ? object->OnConnect(error) : 1;
    default: return defWindowProc(window, id, wParam, lParam);
  }
}

}  // namespace qv::probe
