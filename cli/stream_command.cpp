#include <arpa/inet.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <map>

#include "catalogue/provider_catalogue.h"
#include "catalogue_commands.h"
#include "command_line.h"
#include "commands.h"
#include "common/app_message_box.h"
#include "common/data_folder.h"
#include "engine/job_record.h"
#include "overlap_option.h"
#include "probe_listener.h"
#include "reports/error_catalogue.h"
#include "reports/report_collection.h"
#include "reports/results_document.h"
#include "results_json.h"
#include "stream/stream_check.h"
#include "target_address.h"
#include "terminal_text.h"
#include "test_session.h"

namespace qv::cli {
namespace {

using namespace qv::catalogue;
using namespace qv::engine;

constexpr const char* kUsage =
    "Usage: quorvane-cli stream URL [OPTIONS]\n"
    "Checks whether this connection can play the stream at URL: resolves its host, pings it,\n"
    "traces the route and estimates the path's bandwidth as `test` does, then, in the place of\n"
    "the port probe, speaks the stream's own protocol:\n"
    "  http://, https://  an HLS playlist or a DASH manifest: each variant's declared bandwidth\n"
    "                     and size, then its segments downloaded from the top variant down for\n"
    "                     a bounded time each; a variant plays when its sustained rate is at\n"
    "                     least 1.2 times its declared bandwidth\n"
    "  rtmp://, rtmps://  the handshake and the connect command, and the server's answer\n"
    "  rtsp://            OPTIONS and DESCRIBE, their status and the media lines\n"
    "  srt://HOST:PORT    the caller's handshake: whether a listener answers, and its latency\n"
    "\n"
    "  --ca-file FILE       trust the certificates in FILE instead of the system's store\n"
    "  --stream-only        resolve the host, then check the stream: no echo test, route trace\n"
    "                       or bandwidth estimate\n"
    "  --variant-time MS    how long to download each variant (default 2500, 500 to 60000)\n"
    "  --timeout MS         for one connection or one answer (default 10000, 100 to 60000)\n"
    "  --bandwidth KBPS     the bandwidth the stages compare against (default: the catalogue's)\n"
    "  --on-error WHAT      when a stage fails: ask, continue (the default), skip or restart\n"
    "  --report FILE        write the report to FILE (HTML; the desktop program opens it)\n" QV_CLI_OVERLAP_HELP
    "  --json               print the results as one JSON object, then one per variant\n"
    "  --help               show this help\n"
    "Exit status: 0 the stream plays, 3 it does not or was not checked to the end, 1 the check\n"
    "could not run, 2 the command line, the address, the playlist or the manifest was wrong.\n";

constexpr int kExitNotPlayable = 3;

std::string variantJson(const stream::VariantResult& v, std::size_t index) {
  std::string out = "{\"variant\":" + std::to_string(index) + ",\"bandwidth\":" + std::to_string(v.bandwidth) +
                    ",\"rate\":" + std::to_string(v.rate) + ",\"playable\":" + (v.playable ? "true" : "false") +
                    ",\"measured\":" + (v.measured ? "true" : "false");
  if (v.width > 0) out += ",\"resolution\":" + jsonString(std::to_string(v.width) + "x" + std::to_string(v.height));
  if (v.firstByteMs >= 0) out += ",\"ttfb_ms\":" + std::to_string(static_cast<long long>(v.firstByteMs));
  if (v.startupMs >= 0) out += ",\"startup_ms\":" + std::to_string(static_cast<long long>(v.startupMs));
  out += ",\"segments\":" + std::to_string(v.segments) + ",\"bytes\":" + std::to_string(v.bytes);
  if (!v.error.empty()) out += ",\"error\":" + jsonString(v.error);
  return out + "}";
}

void printStream(const stream::StreamResult& r) {
  std::cout << r.protocol << ": " << terminalText(r.answer);
  if (!r.error.empty()) std::cout << (r.answer.empty() ? "" : "; ") << terminalText(r.error);
  std::cout << " (" << static_cast<long long>(r.elapsedMs) << " ms)\n";
  for (const std::string& line : r.details) std::cout << "  " << terminalText(line) << "\n";
  for (const stream::VariantResult& v : r.variants) {
    std::cout << "  " << v.bandwidth << " bit/s";
    if (v.width > 0) std::cout << " " << v.width << "x" << v.height;
    std::cout << ": ";
    if (v.measured) std::cout << "sustained " << v.rate << " bit/s";
    else std::cout << "no rate";
    if (v.firstByteMs >= 0) std::cout << ", first byte " << static_cast<long long>(v.firstByteMs) << " ms";
    if (v.startupMs >= 0) std::cout << ", start-up " << static_cast<long long>(v.startupMs) << " ms";
    std::cout << ", " << v.segments << (v.segments == 1 ? " segment" : " segments") << ": "
              << (v.playable ? "plays" : "does not play");
    if (!v.error.empty()) std::cout << " (" << terminalText(v.error) << ")";
    std::cout << "\n";
  }
}

bool readableFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0;
}

}  // namespace

