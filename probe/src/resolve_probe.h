// Name resolution: a worker that looks a host up and posts each address (IPv6 ones only to a
// caller that asked for them), then the end.
#pragma once

#include "reply_target.h"

namespace qv::probe {

inline constexpr std::uint32_t PM_HOST_FOUND = 120;  // look-up to the worker's hidden window

struct ResolveRequest {
  char host[256] = {};
  ReplyTarget replyTo;
};

// The worker's exit codes.
enum ResolveResult { kResolveSucceeded = 1, kResolveFailed = 2, kResolveCancelled = 3 };

// Starts the probe for arguments that passed their checks; returns its handle or 0.
int startResolveProbe(const char* host, ReplyTarget replyTo);

}  // namespace qv::probe
