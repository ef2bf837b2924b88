// The service behind an open port: one fresh connection, the port's hello, and the answer
// read within the port's time-out. Blocking; a caller that must stay cancellable passes a
// flag that is looked at every few tens of milliseconds.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "stream/service_answer.h"

namespace qv::stream {

struct ServiceResult {
  std::int32_t port = 0;
  ServiceKind kind = ServiceKind::None;
  ServiceAnswer answer = ServiceAnswer::NotChecked;
  std::string other;
};

ServiceResult checkService(const std::string& address, std::int32_t port, int timeoutMs,
                           const std::atomic<bool>* cancel = nullptr);
// The ports checked side by side (a silent port costs one time-out, not one each), results
// in the ports' order.
std::vector<ServiceResult> checkServices(const std::string& address, const std::vector<std::int32_t>& ports,
                                         int timeoutMs, const std::atomic<bool>* cancel = nullptr);

// The setting serviceChecks in settings.ini: 0 or missing, off (the port stage sends no data).
inline constexpr const char* kServiceChecksSetting = "serviceChecks";
bool serviceChecksSetting();

}  // namespace qv::stream
