// Sockets of this process inside another network namespace: a socket keeps the namespace it was
// made in, so a short-lived thread enters the namespace, makes it and hands it back.
#pragma once

#include <string>

namespace qv::test {

// socket(domain, type, protocol) made in the namespace `netns` (a name of `ip netns`); -1 with
// errno set when the namespace or the socket cannot be had.
int socketIn(const std::string& netns, int domain, int type, int protocol);

// Runs `what` on a thread inside `netns` and waits for it; false when the namespace cannot be
// entered (then `what` does not run). For things that take their namespace from the caller at
// creation, such as a TUN device.
bool runIn(const std::string& netns, void (*what)(void*), void* context);

}  // namespace qv::test
