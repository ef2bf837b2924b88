#include <unistd.h>

#include <iostream>
#include <map>

#include "catalogue/catalogue_file.h"
#include "catalogue/provider_input.h"
#include "catalogue_commands.h"
#include "command_line.h"
#include "commands.h"
#include "common/app_message_box.h"
#include "common/data_folder.h"
#include "engine/provider_worker.h"
#include "engine/results_rows.h"
#include "engine/run_coordinator.h"
#include "engine/test_messages.h"
#include "error_prompt.h"
#include "family_option.h"
#include "interrupt_watch.h"
#include "overlap_option.h"
#include "qv/platform/message_queue.h"
#include "qv/platform/window.h"
#include "reports/error_catalogue.h"
#include "reports/report_collection.h"
#include "reports/results_document.h"
#include "results_json.h"
#include "run_display.h"
#include "service_option.h"
#include "stream/service_answer.h"
#include "terminal_text.h"
#include "test_session.h"

namespace qv::cli {
namespace {

using namespace qv::catalogue;
using namespace qv::engine;

constexpr const char* kUsage =
    "Usage: quorvane-cli test HOST [--formats LIST] [OPTIONS]\n"
    "       quorvane-cli test --selected [OPTIONS]\n"
    "Tests whether this connection can receive streams from HOST (a DNS name, a dotted IPv4\n"
    "address or an IPv6 address), or from the providers of the catalogue that are selected for testing: resolves the\n"
    "name, pings the host, traces the route, estimates the bandwidth of the path and probes the\n"
    "ports of the streaming formats. Every further address of a host is tested as well.\n"
    "\n"
    "  --formats LIST       formats to check for HOST, from flash, qt, rm, wm (default: all four)\n"
    "  --bandwidth KBPS     the bandwidth the streams need, 1 to 2000000 (default: the catalogue's)\n"
    "  --on-error WHAT      when a test fails: ask (the default on a terminal), continue (the\n"
    "                       default otherwise), skip this provider, or restart the test once\n"
    "  --report FILE        write the reports of all tested providers to FILE (HTML)\n"
    "  --overlap            trace and probe ports with several requests in flight at once: the\n"
    "                       same results, sooner, where ports or hops stay silent; and end the\n"
    "                       bandwidth series once its estimate is stable (the setting\n"
    "                       overlapProbes=1 in settings.ini does the same)\n"
    "  --service            after the port probe, send each open port's service its smallest\n"
    "                       hello (RTMP on 1935, RTSP on 554 and 7070, HTTP on 80); a format\n"
    "                       then counts only ports whose service answered (the setting\n"
    "                       serviceChecks=1 in settings.ini does the same)\n"
    "  -4, -6               resolve names to IPv4 or IPv6 addresses only (default: both, or the\n"
    "                       setting addressFamily=any|4|6 in settings.ini)\n"
    "  --json               print each provider's results as one JSON object per line\n"
    "  --help               show this help\n"
    "Exit status: 0 every tested provider can stream, 3 some cannot or were not tested to the end,\n"
    "1 the tests could not run, 2 the command line was wrong. Ctrl+C cancels all tests.\n";

constexpr int kExitNotAllOk = 3;

std::optional<std::uint32_t> formatBits(const std::string& list) {
  std::uint32_t bits = 0;
  std::size_t start = 0;
  while (start <= list.size()) {
    const auto comma = list.find(',', start);
    const std::string word = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (word == "flash") bits |= CHK_DTYPE_FLASH;
    else if (word == "qt") bits |= CHK_DTYPE_QT;
    else if (word == "rm") bits |= CHK_DTYPE_RM;
    else if (word == "wm") bits |= CHK_DTYPE_WM;
    else return std::nullopt;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return bits;
}

}  // namespace

int runTest(const std::vector<std::string>& args) {
  const ParsedArguments parsed = parseArguments(
      args, {{"--json", "--help", "--selected", kOverlapFlag, kServiceFlag, kIpv4Flag, kIpv6Flag},
             {"--formats", "--bandwidth", "--on-error", "--report"}});
  if (auto status = helpOrUsageError(parsed, "test", kUsage)) return *status;
  const auto families = familiesChosen(parsed);
  if (!families) return usageError("test", kFamiliesExclusive);
  const bool selected = parsed.has("--selected");
  if (selected && !parsed.positional.empty()) return usageError("test", "--selected takes no HOST");
  if (!selected && parsed.positional.size() != 1)
    return usageError("test", "test takes exactly one HOST, or --selected");
  std::uint32_t formats = kAllFormats;
  if (auto it = parsed.values.find("--formats"); it != parsed.values.end()) {
    if (selected) return usageError("test", "--formats goes with a HOST; the catalogue has its own choices");
    const auto bits = formatBits(it->second);
    if (!bits) return usageError("test", "--formats takes a list of flash, qt, rm and wm, such as flash,wm");
    formats = *bits;
  }
  std::optional<long> bandwidth;
  if (auto it = parsed.values.find("--bandwidth"); it != parsed.values.end()) {
    bandwidth = parseNumber(it->second, 1, 2000000);
    if (!bandwidth) return usageError("test", "Bandwidth must be an integer value in range from 1 to 2000000");
  }
  OnError onError = isatty(STDIN_FILENO) ? OnError::Ask : OnError::Continue;
  if (auto it = parsed.values.find("--on-error"); it != parsed.values.end()) {
    const std::map<std::string, OnError> words = {
        {"ask", OnError::Ask}, {"continue", OnError::Continue}, {"skip", OnError::Skip}, {"restart", OnError::Restart}};
    if (!words.count(it->second)) return usageError("test", "--on-error takes ask, continue, skip or restart");
    onError = words.at(it->second);
  }
  const bool json = parsed.has("--json");

  Provider singleHost;
  if (!selected) {
    const ProviderInput input = checkProviderInput(parsed.positional[0], parsed.positional[0]);
    if (!input.error.empty()) return usageError("test", input.error);
    // A typed IPv6 literal names its rows in the compressed form, as every address is shown.
    singleHost.name = input.host.find(':') != std::string::npos ? input.host : input.name;
    singleHost.host = input.host;
    singleHost.address = input.address;
    singleHost.formats = singleHost.checks = CHK_SELF | formats;
    singleHost.guid = nextGuid();
  }

  const auto working = loadWorkingCatalogue();
  if (!working) return kExitFailed;
  // Only a bandwidth changes the file, at the end; refused now rather than after the run.
  if (bandwidth && !lockWorkingCatalogue(working->path)) return kExitFailed;
  ProviderCatalogue& catalogue = ProviderCatalogue::instance();
  reports::ErrorCatalogue::instance().open(dataFile("errors.xml"));
  if (bandwidth) catalogue.setBandwidth(static_cast<std::int32_t>(*bandwidth));
  if (selected) {
    bool any = false;
    for (const auto& p : catalogue.providers()) any = any || (p->checks & CHK_SELF);
    if (!any) {
      AppMessageBox(0, "Cannot start tests. No providers selected.", MB_ICONSTOP);
      return kExitFailed;
    }
  }

  SessionOptions options;
  options.json = json;
  options.onError = onError;
  options.prepare = [&](TestCoordinator& coordinator) {
    if (parsed.has(kOverlapFlag)) coordinator.overrideOverlappedProbes(true);
    if (parsed.has(kServiceFlag)) coordinator.overrideServiceChecks(true);
    coordinator.overrideAddressFamilies(*families);
  };
  int status = runTestSession(catalogue, selected ? nullptr : &singleHost, options, [&](TestRun& run, bool) {
    // Results, as the results page lists them.
    int exitCode = kExitFinished;
    const auto rows = resultsRows(run, catalogue, !selected, singleHost.guid);
    if (!json && !rows.empty()) {
      std::cout << "\nProvider                      Latency Test     Bandwidth Test   Port & Protocol Test\n";
    }
    for (const ResultsRow& row : rows) {
      TestJob* job = run.find(row.guid);
      auto document = xml::Document::create();
      xml::Node root = document ? reports::buildResultsDocument(*job, *document) : xml::Node();
      if (root.attribute("success").value_or("") != "ok") exitCode = kExitNotAllOk;
      if (json) {
        std::cout << resultsJson(root, row.guid) << std::endl;
        continue;
      }
      std::string bandwidthCell(resultWord(row.bandwidth));
      if (row.bandwidth == RES_OK) {
        bandwidthCell = engine::bandwidthFigure(row.measuredBandwidth, row.bandwidthAtLeast);
        if (row.measuredBandwidth == 0 || row.measuredBandwidth < row.requiredBandwidth)
          bandwidthCell += " (below " + std::to_string(row.requiredBandwidth) + ")";
      }
      const auto pad = [](std::string s, std::size_t width) {
        const std::size_t columns = textColumns(s);
        return columns < width ? s + std::string(width - columns, ' ') : s + " ";
      };
      std::cout << pad(cutText(terminalText(row.name), 28), 30) << pad(std::string(resultWord(row.latency)), 17)
                << pad(bandwidthCell, 17) << resultWord(row.ports) << "\n";
      if (job->servicesChecked)
        for (const auto& item : job->ports)
          std::cout << "  port " << item.second.port << ": "
                    << stream::answerText(item.second.service, stream::serviceForPort(item.second.port),
                                          item.second.other)
                    << "\n";
    }
    if (rows.empty()) exitCode = kExitNotAllOk;
    if (auto it = parsed.values.find("--report"); it != parsed.values.end()) {
      const std::string text = reports::collectReportText(run, catalogue, !selected, singleHost.guid);
      if (!reports::writeReportFile(it->second, text)) {
        AppMessageBox(0, reports::kFailedToSave, MB_ICONSTOP);
        exitCode = kExitFailed;
      }
    }
    return exitCode;
  });
  if (status == kSessionNotStarted) return kExitFailed;
  if (bandwidth && !storeBandwidth(working->path, static_cast<std::int32_t>(*bandwidth))) status = kExitFailed;
  return status;
}

}  // namespace qv::cli
