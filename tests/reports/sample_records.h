// Test records that the report tests start from.
#pragma once

#include "catalogue/provider.h"
#include "engine/job_record.h"
#include "qvapi.h"

namespace qv::test {

// A provider with a known address, Flash MX chosen, tested for the usual 128 kbit/s; nothing run.
inline engine::TestJob sampleRecord() {
  engine::TestJob job;
  job.displayName = "Example";
  job.ipText = "192.0.2.10";
  job.requiredBandwidth = 128;
  job.checks = catalogue::CHK_SELF | catalogue::CHK_DTYPE_FLASH;
  return job;
}

// Every stage ran to its end: one echo reply of 15 ms, a one-hop route, 256 kbit/s, 1935 open.
inline engine::TestJob finishedRecord() {
  engine::TestJob job = sampleRecord();
  job.pingStatus = job.traceStatus = job.bandwidthStatus = job.portsStatus = engine::RES_OK;
  job.addEchoTime(15);
  job.beginHop(1);
  job.setHop(1, 15, "192.0.2.10");
  job.measuredBandwidth = 256;
  job.addPort(1935, engine::kProtocolTcp, PORT_OPEN);
  return job;
}

}  // namespace qv::test
