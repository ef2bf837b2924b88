#include "engine/job_record.h"

#include "qvapi.h"

namespace qv::engine {

void TestJob::addEchoTime(std::int32_t ms) { echoTimes.push_back(ms); }

void TestJob::beginHop(std::int32_t hop) { hops.try_emplace(hop); }

bool TestJob::setHop(std::int32_t hop, std::int32_t rttMs, const std::string& responder) {
  const auto it = hops.find(hop);
  if (it == hops.end()) return false;
  it->second.rttMs = rttMs;
  it->second.responder = responder;
  return true;
}

void TestJob::addPort(std::int32_t port, std::int32_t protocol, std::int32_t state) {
  const auto key = static_cast<std::int32_t>(ports.size()) + 1;
  ports.emplace(key, PortEntry{port, protocol, state, stream::ServiceAnswer::NotChecked, {}});
}

const PortEntry* TestJob::findPort(std::int32_t port) const {
  for (const auto& item : ports)
    if (item.second.port == port) return &item.second;
  return nullptr;
}

bool TestJob::portOpen(std::int32_t port) const {
  const PortEntry* entry = findPort(port);
  if (entry == nullptr || entry->state != PORT_OPEN) return false;
  // With service checks on, a port counts when its own service answered; a port with no hello
  // of its own keeps the plain open rule.
  return entry->service == stream::ServiceAnswer::NotChecked || entry->service == stream::ServiceAnswer::Answered ||
         entry->service == stream::ServiceAnswer::Unidentified;
}

StageStatus TestJob::pingResult() const {
  if (pingStatus != RES_OK) return pingStatus;
  return echoTimes.empty() ? RES_LFAIL : RES_OK;
}

StageStatus TestJob::bandwidthResult() const {
  if (bandwidthStatus != RES_OK) return bandwidthStatus;
  return measuredBandwidth < requiredBandwidth ? RES_LFAIL : RES_OK;
}

StageStatus TestJob::portsResult() const {
  if (portsStatus != RES_OK) return portsStatus;
  return portOpen(80) ? RES_OK : RES_LFAIL;
}

StageStatus TestJob::routeResult() const {
  const StageStatus t = traceStatus;
  const StageStatus b = bandwidthStatus;
  if (t == RES_CANCELLED || b == RES_CANCELLED) return RES_CANCELLED;
  if (t == RES_NOT_PERFORMED && b == RES_NOT_PERFORMED) return RES_NOT_PERFORMED;
  const auto unfinished = [](StageStatus s) { return s == RES_FAIL || s == RES_NOT_PERFORMED; };
  if (unfinished(t) || unfinished(b)) return RES_FAIL;
  return RES_OK;
}

}  // namespace qv::engine
