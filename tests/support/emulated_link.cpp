#include "emulated_link.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <vector>

#include "netns_socket.h"

namespace qv::test {
namespace {

constexpr const char* kTunName = "qvlink";
constexpr int kRouteTable = 74;

std::uint64_t nowNanos() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::uint64_t>(t.tv_sec) * 1000000000u + static_cast<std::uint64_t>(t.tv_nsec);
}

// Opens the TUN device in the namespace the calling thread is in; the device lives there and
// goes away when the descriptor is closed.
struct TunOpen {
  int fd = -1;
  std::string error;
};

void openTun(void* p) {
  auto* result = static_cast<TunOpen*>(p);
  const int fd = open("/dev/net/tun", O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    result->error = std::string("cannot open /dev/net/tun: ") + std::strerror(errno);
    return;
  }
  ifreq request{};
  request.ifr_flags = IFF_TUN | IFF_NO_PI;
  std::strncpy(request.ifr_name, kTunName, IFNAMSIZ - 1);
  if (ioctl(fd, TUNSETIFF, &request) != 0) {
    result->error = std::string("cannot make the TUN device: ") + std::strerror(errno);
    close(fd);
    return;
  }
  result->fd = fd;
}

struct Held {
  std::uint64_t dueNanos;
  std::vector<std::uint8_t> packet;
};

}  // namespace

EmulatedLink::EmulatedLink(const LinkShape& toServer, const LinkShape& toClient)
    : toServer_(toServer), toClient_(toClient) {
  if (!network_.ok()) return;
  client_ = network_.addHost();
  router_ = network_.addHost();
  server_ = network_.addHost();
  const auto clientSide = network_.link(client_, std::string(kClient) + "/24", router_,
                                        std::string(kRouterClientSide) + "/24");
  const auto serverSide = network_.link(router_, std::string(kRouterServerSide) + "/24", server_,
                                        std::string(kServer) + "/24");
  network_.run(client_, std::string("ip route add default via ") + kRouterClientSide);
  network_.run(server_, std::string("ip route add default via ") + kRouterServerSide);
  // A packet written back by the emulator comes in through the TUN device with the client's or
  // the server's address as its source: no reverse-path check may drop it.
  network_.run(router_, "sysctl -qw net.ipv4.ip_forward=1 net.ipv4.icmp_ratelimit=0 net.ipv4.conf.all.rp_filter=0 "
                        "net.ipv4.conf.default.rp_filter=0 net.ipv4.conf.all.send_redirects=0");
  if (!network_.ok()) return;

  TunOpen tun;
  if (!runIn(router_, openTun, &tun)) {
    error_ = "cannot enter " + router_ + ": " + std::strerror(errno);
    return;
  }
  if (tun.fd < 0) {
    error_ = tun.error;
    return;
  }
  wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_ < 0) {
    error_ = std::string("eventfd: ") + std::strerror(errno);
    close(tun.fd);
    return;
  }
  // What arrives from either end goes into the TUN device (table kRouteTable); what the
  // emulator writes back comes from the device and takes the main table to its end.
  const std::string table = std::to_string(kRouteTable);
  network_.run(router_, std::string("sysctl -qw net.ipv4.conf.") + kTunName + ".rp_filter=0 && ip link set " +
                            kTunName + " up && ip route add default dev " + kTunName + " table " + table +
                            " && ip rule add iif " + clientSide.second + " lookup " + table + " && ip rule add iif " +
                            serverSide.first + " lookup " + table);
  thread_ = std::thread([this, fd = tun.fd] {
    carry(fd);
    close(fd);
  });
}

EmulatedLink::~EmulatedLink() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    if (write(wake_, &one, sizeof one) < 0) {
      // Cannot happen with a valid eventfd; the join below would then hang, so say why.
      std::perror("EmulatedLink: waking the link's thread");
    }
    thread_.join();
  }
  if (wake_ >= 0) close(wake_);
  // network_ removes the namespaces after this.
}

EmulatedLink::Counts EmulatedLink::counts() const {
  return {toServerCount_.load(), toClientCount_.load(), droppedToServer_.load(), droppedToClient_.load()};
}

void EmulatedLink::carry(int tun) {
  // Wake-ups as close to a packet's due time as the scheduler allows: the default slack of
  // 50 µs is a fifth of a full packet's time on the wire at 50 Mbit/s.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  in_addr server{};
  inet_pton(AF_INET, kServer, &server);
  const std::uint32_t serverNet = ntohl(server.s_addr) & 0xFFFFFF00u;
  LinkDirection up(toServer_), down(toClient_);
  std::deque<Held> toServer, toClient;  // each in due order: a direction keeps its packets' order
  std::vector<std::uint8_t> buffer(65536);

  for (;;) {
    std::uint64_t now = nowNanos();
    for (auto* queue : {&toServer, &toClient}) {
      while (!queue->empty() && queue->front().dueNanos <= now) {
        // A write the router's stack refuses is a packet lost on the wire.
        if (write(tun, queue->front().packet.data(), queue->front().packet.size()) < 0 && errno == EBADF) return;
        queue->pop_front();
      }
    }
    std::uint64_t next = UINT64_MAX;
    for (auto* queue : {&toServer, &toClient})
      if (!queue->empty()) next = std::min(next, queue->front().dueNanos);

    pollfd fds[2] = {{tun, POLLIN, 0}, {wake_, POLLIN, 0}};
    timespec wait{};
    if (next != UINT64_MAX) {
      now = nowNanos();
      const std::uint64_t left = next > now ? next - now : 0;
      wait.tv_sec = static_cast<time_t>(left / 1000000000u);
      wait.tv_nsec = static_cast<long>(left % 1000000000u);
    }
    if (ppoll(fds, 2, next == UINT64_MAX ? nullptr : &wait, nullptr) < 0 && errno != EINTR) return;
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    for (;;) {
      const ssize_t n = read(tun, buffer.data(), buffer.size());
      if (n <= 0) break;
      const std::uint64_t arrived = nowNanos();
      if (n < 20 || (buffer[0] >> 4) != 4) continue;  // IPv4 only
      std::uint32_t destination;
      std::memcpy(&destination, &buffer[16], sizeof destination);
      const bool towardsServer = (ntohl(destination) & 0xFFFFFF00u) == serverNet;
      LinkDirection& direction = towardsServer ? up : down;
      const auto due = direction.admit(static_cast<std::size_t>(n), arrived);
      if (!due) {
        ++(towardsServer ? droppedToServer_ : droppedToClient_);
        continue;
      }
      ++(towardsServer ? toServerCount_ : toClientCount_);
      (towardsServer ? toServer : toClient).push_back({*due, {buffer.begin(), buffer.begin() + n}});
    }
  }
}

}  // namespace qv::test
