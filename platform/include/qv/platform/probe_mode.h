// How the socket probes that a thread starts do their work: one request at a time, or several
// at once (connects of a port probe, time-to-live values of a route trace) with the messages
// still posted in the one-at-a-time order.
//
// The choice belongs to the calling thread, like the reply target it hands to a start function:
// a start function reads it on the caller's thread and the probe keeps it for its whole run. It
// lives in the runtime because the runtime is what the probe library and its callers share in
// one process; the library's exported functions stay exactly as they are, and one caller's
// choice never changes another thread's probes.
#pragma once

namespace qv {

enum class ProbeMode { OneAtATime, Overlapped };

// For the probes that the calling thread starts from now on. A new thread starts OneAtATime.
void setThreadProbeMode(ProbeMode mode);
ProbeMode threadProbeMode();

// Which addresses a name resolution that the calling thread starts reports. Ipv4 is what a
// caller that knows only the IPv4 messages gets, and what every new thread starts with: the
// resolver's IPv4 entry, as ever. Any and Ipv6 ask getaddrinfo (in its order, which follows the
// system's address selection rules) and report IPv6 addresses in messages of their own.
enum class ResolveFamilies { Ipv4, Any, Ipv6 };

void setThreadResolveFamilies(ResolveFamilies families);
ResolveFamilies threadResolveFamilies();

}  // namespace qv
