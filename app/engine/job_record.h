// Everything the test of one provider (or of one further address of its host) produces. The
// coordinator fills the identity, one worker thread fills the results, and the results page,
// the format rules and the reports read it once that worker has ended.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/bandwidth_basis.h"
#include "engine/hop_entry.h"
#include "engine/port_entry.h"
#include "engine/stage_status.h"
#include "stream/stream_result.h"

namespace qv::engine {

class TestJob {
 public:
  StageStatus pingStatus = RES_NOT_PERFORMED;  // name resolution plus echo test
  StageStatus traceStatus = RES_NOT_PERFORMED;
  StageStatus bandwidthStatus = RES_NOT_PERFORMED;
  StageStatus portsStatus = RES_NOT_PERFORMED;
  std::string ipText;       // dotted address that every probe after resolution aims at
  std::string hostName;     // resolved first when needsResolve is set
  std::string displayName;  // the provider's name, or "name [IP n]" for a further address
  bool needsResolve = false;
  std::vector<std::int32_t> echoTimes;  // ms, one per reply, in arrival order
  std::int32_t echoCount = 4;           // requests one test sends
  std::map<std::int32_t, HopEntry> hops;
  std::int32_t measuredBandwidth = 0;       // kbit/s, the probe's last estimate
  BandwidthBasis bandwidthBasis;            // what that estimate rests on; atLeast: it is a lower bound
  std::int32_t requiredBandwidth = 0;       // kbit/s
  std::map<std::int32_t, PortEntry> ports;  // keyed 1, 2, 3, ... in arrival order
  std::map<std::int32_t, std::string> tcpPortNames;
  std::map<std::int32_t, std::string> udpPortNames;
  std::uint32_t checks = 0;      // the provider's CHK_* bits: which formats to decide on
  bool servicesChecked = false;  // the port stage greeted the open ports' services
  // A stream address's check, which takes the port stage's place when `streamCheck` is set.
  bool streamCheck = false;
  stream::StreamRequest streamRequest;
  StageStatus streamStatus = RES_NOT_PERFORMED;
  stream::StreamResult stream;

  void addEchoTime(std::int32_t ms);
  // A hop already begun keeps what it holds.
  void beginHop(std::int32_t hop);
  // False, and nothing changes, for a hop that was never begun.
  bool setHop(std::int32_t hop, std::int32_t rttMs, const std::string& responder);
  void addPort(std::int32_t port, std::int32_t protocol, std::int32_t state);
  // The first result for the port in arrival order; null when it was not probed.
  const PortEntry* findPort(std::int32_t port) const;
  // Open, and, when the services were checked, its own service answered (or it has none we
  // could greet): what the format rules count.
  bool portOpen(std::int32_t port) const;

  // The stored statuses judged against each stage's pass mark; RES_LFAIL when a stage ran to
  // its end without meeting it.
  StageStatus pingResult() const;
  // A lower bound counts as achieved when the required bandwidth does not exceed it.
  StageStatus bandwidthResult() const;
  StageStatus portsResult() const;
  // Trace and bandwidth estimate as one stage, from their stored statuses only.
  StageStatus routeResult() const;
};

}  // namespace qv::engine
