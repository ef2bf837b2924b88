// The one translation of errno and resolver errors into socket error codes.
#include "qv/platform/socket_errors.h"

#include <gtest/gtest.h>
#include <netdb.h>

#include <cerrno>

namespace qv {
namespace {

struct Mapping {
  int from;
  int code;
};

TEST(SocketErrorsTest, ErrnoValues) {
  for (const Mapping& m :
       {Mapping{0, 0}, Mapping{ECONNREFUSED, 10061}, Mapping{EHOSTUNREACH, 10065}, Mapping{ENETUNREACH, 10051},
        Mapping{EACCES, 10013}, Mapping{EPERM, 10013}, Mapping{ESHUTDOWN, 10058}, Mapping{ETIMEDOUT, 10060}}) {
    EXPECT_EQ(socketErrorFromErrno(m.from), m.code) << "errno " << m.from;
  }
}

TEST(SocketErrorsTest, AnErrnoWithoutACounterpartKeepsItsOwnNumber) {
  for (int e : {ENOENT, EIO, ENOSPC}) {
    const int code = socketErrorFromErrno(e);
    EXPECT_EQ(code, wsa::OtherSystemErrorBase + e) << "errno " << e;
    EXPECT_EQ(socketErrorName(code), "") << "errno " << e;
  }
}

TEST(SocketErrorsTest, ResolverErrors) {
  for (const Mapping& m : {Mapping{0, 0}, Mapping{HOST_NOT_FOUND, 11001}, Mapping{TRY_AGAIN, 11002},
                           Mapping{NO_RECOVERY, 11003}, Mapping{NO_DATA, 11004}}) {
    EXPECT_EQ(socketErrorFromHostError(m.from, 0), m.code) << "h_errno " << m.from;
  }
  EXPECT_EQ(socketErrorFromHostError(NETDB_INTERNAL, ECONNREFUSED), 10061);

  for (const Mapping& m :
       {Mapping{0, 0}, Mapping{EAI_NONAME, 11001}, Mapping{EAI_AGAIN, 11002}, Mapping{EAI_FAIL, 11003}}) {
    EXPECT_EQ(socketErrorFromAddrInfo(m.from, 0), m.code) << "getaddrinfo " << m.from;
  }
  EXPECT_EQ(socketErrorFromAddrInfo(EAI_SYSTEM, EHOSTUNREACH), 10065);
}

TEST(SocketErrorsTest, NamesAndTexts) {
  EXPECT_EQ(socketErrorName(10061), "WSAECONNREFUSED");
  EXPECT_EQ(socketErrorText(10061), "connection refused");
  EXPECT_EQ(socketErrorName(11001), "WSAHOST_NOT_FOUND");
  EXPECT_EQ(socketErrorName(0), "");
  EXPECT_EQ(socketErrorText(12345), "");
}

}  // namespace
}  // namespace qv
