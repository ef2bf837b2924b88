// Socket readiness as window messages, on local sockets only (socket pairs and 127.0.0.1).
#include "qv/platform/socket_select.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform_test_helpers.h"
#include "qv/platform/message_queue.h"
#include "qv/platform/socket_errors.h"
#include "qv/platform/window.h"

namespace qv {
namespace {

using test::nextMessage;

constexpr std::uint32_t kSocketMessage = WM_USER + 20;
constexpr int kQuietMs = 150;  // long enough for an event that should not come

class SocketSelectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::drainQueue();
    ASSERT_NE(window_.get(), 0u);
  }
  void TearDown() override {
    for (int fd : fds_) {
      selectSocket(fd, window(), 0, 0);
      ::close(fd);
    }
    test::drainQueue();
  }

  WindowHandle window() const { return window_.get(); }
  int dispatched() const { return dispatched_->load(); }

  int keep(int fd) {
    if (fd >= 0) fds_.push_back(fd);
    return fd;
  }

  // A connected pair of local stream sockets.
  std::pair<int, int> socketPair() {
    int pair[2] = {-1, -1};
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair), 0);
    return {keep(pair[0]), keep(pair[1])};
  }

  // A TCP socket bound to a free 127.0.0.1 port, listening or not.
  int boundLoopback(bool listening, sockaddr_in& address) {
    const int fd = keep(::socket(AF_INET, SOCK_STREAM, 0));
    address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), length), 0);
    EXPECT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    if (listening) {
      EXPECT_EQ(::listen(fd, 4), 0);
    }
    return fd;
  }

  // The next message, which must be a selection message for fd.
  std::optional<Message> nextSocketMessage(int fd) {
    auto m = nextMessage();
    if (!m) {
      ADD_FAILURE() << "no socket message came";
      return std::nullopt;
    }
    EXPECT_EQ(m->window, window());
    EXPECT_EQ(m->id, kSocketMessage);
    EXPECT_EQ(m->wParam, static_cast<WParam>(fd));
    return m;
  }

 private:
  std::shared_ptr<std::atomic<int>> dispatched_ = std::make_shared<std::atomic<int>>(0);
  test::ScopedWindow window_{[d = dispatched_](WindowHandle, std::uint32_t id, WParam, LParam) -> LResult {
    if (id == kSocketMessage) d->fetch_add(1);
    return 0;
  }};
  std::vector<int> fds_;
};

TEST_F(SocketSelectTest, ReadEventCarriesTheSocketAndNoError) {
  auto [reader, writer] = socketPair();
  ASSERT_TRUE(selectSocket(reader, window(), kSocketMessage, kSelectRead));
  ASSERT_EQ(::write(writer, "x", 1), 1);

  auto m = nextSocketMessage(reader);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->lParam, static_cast<LParam>(kSelectRead));  // the event low, no error high
}

TEST_F(SocketSelectTest, ReadIsReportedAgainOnlyAfterDispatchWhileDataRemains) {
  auto [reader, writer] = socketPair();
  ASSERT_TRUE(selectSocket(reader, window(), kSocketMessage, kSelectRead));
  ASSERT_EQ(::write(writer, "abc", 3), 3);

  auto first = nextSocketMessage(reader);
  ASSERT_TRUE(first);
  EXPECT_FALSE(waitMessage(kQuietMs)) << "reported again before the first was dispatched";

  dispatchMessage(*first);
  EXPECT_EQ(dispatched(), 1);
  auto second = nextSocketMessage(reader);  // nothing was read
  ASSERT_TRUE(second);
  EXPECT_EQ(selectEvent(second->lParam), kSelectRead);

  char buffer[8];
  ASSERT_EQ(::read(reader, buffer, sizeof buffer), 3);
  dispatchMessage(*second);
  EXPECT_FALSE(waitMessage(kQuietMs)) << "reported with nothing to read";

  // Still selected: new data is reported.
  ASSERT_EQ(::write(writer, "d", 1), 1);
  auto third = nextSocketMessage(reader);
  ASSERT_TRUE(third);
  EXPECT_EQ(selectEvent(third->lParam), kSelectRead);
}

TEST_F(SocketSelectTest, SelectingNoEventsStopsThem) {
  auto [reader, writer] = socketPair();
  ASSERT_TRUE(selectSocket(reader, window(), kSocketMessage, kSelectRead));
  ASSERT_EQ(::write(writer, "x", 1), 1);
  auto m = nextSocketMessage(reader);
  ASSERT_TRUE(m);

  ASSERT_TRUE(selectSocket(reader, window(), 0, 0));
  dispatchMessage(*m);  // would re-arm the read if the selection were still there
  EXPECT_FALSE(waitMessage(kQuietMs));
  ASSERT_EQ(::write(writer, "y", 1), 1);
  EXPECT_FALSE(waitMessage(kQuietMs));
}

TEST_F(SocketSelectTest, DeselectingTakesBackAQueuedUndeliveredEvent) {
  // A socket closed after this must never be mistaken for the next one with its descriptor.
  auto [reader, writer] = socketPair();
  ASSERT_TRUE(selectSocket(reader, window(), kSocketMessage, kSelectRead));
  ASSERT_EQ(::write(writer, "x", 1), 1);
  ASSERT_TRUE(waitMessage(test::kWatchdogMs));  // the event is in the queue now
  ASSERT_TRUE(selectSocket(reader, window(), 0, 0));
  Message m;
  EXPECT_FALSE(peekMessage(m, true)) << "the deselected socket's event was still delivered";
}

TEST_F(SocketSelectTest, NonBlockingConnectReportsItsOutcome) {
  struct Case {
    const char* name;
    bool listening;
    std::uint32_t error;
  };
  for (const Case& c : {Case{"closed port", false, static_cast<std::uint32_t>(wsa::ConnectionRefused)},
                        Case{"listening port", true, 0u}}) {
    SCOPED_TRACE(c.name);
    sockaddr_in address;
    boundLoopback(c.listening, address);  // held, so that nobody else can listen on it
    const int client = keep(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
    ASSERT_GE(client, 0);
    ASSERT_TRUE(selectSocket(client, window(), kSocketMessage, kSelectConnect));
    const int r = ::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ASSERT_TRUE(r == 0 || errno == EINPROGRESS) << "connect: errno " << errno;

    auto m = nextSocketMessage(client);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->lParam, static_cast<LParam>((c.error << 16) | kSelectConnect));
    EXPECT_EQ(selectError(m->lParam), c.error);
    // Reported once.
    dispatchMessage(*m);
    EXPECT_FALSE(waitMessage(kQuietMs));
  }
}

TEST_F(SocketSelectTest, SelectingForAWindowOfAnotherThreadFails) {
  auto [reader, writer] = socketPair();
  test::WindowThread other(defWindowProc);
  ASSERT_NE(other.window(), 0u);

  EXPECT_FALSE(selectSocket(reader, other.window(), kSocketMessage, kSelectRead));
  EXPECT_FALSE(selectSocket(reader, 0, kSocketMessage, kSelectRead));
  EXPECT_FALSE(selectSocket(-1, window(), kSocketMessage, kSelectRead));
  ASSERT_EQ(::write(writer, "x", 1), 1);
  EXPECT_FALSE(waitMessage(kQuietMs));
}

}  // namespace
}  // namespace qv
