#include "tcp_connect.h"

#include <sys/socket.h>

#include <cerrno>

#include "qv/platform/socket_errors.h"

namespace qv::probe {
namespace {

// What a connect that completes at once can report about the port or the way to it, as opposed
// to a call that could not be made at all.
bool isConnectOutcome(int error) {
  switch (error) {
    case 0:
    case ECONNREFUSED:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ETIMEDOUT:
    case ECONNRESET:
    case EACCES:
    case EPERM: return true;
    default: return false;
  }
}

}  // namespace

ConnectStart startConnect(int socket, const PeerAddress& address) {
  const int status = ::connect(socket, address.get(), address.length);
  const int error = status == 0 ? 0 : errno;
  if (status != 0 && error == EINPROGRESS) return {ConnectStart::Kind::InProgress, 0};
  if (!isConnectOutcome(error)) return {ConnectStart::Kind::Failed, socketErrorFromErrno(error)};
  return {ConnectStart::Kind::Finished, socketErrorFromErrno(error)};
}

}  // namespace qv::probe
