#include "probe_messages.h"

#include <arpa/inet.h>

#include <charconv>

#include "qv/platform/socket_errors.h"
#include "qvapi.h"

namespace qv::cli {
namespace {

// Whatever the locale, a point before the decimals.
std::string decimal(double value, int places) {
  char text[48];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, places).ptr;
  return std::string(text, end);
}

// What the bandwidth result's second parameter says (qvapi.h).
struct Basis {
  bool atLeast;
  unsigned sizes;
  double slope;  // µs per byte
  double fit;
};

Basis basisOf(LParam l) {
  const auto bits = static_cast<unsigned long long>(l);
  return {QvPathcharAtLeast(bits) != 0, QvPathcharSizes(bits), static_cast<double>(QvPathcharSlopePs(bits)) / 1e6,
          QvPathcharFit(bits) / 10000.0};
}

}  // namespace

std::string probeMessageName(std::uint32_t id) {
  switch (id) {
    case PM_RESOLVE_DONE: return "PM_RESOLVE_DONE";
    case PM_RESOLVE_ADDRESS: return "PM_RESOLVE_ADDRESS";
    case PM_RESOLVE_ADDRESS6: return "PM_RESOLVE_ADDRESS6";
    case PM_PROGRESS: return "PM_PROGRESS";
    case PM_CANCEL: return "PM_CANCEL";
    case PM_PING_SENT: return "PM_PING_SENT";
    case PM_PING_REPLY: return "PM_PING_REPLY";
    case PM_PING_TIMEOUT: return "PM_PING_TIMEOUT";
    case PM_PING_DONE: return "PM_PING_DONE";
    case PM_TRACE_HOP_START: return "PM_TRACE_HOP_START";
    case PM_TRACE_HOP: return "PM_TRACE_HOP";
    case PM_TRACE_HOP6: return "PM_TRACE_HOP6";
    case PM_TRACE_DONE: return "PM_TRACE_DONE";
    case PM_PORT_CONNECTING: return "PM_PORT_CONNECTING";
    case PM_PORT_RESULT: return "PM_PORT_RESULT";
    case PM_PORTS_DONE: return "PM_PORTS_DONE";
    case PM_PATHCHAR_START: return "PM_PATHCHAR_START";
    case PM_PATHCHAR_RESULT: return "PM_PATHCHAR_RESULT";
    case PM_PATHCHAR_DONE: return "PM_PATHCHAR_DONE";
    default: return {};
  }
}

std::string dottedAddress(std::uint32_t networkOrder) {
  in_addr address{};
  address.s_addr = networkOrder;
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address, text, sizeof text);
  return text;
}

AddressParameter addressParameterOf(std::uint32_t id) {
  switch (id) {
    case PM_RESOLVE_ADDRESS: return AddressParameter::First;
    case PM_TRACE_HOP: return AddressParameter::Second;
    case PM_RESOLVE_ADDRESS6: return AddressParameter::Ipv6First;
    case PM_TRACE_HOP6: return AddressParameter::Ipv6Second;
    default: return AddressParameter::None;
  }
}

std::string jsonLine(const Message& message, const std::string& ipv6Text) {
  const auto first = static_cast<std::uint32_t>(message.wParam);
  const auto second = static_cast<std::uint32_t>(message.lParam);
  std::string name = probeMessageName(message.id);
  if (name.empty()) name = std::to_string(message.id);
  std::string line = "{\"msg\":\"" + name + "\",\"w\":" + std::to_string(first) + ",\"l\":" + std::to_string(second);
  switch (addressParameterOf(message.id)) {
    case AddressParameter::First: line += ",\"addr\":\"" + dottedAddress(first) + "\""; break;
    case AddressParameter::Second: line += ",\"addr\":\"" + dottedAddress(second) + "\""; break;
    case AddressParameter::Ipv6First:
    case AddressParameter::Ipv6Second:
      // Only hex digits, colons and dots: nothing to escape.
      if (!ipv6Text.empty()) line += ",\"addr\":\"" + ipv6Text + "\"";
      break;
    case AddressParameter::None: break;
  }
  if (message.id == PM_PATHCHAR_RESULT) {
    const Basis basis = basisOf(message.lParam);
    line += ",\"kbps\":" + std::to_string(first) + ",\"atLeast\":" + (basis.atLeast ? "true" : "false") +
            ",\"sizes\":" + std::to_string(basis.sizes) + ",\"slope\":" + decimal(basis.slope, 6) +
            ",\"fit\":" + decimal(basis.fit, 4);
  }
  return line + "}";
}

std::string pathcharResultText(const Message& result) {
  const auto kbps = static_cast<std::uint32_t>(result.wParam);
  const Basis basis = basisOf(result.lParam);
  std::string text = "bandwidth estimate: " + std::string(basis.atLeast ? "at least " : "") + std::to_string(kbps) +
                     " kbit/s";
  if (basis.sizes == 0) return text + (kbps == 0 ? " (too few answers)" : "");
  text += " (the minimum round trips of " + std::to_string(basis.sizes) + " sizes: slope " + decimal(basis.slope, 4) +
          " us/byte, fit " + decimal(basis.fit, 4);
  if (basis.atLeast) text += "; the path is faster than the series resolves";
  return text + ")";
}

std::string describeError(int code) {
  switch (code) {
    case PERR_RESOURCE: return "out of resources (error 22)";
    case PERR_BAD_ADDRESS: return "not an IPv4 address (error 24)";
    default: break;
  }
  const std::string text = socketErrorText(code);
  if (text.empty()) return "error " + std::to_string(code);
  return text + " (error " + std::to_string(code) + ")";
}

}  // namespace qv::cli
