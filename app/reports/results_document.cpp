#include "reports/results_document.h"

#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/format_rules.h"
#include "qvapi.h"
#include "stream/service_answer.h"

namespace qv::reports {
namespace {

using engine::FormatsVerdict;
using engine::RES_OK;
using engine::TestJob;

// The program's own texts for port states, protocols and unknown values.
constexpr std::string_view kOpened = "Opened";
constexpr std::string_view kClosed = "Closed";
constexpr std::string_view kTimeout = "Timeout";
constexpr std::string_view kTcp = "TCP";
constexpr std::string_view kUdp = "UDP";
constexpr std::string_view kUndefined = "Undefined";

const std::pair<std::int32_t, const char*> kTcpPortNames[] = {
    {80, "World Wide Web HTTP"},
    {554, "Real Time Streaming: Control Protocol port"},
    {1755, "MS-Streaming: Communication port"},
    {1935, "Flash Server MX: Communication port"},
    {7070, "Real Media Streaming: Communication port"},
    {6060, "QT Streaming: Communication port"},
};

std::string number(std::int64_t value) { return std::to_string(value); }

// What servers and libraries say is shown as plain ASCII, so that no answer can keep the
// document from being built.
std::string plainText(const std::string& text) {
  std::string out = text.substr(0, 500);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) c = '?';
  return out;
}

std::string_view outcomeWord(stream::StreamOutcome outcome) {
  switch (outcome) {
    case stream::StreamOutcome::Answered: return "answered";
    case stream::StreamOutcome::Failed: return "failed";
    case stream::StreamOutcome::BadInput: return "badinput";
  }
  return {};
}

std::string_view okOrFailed(bool ok) { return ok ? "ok" : "failed"; }

std::string_view portState(std::int32_t state) {
  switch (state) {
    case PORT_OPEN: return kOpened;
    case PORT_CLOSED: return kClosed;
    case PORT_NO_ANSWER: return kTimeout;
    default: return {};
  }
}

std::string portName(const TestJob& job, const engine::PortEntry& entry) {
  const auto* names = entry.protocol == engine::kProtocolTcp   ? &job.tcpPortNames
                      : entry.protocol == engine::kProtocolUdp ? &job.udpPortNames
                                                               : nullptr;
  if (names == nullptr) return {};
  const auto it = names->find(entry.port);
  return it == names->end() ? std::string() : it->second;
}

std::string_view portType(std::int32_t protocol) {
  return protocol == engine::kProtocolTcp ? kTcp : protocol == engine::kProtocolUdp ? kUdp : std::string_view();
}

// A stream plays when its server answered as one, without a refusal, and, where it offers
// variants, at least one of them came fast enough.
bool streamPlays(const stream::StreamResult& r) {
  if (r.outcome != stream::StreamOutcome::Answered || !r.error.empty()) return false;
  if (r.variants.empty()) return r.protocol != "HLS" && r.protocol != "DASH";
  for (const auto& v : r.variants)
    if (v.playable) return true;
  return false;
}

std::string_view overallVerdict(const TestJob& job, FormatsVerdict formats) {
  if (job.streamCheck) {
    if ((job.streamRequest.withStages && job.routeResult() != RES_OK) || job.streamStatus != RES_OK)
      return "uncompleted";
    return okOrFailed(streamPlays(job.stream));
  }
  if (job.routeResult() != RES_OK || job.portsStatus != RES_OK) return "uncompleted";
  if (formats == engine::kFormatAvailable && job.bandwidthResult() == RES_OK) return "ok";
  if (formats == engine::kNoFormatChosen) return okOrFailed(job.portsResult() == RES_OK);
  return "failed";
}

std::string_view formatResult(const TestJob& job, FormatsVerdict formats) {
  switch (formats) {
    case engine::kFormatAvailable: return "ok";
    case engine::kNoFormatAvailable: return "failed";
    case engine::kNoFormatChosen: return job.portsResult() == RES_OK ? "tcponlyok" : "tcponlyfail";
  }
  return {};
}

std::string_view formatsLog(FormatsVerdict formats) {
  switch (formats) {
    case engine::kFormatAvailable: return "ok";
    case engine::kNoFormatAvailable: return "failed";
    case engine::kNoFormatChosen: return "nores";
  }
  return {};
}

bool anyPortOpen(const TestJob& job) {
  for (const auto& item : job.ports)
    if (item.second.state == PORT_OPEN) return true;
  return false;
}

// Adds attributes and child elements in order, remembering the first failure so that the
// build can stop there.
// What the estimate rests on, after the attributes older reports have: atleast="1" for a lower
// bound, and the fit (sizes, slope in µs per byte, fit quality) where the probe gave one.
std::vector<std::pair<std::string_view, std::string>> basisAttributes(const engine::BandwidthBasis& basis) {
  std::vector<std::pair<std::string_view, std::string>> out;
  if (basis.atLeast) out.emplace_back("atleast", "1");
  if (basis.sizes > 0) {
    // Whatever the locale, a point before the decimals.
    const auto decimal = [](double value) {
      char text[48];
      const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4).ptr;
      return std::string(text, end);
    };
    out.emplace_back("sizes", number(basis.sizes));
    out.emplace_back("slope", decimal(basis.slopeMicrosPerByte));
    out.emplace_back("fit", decimal(basis.fit));
  }
  return out;
}

