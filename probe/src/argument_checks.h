// The start functions' argument checks: a start function whose check fails returns 0 at once.
#pragma once

#include <cstdint>

namespace qv::probe {

inline constexpr int kMaxHostNameLength = 254;

bool resolveArgumentsValid(const char* host, std::uint32_t target);
bool pingArgumentsValid(const char* host, int timeoutMs, int count, std::uint32_t target);
bool tracertArgumentsValid(const char* host, int probesPerHop, int timeoutMs, int maxHops, std::uint32_t target);
bool pathcharArgumentsValid(const char* host, int timeoutMs, std::uint32_t target);
bool portsArgumentsValid(const char* host, int timeoutMs, const int* ports, int portCount, std::uint32_t target);

// A window target must name an existing window; a thread target is taken as it is.
bool replyTargetValid(std::uint32_t target, int isThread);

}  // namespace qv::probe