int runStream(const std::vector<std::string>& args) {
  const ParsedArguments parsed = parseArguments(
      args, {{"--json", "--help", "--stream-only", kOverlapFlag},
             {"--ca-file", "--variant-time", "--timeout", "--bandwidth", "--on-error", "--report"}});
  if (auto status = helpOrUsageError(parsed, "stream", kUsage)) return *status;
  if (parsed.positional.size() != 1) return usageError("stream", "stream takes exactly one URL");
  const stream::StreamAddress address = stream::parseStreamAddress(parsed.positional[0]);
  if (!address.error.empty()) return usageError("stream", address.error);
  stream::StreamRequest request;
  request.url = parsed.positional[0];
  if (auto it = parsed.values.find("--ca-file"); it != parsed.values.end()) {
    if (!readableFile(it->second)) return usageError("stream", "--ca-file '" + it->second + "' is not a readable file");
    request.caFile = it->second;
  }
  const auto variantTime = optionNumber(parsed, "--variant-time", 2500, 500, 60000);
  if (!variantTime) return usageError("stream", "--variant-time takes milliseconds from 500 to 60000");
  const auto timeout = optionNumber(parsed, "--timeout", 10000, 100, 60000);
  if (!timeout) return usageError("stream", "--timeout takes milliseconds from 100 to 60000");
  request.variantTimeMs = static_cast<int>(*variantTime);
  request.withStages = !parsed.has("--stream-only");
  request.timeoutMs = static_cast<int>(*timeout);
  std::optional<long> bandwidth;
  if (auto it = parsed.values.find("--bandwidth"); it != parsed.values.end()) {
    bandwidth = parseNumber(it->second, 1, 2000000);
    if (!bandwidth) return usageError("stream", "Bandwidth must be an integer value in range from 1 to 2000000");
  }
  SessionOptions options;
  options.json = parsed.has("--json");
  if (auto it = parsed.values.find("--on-error"); it != parsed.values.end()) {
    const std::map<std::string, OnError> words = {
        {"ask", OnError::Ask}, {"continue", OnError::Continue}, {"skip", OnError::Skip}, {"restart", OnError::Restart}};
    if (!words.count(it->second)) return usageError("stream", "--on-error takes ask, continue, skip or restart");
    options.onError = words.at(it->second);
  }
  // librtmp writes to its socket without MSG_NOSIGNAL: a server that hangs up mid-handshake
  // must end the check, not the process.
  signal(SIGPIPE, SIG_IGN);
  if (!stream::initStreamChecks()) {
    std::cerr << "quorvane-cli: libcurl could not be set up\n";
    return kExitFailed;
  }

  // The stages test one address; every request of the check goes there too.
  ProbeListener listener;
  const auto target = resolveTarget(address.host, listener);
  if (!target) return kExitFailed;
  const auto working = loadWorkingCatalogue();
  if (!working) return kExitFailed;
  ProviderCatalogue& catalogue = ProviderCatalogue::instance();
  reports::ErrorCatalogue::instance().open(dataFile("errors.xml"));
  if (bandwidth) catalogue.setBandwidth(static_cast<std::int32_t>(*bandwidth));
  Provider host;
  host.name = address.host;
  host.address = 0;
  inet_pton(AF_INET, target->c_str(), &host.address);
  host.formats = host.checks = CHK_SELF;
  host.guid = nextGuid();

  options.prepare = [&](TestCoordinator& coordinator) {
    if (parsed.has(kOverlapFlag)) coordinator.overrideOverlappedProbes(true);
    coordinator.checkStream(request, stream::checkStream);
  };
  const int status = runTestSession(catalogue, &host, options, [&](TestRun& run, bool cancelled) {
    TestJob* job = run.find(host.guid);
    if (job == nullptr) return kExitFailed;
    auto document = xml::Document::create();
    xml::Node root = document ? reports::buildResultsDocument(*job, *document) : xml::Node();
    int exitCode = root.attribute("success").value_or("") == "ok" ? kExitFinished : kExitNotPlayable;
    if (job->streamStatus == RES_OK && job->stream.outcome == stream::StreamOutcome::BadInput) exitCode = kExitUsage;
    if (options.json) {
      std::cout << resultsJson(root, host.guid) << std::endl;
      for (std::size_t i = 0; i < job->stream.variants.size(); ++i)
        std::cout << variantJson(job->stream.variants[i], i) << std::endl;
    } else {
      const auto word = [&](const char* name) { return root.attribute(name).value_or(""); };
      std::cout << "\n"
                << host.name << " (" << *target << "): latency " << word("pingtestres") << ", route "
                << word("tracerttestres") << ", bandwidth " << word("patchartestres");
      if (job->bandwidthStatus == RES_OK) std::cout << " (" << job->measuredBandwidth << " kbit/s)";
      std::cout << ", stream " << word("streamtestres") << "\n";
      if (job->streamStatus == RES_OK) printStream(job->stream);
      else if (cancelled) std::cout << "The stream was not checked.\n";
    }
    if (job->streamStatus == RES_OK && exitCode == kExitUsage)
      std::cerr << "quorvane-cli: " << terminalText(job->stream.error) << "\n";
    if (auto it = parsed.values.find("--report"); it != parsed.values.end()) {
      const std::string text = reports::collectReportText(run, catalogue, true, host.guid);
      if (!reports::writeReportFile(it->second, text)) {
        AppMessageBox(0, reports::kFailedToSave, MB_ICONSTOP);
        return kExitFailed;
      }
    }
    return exitCode;
  });
  return status == kSessionNotStarted ? kExitFailed : status;
}

}  // namespace qv::cli
