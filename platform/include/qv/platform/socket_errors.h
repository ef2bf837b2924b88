// The one table that turns errno and resolver errors into Windows Sockets numbers, so that the
// probes, the test engine and the error catalogue share a single code space.
#pragma once

#include <string>

namespace qv {

namespace wsa {
inline constexpr int Interrupted = 10004;      // WSAEINTR
inline constexpr int BadHandle = 10009;        // WSAEBADF
inline constexpr int AccessDenied = 10013;     // WSAEACCES
inline constexpr int Fault = 10014;            // WSAEFAULT
inline constexpr int InvalidArgument = 10022;  // WSAEINVAL
inline constexpr int TooManySockets = 10024;   // WSAEMFILE
inline constexpr int WouldBlock = 10035;       // WSAEWOULDBLOCK
inline constexpr int InProgress = 10036;       // WSAEINPROGRESS
inline constexpr int Already = 10037;          // WSAEALREADY
inline constexpr int NotSocket = 10038;        // WSAENOTSOCK
inline constexpr int DestinationRequired = 10039;
inline constexpr int MessageTooLong = 10040;  // WSAEMSGSIZE
inline constexpr int ProtocolType = 10041;
inline constexpr int ProtocolOption = 10042;
inline constexpr int ProtocolNotSupported = 10043;
inline constexpr int SocketTypeNotSupported = 10044;
inline constexpr int OperationNotSupported = 10045;
inline constexpr int ProtocolFamilyNotSupported = 10046;
inline constexpr int AddressFamilyNotSupported = 10047;
inline constexpr int AddressInUse = 10048;
inline constexpr int AddressNotAvailable = 10049;
inline constexpr int NetworkDown = 10050;
inline constexpr int NetworkUnreachable = 10051;
inline constexpr int NetworkReset = 10052;
inline constexpr int ConnectionAborted = 10053;
inline constexpr int ConnectionReset = 10054;
inline constexpr int NoBufferSpace = 10055;
inline constexpr int IsConnected = 10056;
inline constexpr int NotConnected = 10057;
inline constexpr int Shutdown = 10058;  // WSAESHUTDOWN
inline constexpr int TooManyReferences = 10059;
inline constexpr int TimedOut = 10060;
inline constexpr int ConnectionRefused = 10061;
inline constexpr int Loop = 10062;
inline constexpr int NameTooLong = 10063;
inline constexpr int HostDown = 10064;
inline constexpr int HostUnreachable = 10065;
inline constexpr int TypeNotFound = 10109;  // WSATYPE_NOT_FOUND
inline constexpr int HostNotFound = 11001;  // WSAHOST_NOT_FOUND
inline constexpr int TryAgain = 11002;      // WSATRY_AGAIN
inline constexpr int NoRecovery = 11003;    // WSANO_RECOVERY
inline constexpr int NoData = 11004;        // WSANO_DATA
inline constexpr int NotEnoughMemory = 8;   // WSA_NOT_ENOUGH_MEMORY
// An errno that has no Windows Sockets counterpart keeps its own number above this base.
inline constexpr int OtherSystemErrorBase = 20000;
}  // namespace wsa

int socketErrorFromErrno(int errnoValue);

// hostError is the h_errno of a gethostbyname_r-style look-up; errnoValue is used when it is
// NETDB_INTERNAL.
int socketErrorFromHostError(int hostError, int errnoValue);

// eaiValue is a getaddrinfo result; errnoValue is used for EAI_SYSTEM.
int socketErrorFromAddrInfo(int eaiValue, int errnoValue);

// A short English description ("connection refused"), and the symbolic name ("WSAECONNREFUSED");
// both empty for a code that is not a sockets code.
std::string socketErrorText(int code);
std::string socketErrorName(int code);

}  // namespace qv