class Builder {
 public:
  Builder(xml::Document& document, xml::Node root) : document_(document), root_(root), ok_(root) {}

  void attribute(std::string_view name, std::string_view value) { ok_ = ok_ && root_.addAttribute(name, value); }

  using Attributes = std::vector<std::pair<std::string_view, std::string>>;

  void element(std::string_view name, std::initializer_list<std::pair<std::string_view, std::string_view>> attrs,
               const Attributes& more = {}) {
    if (!ok_) return;
    // Appended before its attributes are set, so that the document owns it even when a later
    // step fails; the text that comes out is the same.
    xml::Node child = document_.createElement(name);
    ok_ = child && root_.appendChild(child);
    for (const auto& [key, value] : attrs) ok_ = ok_ && child.addAttribute(key, value);
    for (const auto& [key, value] : more) ok_ = ok_ && child.addAttribute(key, value);
  }

  bool ok() const { return ok_; }

 private:
  xml::Document& document_;
  xml::Node root_;
  bool ok_;
};

}  // namespace

std::string_view statusWord(engine::StageStatus status) {
  switch (status) {
    case engine::RES_OK: return "ok";
    case engine::RES_FAIL: return "failed";
    case engine::RES_CANCELLED: return "cancel";
    case engine::RES_NOT_PERFORMED: return "undone";
    default: return {};
  }
}

