// An asynchronous host look-up that reports to a window, and can be abandoned at once.
//
// The system resolver cannot be interrupted, so the look-up runs on a helper thread of its own;
// a cancelled look-up lets that thread finish in the background, and it posts nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qv/platform/probe_mode.h"
#include "qv/platform/types.h"

namespace qv::probe {

// The host entry as the resolver gives it, addresses in its order and in network byte order.
struct HostEntry {
  std::string officialName;
  std::vector<std::string> aliases;
  int addressType = 0;
  int addressLength = 0;
  std::vector<std::uint32_t> addresses;
  // What getaddrinfo found, in its order: an IPv4 address (network byte order) or, where ipv6
  // is not empty, an IPv6 address in its compressed form.
  struct Found {
    std::uint32_t ipv4 = 0;
    std::string ipv6;
  };
  std::vector<Found> found;
};

// Blocking look-ups; they return 0 or a Windows Sockets error code. The host entry fills the
// IPv4 fields; the address list fills `found` with the families asked for.
int lookUpHostEntry(const std::string& host, HostEntry& entry);
int lookUpAddressList(const std::string& host, ResolveFamilies families, HostEntry& entry);

class HostLookup {
 public:
  // Starts the look-up. On completion `messageId` is posted to `window` with the look-up's
  // number as the first parameter and its error code in the high 16 bits of the second.
  // Returns null, with the error in `error`, when the look-up cannot be started.
  static std::shared_ptr<HostLookup> start(const std::string& host, ResolveFamilies families, WindowHandle window,
                                           std::uint32_t messageId, int& error);

  std::uint32_t number() const { return number_; }

  // The entry; complete once the completion message has arrived.
  const HostEntry& entry() const;

  // After this returns the completion message is never posted.
  void cancel();

  struct State;
  HostLookup(std::uint32_t number, std::shared_ptr<State> state) : number_(number), state_(std::move(state)) {}

 private:
  std::uint32_t number_;
  std::shared_ptr<State> state_;
};

}  // namespace qv::probe
