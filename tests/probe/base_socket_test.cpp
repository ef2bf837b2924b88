// The socket object base and the notification sink, on their own.
#include <gtest/gtest.h>

#include "base_socket.h"
#include "notification_sink.h"
#include "qv/platform/message_queue.h"
#include "qv/platform/socket_errors.h"
#include "qv/platform/socket_select.h"
#include "qvapi.h"
#include "socket_registry.h"

namespace {

using namespace qv::probe;

TEST(BaseSocket, OpenMakesTheSocketOfTheProtocolNumber) {
  const struct {
    int protocol;
    bool opens;
  } cases[] = {{0, true}, {6, true}, {17, true}, {2, false}, {99, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("protocol " + std::to_string(c.protocol));
    CBaseSocket socket(ReplyTarget{qv::currentThreadId(), true});
    EXPECT_EQ(socket.Open(c.protocol), c.opens);
    if (c.opens) {
      EXPECT_GE(socket.SocketHandle(), 0);
      EXPECT_EQ(SocketRegistry::instance().find(socket.SocketHandle()), &socket);
      EXPECT_TRUE(NotificationSink::exists());
      const int fd = socket.SocketHandle();
      EXPECT_TRUE(socket.Close());
      EXPECT_EQ(SocketRegistry::instance().find(fd), nullptr);
    } else {
      EXPECT_NE(socket.LastError(), 0);
    }
  }
  EXPECT_TRUE(NotificationSink::destroy());
}

TEST(BaseSocket, OperationsWithoutASocketFailWithNotOpen) {
  CBaseSocket socket(ReplyTarget{qv::currentThreadId(), true});
  EXPECT_FALSE(socket.Close());
  EXPECT_EQ(socket.LastError(), PERR_NOT_OPEN);
  ASSERT_TRUE(socket.Open(17));
  EXPECT_TRUE(socket.Close());
  EXPECT_FALSE(socket.Close()) << "a second close";
  EXPECT_EQ(socket.LastError(), PERR_NOT_OPEN);
  const std::uint8_t byte = 0;
  EXPECT_FALSE(socket.SendTo("127.0.0.1", &byte, 1));
  EXPECT_EQ(socket.LastError(), PERR_NOT_OPEN);
  NotificationSink::destroy();
}

TEST(BaseSocket, SendToWantsADottedAddress) {
  CBaseSocket socket(ReplyTarget{qv::currentThreadId(), true});
  ASSERT_TRUE(socket.Open(17));
  const std::uint8_t byte = 0;
  for (const char* host : {"localhost", "256.1.1.1", "1.2.3", ""}) {
    SCOPED_TRACE(host);
    EXPECT_FALSE(socket.SendTo(host, &byte, 1));
    EXPECT_EQ(socket.LastError(), PERR_BAD_ADDRESS);
  }
  socket.Close();
  NotificationSink::destroy();
}

TEST(NotificationSink, TimersNeedTheSinkAndUnknownSocketsGetDefaultProcessing) {
  CBaseSocket socket(ReplyTarget{qv::currentThreadId(), true});
  EXPECT_FALSE(socket.StartTimer(10)) << "no sink yet";
  ASSERT_TRUE(socket.Open(17));
  EXPECT_TRUE(socket.StartTimer(10));
  EXPECT_TRUE(socket.StopTimer());
  // A timer whose identifier names no registered socket reaches no object.
  EXPECT_EQ(NotificationSink::dispatch(NotificationSink::window(), qv::WM_TIMER, 0x7fff, 0), 0);
  socket.Close();
  EXPECT_TRUE(NotificationSink::destroy());
  EXPECT_FALSE(NotificationSink::exists());
  EXPECT_FALSE(socket.StartTimer(10)) << "after the sink is gone";
  ASSERT_TRUE(socket.Open(17));
  EXPECT_TRUE(socket.StartTimer(10)) << "the next open makes the sink again";
  socket.StopTimer();
  socket.Close();
  NotificationSink::destroy();
}

// Handlers that record what the sink hands them.
class Recorder : public CBaseSocket {
 public:
  using CBaseSocket::CBaseSocket;
  bool OnRead(int error) override { return record("read", error); }
  bool OnConnect(int error) override { return record("connect", error); }
  std::string last;

 private:
  bool record(const char* what, int error) {
    last = std::string(what) + " " + std::to_string(error);
    return true;
  }
};

TEST(NotificationSink, RoutesEventsWithTheirErrorToTheHandlers) {
  Recorder socket(ReplyTarget{qv::currentThreadId(), true});
  ASSERT_TRUE(socket.Open(17));
  const auto fd = static_cast<qv::WParam>(socket.SocketHandle());
  NotificationSink::dispatch(NotificationSink::window(), SM_SOCKET_EVENT, fd, qv::makeSelectParam(1, 0));
  EXPECT_EQ(socket.last, "read 0");
  NotificationSink::dispatch(NotificationSink::window(), SM_SOCKET_CONNECT, fd, qv::makeSelectParam(16, 10061));
  EXPECT_EQ(socket.last, "connect 10061");
  EXPECT_EQ(NotificationSink::dispatch(NotificationSink::window(), SM_SOCKET_EVENT, fd, qv::makeSelectParam(8, 0)), 1)
      << "an event the message does not route";
  socket.Close();
  NotificationSink::destroy();
}

}  // namespace
