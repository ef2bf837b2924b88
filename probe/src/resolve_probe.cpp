#include "resolve_probe.h"

#include <cstring>
#include <memory>
#include <new>

#include "host_lookup.h"
#include "probe_thread.h"
#include "qv/platform/message_queue.h"
#include "qv/platform/probe_mode.h"
#include "qv/platform/window.h"
#include "qvapi.h"

namespace qv::probe {
namespace {

int runResolveWorker(const ResolveRequest& request, ResolveFamilies families) {
  int result = kResolveFailed;
  int error = 0;
  const WindowHandle window = createWindow(defWindowProc);
  if (window == 0 || !isWindow(window)) {
    error = PERR_RESOURCE;
  } else if (auto lookup = HostLookup::start(request.host, families, window, PM_HOST_FOUND, error)) {
    Message message;
    // Messages are examined, never dispatched; anything else is dropped.
    while (getMessage(message)) {
      if (message.window == 0 && message.id == PM_CANCEL) {
        lookup->cancel();
        result = kResolveCancelled;
        break;
      }
      if (message.window != window || message.id != PM_HOST_FOUND || message.wParam != lookup->number()) continue;
      const int lookupError = static_cast<int>((static_cast<std::uint32_t>(message.lParam) >> 16) & 0xFFFFu);
      if (lookupError != 0) {
        error = lookupError;
      } else if (families != ResolveFamilies::Ipv4) {
        for (const auto& found : lookup->entry().found) {
          if (found.ipv6.empty()) {
            request.replyTo.post(PM_RESOLVE_ADDRESS, found.ipv4, 0);
          } else {
            request.replyTo.postText(PM_RESOLVE_ADDRESS6, found.ipv6);
          }
        }
        result = kResolveSucceeded;
      } else if (lookup->entry().addressLength != 4) {
        error = PERR_BAD_ADDRESS;
      } else {
        for (std::uint32_t address : lookup->entry().addresses) request.replyTo.post(PM_RESOLVE_ADDRESS, address, 0);
        result = kResolveSucceeded;
      }
      break;
    }
  }
  if (result == kResolveFailed) request.replyTo.post(PM_RESOLVE_DONE, 0, error);
  if (result == kResolveSucceeded) request.replyTo.post(PM_RESOLVE_DONE, 1, 0);
  if (window != 0) destroyWindow(window);
  return result;
}

}  // namespace

int startResolveProbe(const char* host, ReplyTarget replyTo) {
  auto request = std::unique_ptr<ResolveRequest>(new (std::nothrow) ResolveRequest);
  if (!request) return 0;
  std::strncpy(request->host, host, sizeof request->host - 1);
  request->replyTo = replyTo;
  // The caller's choice, read on the caller's thread like its reply target.
  const ResolveFamilies families = threadResolveFamilies();
  return startProbeThread([request = std::shared_ptr<ResolveRequest>(std::move(request)), families] {
    return runResolveWorker(*request, families);
  });
}

}  // namespace qv::probe