xml::Node buildResultsDocument(TestJob& job, xml::Document& document) {
  for (const auto& [port, name] : kTcpPortNames) job.tcpPortNames[port] = name;

  // Made the document element at once rather than at the end: a build abandoned half-way then
  // leaves nothing unowned behind.
  xml::Node root = document.createElement("root");
  if (!root || !document.setRoot(root)) return {};
  Builder out(document, root);

  const FormatsVerdict formats = engine::formatsVerdict(job);
  const bool portsDone = job.portsStatus == RES_OK;

  // Summary.
  out.attribute("aband", number(job.measuredBandwidth));
  out.attribute("rband", number(job.requiredBandwidth));
  // Added after the attributes older reports have: only where the figure is a lower bound.
  if (job.bandwidthStatus == RES_OK && job.bandwidthBasis.atLeast) out.attribute("abandatleast", "1");
  out.attribute("ip", job.ipText.empty() ? "no result" : job.ipText);
  out.attribute("ipname", job.displayName);
  out.attribute("success", overallVerdict(job, formats));
  if (portsDone) out.attribute("formatres", formatResult(job, formats));

  // Latency.
  out.attribute("pingtestres", statusWord(job.pingStatus));
  if (job.pingStatus == RES_OK) {
    out.attribute("pinglogres", okOrFailed(job.pingResult() == RES_OK));
    const auto replies = static_cast<std::int64_t>(job.echoTimes.size());
    std::int64_t sum = 0;
    for (std::int32_t ms : job.echoTimes) sum += ms;
    out.element("ping", {{"send", number(job.echoCount)},
                         {"recv", number(replies)},
                         {"lost", number(job.echoCount - replies)},
                         {"avg", number(replies > 0 ? sum / replies : 0)},
                         {"status", replies > 0 ? "OK" : "Failed"}});
  }

  // Route.
  out.attribute("tracerttestres", statusWord(job.traceStatus));
  if (job.traceStatus == RES_OK) {
    for (const auto& [hop, entry] : job.hops) {
      const bool answered = !entry.responder.empty();
      out.element("traceroute", {{"hop", number(hop)},
                                 {"ms", answered ? number(entry.rttMs) : std::string(kUndefined)},
                                 {"ip", answered ? entry.responder : std::string(kUndefined)},
                                 {"status", "OK"}});
    }
  }

  // Bandwidth.
  out.attribute("patchartestres", statusWord(job.bandwidthStatus));
  if (job.bandwidthStatus == RES_OK) {
    const bool enough = job.bandwidthResult() == RES_OK;
    out.element("pathchar",
                {{"hop", "1"},
                 {"band", number(job.measuredBandwidth)},
                 {"ip", job.ipText},
                 {"rband", number(job.requiredBandwidth)},
                 {"status", enough ? "OK" : "Failed"}},
                basisAttributes(job.bandwidthBasis));
    out.attribute("step2res", okOrFailed(enough));
  }

  // Ports.
  out.attribute("portstestres", statusWord(job.portsStatus));
  if (portsDone) {
    for (const auto& item : job.ports) {
      const engine::PortEntry& entry = item.second;
      if (job.servicesChecked) {
        // Added last, so that readers of the four older attributes find them as before.
        const std::string service = stream::answerText(entry.service, stream::serviceForPort(entry.port), entry.other);
        out.element("port", {{"state", portState(entry.state)},
                             {"number", number(entry.port)},
                             {"name", portName(job, entry)},
                             {"type", portType(entry.protocol)},
                             {"service", service}});
        continue;
      }
      out.element("port", {{"state", portState(entry.state)},
                           {"number", number(entry.port)},
                           {"name", portName(job, entry)},
                           {"type", portType(entry.protocol)}});
    }
    out.attribute("portlogres", okOrFailed(anyPortOpen(job)));
  }

  // Formats.
  out.attribute("formatstestres", portsDone ? "ok" : "undone");
  if (portsDone) {
    out.attribute("formatslog", formatsLog(formats));
    if (formats != engine::kNoFormatChosen) {
      for (const engine::StreamFormat& format : engine::streamFormats()) {
        if ((job.checks & format.bit) == 0) continue;
        const bool available = engine::formatAvailable(job, format.bit);
        out.element("format", {{"name", format.documentName},
                               {"avail", available ? "Available" : "Not available"},
                               {"status", available ? "OK" : "Failed"},
                               {"criteria", format.criteria}});
      }
    }
  }

  // A stream address's check, added after what the port stage writes.
  if (job.streamCheck) {
    out.attribute("streamtestres", statusWord(job.streamStatus));
    if (job.streamStatus == RES_OK) {
      const stream::StreamResult& r = job.stream;
      out.element("stream", {{"protocol", r.protocol},
                             {"url", plainText(job.streamRequest.url)},
                             {"outcome", outcomeWord(r.outcome)},
                             {"status", streamPlays(r) ? "OK" : "Failed"},
                             {"answer", plainText(r.answer)},
                             {"error", plainText(r.error)},
                             {"live", r.live ? "yes" : "no"},
                             {"ms", number(static_cast<std::int64_t>(r.elapsedMs))}});
      for (const std::string& line : r.details) out.element("detail", {{"text", plainText(line)}});
      for (const stream::VariantResult& v : r.variants) {
        const std::string resolution = v.width > 0 && v.height > 0 ? number(v.width) + "x" + number(v.height)
                                                                   : std::string();
        const auto ms = [](double value) {
          return value < 0 ? std::string() : number(static_cast<std::int64_t>(value));
        };
        out.element("variant", {{"bandwidth", number(v.bandwidth)},
                                {"resolution", resolution},
                                {"rate", v.measured ? number(v.rate) : std::string()},
                                {"ttfb", ms(v.firstByteMs)},
                                {"startup", ms(v.startupMs)},
                                {"segments", number(v.segments)},
                                {"bytes", number(v.bytes)},
                                {"playable", v.playable ? "yes" : "no"},
                                {"status", v.playable ? "OK" : "Failed"},
                                {"uri", plainText(v.uri)},
                                {"error", plainText(v.error)}});
      }
    }
  }

  return out.ok() ? root : xml::Node();
}

}  // namespace qv::reports
