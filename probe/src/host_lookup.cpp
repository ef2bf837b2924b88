#include "host_lookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "qv/platform/ipv6_text.h"
#include "qv/platform/message_queue.h"
#include "qv/platform/socket_errors.h"

namespace qv::probe {

struct HostLookup::State {
  std::mutex mutex;
  bool cancelled = false;
  HostEntry entry;
};

int lookUpHostEntry(const std::string& host, HostEntry& entry) {
  // gethostbyname_r keeps the order of the hosts file and of the answer, which getaddrinfo's
  // address sorting would not.
  std::vector<char> buffer(1024);
  hostent result{};
  hostent* found = nullptr;
  int hostError = 0;
  int status;
  while ((status = gethostbyname_r(host.c_str(), &result, buffer.data(), buffer.size(), &found, &hostError)) ==
             ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (found == nullptr) {
    if (status == ERANGE) return wsa::NoBufferSpace;
    return socketErrorFromHostError(hostError == 0 ? NO_RECOVERY : hostError, status != 0 ? status : errno);
  }
  entry.officialName = found->h_name ? found->h_name : "";
  for (char** alias = found->h_aliases; alias && *alias; ++alias) entry.aliases.emplace_back(*alias);
  entry.addressType = found->h_addrtype;
  entry.addressLength = found->h_length;
  if (found->h_addrtype == AF_INET && found->h_length == 4) {
    for (char** address = found->h_addr_list; address && *address; ++address) {
      std::uint32_t value;
      std::memcpy(&value, *address, sizeof value);
      entry.addresses.push_back(value);
    }
  }
  return 0;
}

int lookUpAddressList(const std::string& host, ResolveFamilies families, HostEntry& entry) {
  // An address is its own answer, whatever addresses this machine has.
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
    if (families == ResolveFamilies::Ipv6) return wsa::NoData;
    entry.found.push_back({v4.s_addr, {}});
    return 0;
  }
  if (const auto v6 = parseIpv6Literal(host)) {
    if (families == ResolveFamilies::Ipv4) return wsa::NoData;
    entry.found.push_back({0, compressedIpv6(*v6)});
    return 0;
  }
  addrinfo hints{};
  hints.ai_family = families == ResolveFamilies::Ipv6   ? AF_INET6
                    : families == ResolveFamilies::Ipv4 ? AF_INET
                                                        : AF_UNSPEC;
  // One entry per address (not one per socket type); only the families this machine has an
  // address of, as ping and the like ask. A machine with loopback addresses alone would then
  // find nothing, not even localhost: asked again without that rule, it finds what the name has.
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_ADDRCONFIG;
  addrinfo* list = nullptr;
  int status = getaddrinfo(host.c_str(), nullptr, &hints, &list);
  if (status == EAI_NONAME || status == EAI_ADDRFAMILY || status == EAI_NODATA) {
    hints.ai_flags = 0;
    status = getaddrinfo(host.c_str(), nullptr, &hints, &list);
  }
  if (status != 0) return socketErrorFromAddrInfo(status, errno);
  for (const addrinfo* a = list; a != nullptr; a = a->ai_next) {
    HostEntry::Found found;
    if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
      found.ipv4 = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
    } else if (a->ai_family == AF_INET6 && a->ai_addrlen >= sizeof(sockaddr_in6)) {
      found.ipv6 = compressedIpv6(reinterpret_cast<const sockaddr_in6*>(a->ai_addr)->sin6_addr);
    } else {
      continue;
    }
    bool seen = false;
    for (const auto& earlier : entry.found) seen = seen || (earlier.ipv4 == found.ipv4 && earlier.ipv6 == found.ipv6);
    if (!seen) entry.found.push_back(std::move(found));
  }
  if (list != nullptr && list->ai_canonname != nullptr) entry.officialName = list->ai_canonname;
  freeaddrinfo(list);
  return 0;
}

std::shared_ptr<HostLookup> HostLookup::start(const std::string& host, ResolveFamilies families, WindowHandle window,
                                              std::uint32_t messageId, int& error) {
  static std::atomic<std::uint32_t> nextNumber{1};
  const std::uint32_t number = nextNumber.fetch_add(1);
  auto state = std::make_shared<State>();
  try {
    std::thread([state, host, families, window, messageId, number] {
      HostEntry entry;
      const int lookupError = families == ResolveFamilies::Ipv4 ? lookUpHostEntry(host, entry)
                                                                : lookUpAddressList(host, families, entry);
      std::lock_guard lock(state->mutex);
      if (state->cancelled) return;
      state->entry = std::move(entry);
      postMessage(window, messageId, number,
                  static_cast<LParam>((static_cast<std::uint32_t>(lookupError) & 0xFFFFu) << 16));
    }).detach();
  } catch (const std::system_error&) {
    error = wsa::NoBufferSpace;
    return nullptr;
  }
  error = 0;
  return std::make_shared<HostLookup>(number, std::move(state));
}

const HostEntry& HostLookup::entry() const {
  std::lock_guard lock(state_->mutex);
  return state_->entry;
}

void HostLookup::cancel() {
  std::lock_guard lock(state_->mutex);
  state_->cancelled = true;
}

}  // namespace qv::probe
