// Starting a non-blocking TCP connect and telling what its start says: under way, already
// finished with an outcome for the port (loopback, a refusal, a route that the local table
// marks unreachable), or failed as a call.
#pragma once

#include "peer_address.h"

namespace qv::probe {

struct ConnectStart {
  enum class Kind { InProgress, Finished, Failed };
  Kind kind;
  int error;  // Finished: the outcome's code (0 connected); Failed: the call's; both Windows Sockets numbers
};

ConnectStart startConnect(int socket, const PeerAddress& address);

}  // namespace qv::probe
