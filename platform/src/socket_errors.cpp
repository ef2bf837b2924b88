#include "qv/platform/socket_errors.h"

#include <netdb.h>

#include <cerrno>

namespace qv {
namespace {

struct Entry {
  int errnoValue;  // 0 where the code has no errno counterpart
  int code;
  const char* name;
  const char* text;
};

// The one table: errno values and the Windows Sockets numbers that the rest of the program uses.
constexpr Entry kEntries[] = {
    {EINTR, wsa::Interrupted, "WSAEINTR", "interrupted system call"},
    {EBADF, wsa::BadHandle, "WSAEBADF", "bad file descriptor"},
    {EACCES, wsa::AccessDenied, "WSAEACCES", "permission denied"},
    {EPERM, wsa::AccessDenied, "WSAEACCES", "permission denied"},
    {EFAULT, wsa::Fault, "WSAEFAULT", "bad address"},
    {EINVAL, wsa::InvalidArgument, "WSAEINVAL", "invalid argument"},
    {EMFILE, wsa::TooManySockets, "WSAEMFILE", "too many open files"},
    {ENFILE, wsa::TooManySockets, "WSAEMFILE", "too many open files"},
    {EWOULDBLOCK, wsa::WouldBlock, "WSAEWOULDBLOCK", "resource temporarily unavailable"},
    {EINPROGRESS, wsa::InProgress, "WSAEINPROGRESS", "operation now in progress"},
    {EALREADY, wsa::Already, "WSAEALREADY", "operation already in progress"},
    {ENOTSOCK, wsa::NotSocket, "WSAENOTSOCK", "socket operation on non-socket"},
    {EDESTADDRREQ, wsa::DestinationRequired, "WSAEDESTADDRREQ", "destination address required"},
    {EMSGSIZE, wsa::MessageTooLong, "WSAEMSGSIZE", "message too long"},
    {EPROTOTYPE, wsa::ProtocolType, "WSAEPROTOTYPE", "protocol wrong type for socket"},
    {ENOPROTOOPT, wsa::ProtocolOption, "WSAENOPROTOOPT", "protocol not available"},
    {EPROTONOSUPPORT, wsa::ProtocolNotSupported, "WSAEPROTONOSUPPORT", "protocol not supported"},
    {ESOCKTNOSUPPORT, wsa::SocketTypeNotSupported, "WSAESOCKTNOSUPPORT", "socket type not supported"},
    {EOPNOTSUPP, wsa::OperationNotSupported, "WSAEOPNOTSUPP", "operation not supported"},
    {EPFNOSUPPORT, wsa::ProtocolFamilyNotSupported, "WSAEPFNOSUPPORT", "protocol family not supported"},
    {EAFNOSUPPORT, wsa::AddressFamilyNotSupported, "WSAEAFNOSUPPORT", "address family not supported"},
    {EADDRINUSE, wsa::AddressInUse, "WSAEADDRINUSE", "address already in use"},
    {EADDRNOTAVAIL, wsa::AddressNotAvailable, "WSAEADDRNOTAVAIL", "cannot assign requested address"},
    {ENETDOWN, wsa::NetworkDown, "WSAENETDOWN", "network is down"},
    {ENETUNREACH, wsa::NetworkUnreachable, "WSAENETUNREACH", "network is unreachable"},
    {ENETRESET, wsa::NetworkReset, "WSAENETRESET", "network dropped connection on reset"},
    {ECONNABORTED, wsa::ConnectionAborted, "WSAECONNABORTED", "connection aborted"},
    {ECONNRESET, wsa::ConnectionReset, "WSAECONNRESET", "connection reset by peer"},
    {ENOBUFS, wsa::NoBufferSpace, "WSAENOBUFS", "no buffer space available"},
    {ENOMEM, wsa::NoBufferSpace, "WSAENOBUFS", "no buffer space available"},
    {EISCONN, wsa::IsConnected, "WSAEISCONN", "socket is already connected"},
    {ENOTCONN, wsa::NotConnected, "WSAENOTCONN", "socket is not connected"},
    {ESHUTDOWN, wsa::Shutdown, "WSAESHUTDOWN", "socket is not open"},
    {ETOOMANYREFS, wsa::TooManyReferences, "WSAETOOMANYREFS", "too many references"},
    {ETIMEDOUT, wsa::TimedOut, "WSAETIMEDOUT", "connection timed out"},
    {ECONNREFUSED, wsa::ConnectionRefused, "WSAECONNREFUSED", "connection refused"},
    {ELOOP, wsa::Loop, "WSAELOOP", "too many levels of symbolic links"},
    {ENAMETOOLONG, wsa::NameTooLong, "WSAENAMETOOLONG", "name too long"},
    {EHOSTDOWN, wsa::HostDown, "WSAEHOSTDOWN", "host is down"},
    {EHOSTUNREACH, wsa::HostUnreachable, "WSAEHOSTUNREACH", "no route to host"},
    {0, wsa::TypeNotFound, "WSATYPE_NOT_FOUND", "service not found"},
    {0, wsa::HostNotFound, "WSAHOST_NOT_FOUND", "host not found"},
    {0, wsa::TryAgain, "WSATRY_AGAIN", "temporary failure in name resolution"},
    {0, wsa::NoRecovery, "WSANO_RECOVERY", "non-recoverable failure in name resolution"},
    {0, wsa::NoData, "WSANO_DATA", "the name has no address of the family asked for"},
    {0, wsa::NotEnoughMemory, "WSA_NOT_ENOUGH_MEMORY", "not enough memory"},
};

const Entry* byCode(int code) {
  for (const Entry& e : kEntries)
    if (e.code == code) return &e;
  return nullptr;
}

}  // namespace

int socketErrorFromErrno(int errnoValue) {
  if (errnoValue == 0) return 0;
  for (const Entry& e : kEntries)
    if (e.errnoValue == errnoValue) return e.code;
  return wsa::OtherSystemErrorBase + errnoValue;
}

int socketErrorFromHostError(int hostError, int errnoValue) {
  switch (hostError) {
    case 0: return 0;
    case HOST_NOT_FOUND: return wsa::HostNotFound;
    case TRY_AGAIN: return wsa::TryAgain;
    case NO_RECOVERY: return wsa::NoRecovery;
    case NO_DATA: return wsa::NoData;
    default: return errnoValue != 0 ? socketErrorFromErrno(errnoValue) : wsa::NoRecovery;
  }
}

int socketErrorFromAddrInfo(int eaiValue, int errnoValue) {
  switch (eaiValue) {
    case 0: return 0;
    case EAI_NONAME: return wsa::HostNotFound;
    case EAI_AGAIN: return wsa::TryAgain;
    case EAI_FAIL: return wsa::NoRecovery;
    case EAI_NODATA: return wsa::NoData;
    case EAI_ADDRFAMILY: return wsa::NoData;
    case EAI_FAMILY: return wsa::AddressFamilyNotSupported;
    case EAI_SOCKTYPE: return wsa::SocketTypeNotSupported;
    case EAI_SERVICE: return wsa::TypeNotFound;
    case EAI_BADFLAGS: return wsa::InvalidArgument;
    case EAI_MEMORY: return wsa::NotEnoughMemory;
    case EAI_SYSTEM: return socketErrorFromErrno(errnoValue);
    default: return wsa::NoRecovery;
  }
}

std::string socketErrorText(int code) {
  if (const Entry* e = byCode(code)) return e->text;
  return {};
}

std::string socketErrorName(int code) {
  if (const Entry* e = byCode(code)) return e->name;
  return {};
}

}  // namespace qv
