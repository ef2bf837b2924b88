#include "run_page_calls.h"

#include "engine/provider_worker.h"
#include "engine/test_messages.h"
#include "script_bridge.h"

namespace qv::ui {
namespace {

std::int64_t low16(WParam w) { return static_cast<std::int64_t>(static_cast<std::uint32_t>(w) & 0xFFFF); }
std::int64_t high16(WParam w) { return static_cast<std::int64_t>((static_cast<std::uint32_t>(w) >> 16) & 0xFFFF); }
std::int64_t asInt(WParam w) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(w)); }
std::int64_t asInt(LParam l) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(l)); }

std::string stageCall(const char* function, WParam first, LParam second) {
  return ScriptCall(function).number(asInt(first)).number(asInt(second)).str();
}

}  // namespace

std::optional<std::string> progressPageCall(std::uint32_t id, WParam first, LParam second) {
  using namespace engine;
  switch (id) {
    case WM_TEST_PROGRESS:
      return ScriptCall("SetProgress").number(low16(first)).number(high16(first)).number(asInt(second)).str();
    case WM_TEST_STAGE_FAILED: return stageCall("SetFailed", first, second);
    case WM_TEST_STAGE_OK: return stageCall("SetSucceeded", first, second);
    case WM_TEST_STAGE_CANCELLED: return stageCall("SetCancelled", first, second);
    case WM_TEST_STATUS: {
      const auto* text = reinterpret_cast<const char*>(second);
      return ScriptCall("SetTestingTitle").text(text ? text : "").str();
    }
    case WM_TEST_PROVIDER_DONE: return ScriptCall("EnableCancel").number(asInt(first)).boolean(second != 0).str();
    case WM_TEST_ENABLE_PARAMS: return enableTestParamsCall(first != 0);
    case WM_TEST_ENABLE_RESULTS: return enableViewResultsCall(first != 0);
    case WM_TEST_ENABLE_CANCELALL: return ScriptCall("EnableCancelAll").boolean(first != 0).str();
    default: return std::nullopt;
  }
}

std::string insertProgressCall(const std::string& name, std::int32_t guid, bool lastRow, const std::string& address) {
  ScriptCall call("InsertProgress");
  call.text(name).number(guid).number(lastRow ? 1 : 0);
  if (!address.empty()) call.text(address);
  return call.str();
}

std::string enableCancelCall(std::int32_t guid, bool enabled) {
  return ScriptCall("EnableCancel").number(guid).boolean(enabled).str();
}

std::string enableTestParamsCall(bool enabled) { return ScriptCall("EnableTestParams").boolean(enabled).str(); }

std::string enableViewResultsCall(bool enabled) { return ScriptCall("EnableViewResults").boolean(enabled).str(); }

std::string addResultsRowCall(const engine::ResultsRow& row, const std::string& address) {
  ScriptCall call("AddResultsRow");
  call.text(row.name)
      .number(row.guid)
      .number(row.latency)
      .number(row.bandwidth)
      .number(row.measuredBandwidth)
      .number(row.requiredBandwidth)
      .number(row.ports);
  // After the arguments older pages take: the address where there is one, and the bound's flag.
  if (!address.empty() || row.bandwidthAtLeast) call.text(address);
  if (row.bandwidthAtLeast) call.boolean(true);
  return call.str();
}

std::string addSolutionsCall(std::int32_t code, const reports::ErrorEntry& entry,
                             const reports::ErrorCatalogue& catalogue) {
  ScriptCall call("AddSolutions");
  call.number(code).text(entry.shortText).text(entry.description);
  if (entry.solutions.empty()) {
    call.text(catalogue.helpWithoutSolutions());
  } else {
    call.text(catalogue.helpWithSolutions()).text(catalogue.solutionsPrompt());
    for (const auto& solution : entry.solutions) call.text(solution.first);
  }
  return call.str();
}

std::optional<std::string> solutionDetailsCall(const reports::ErrorEntry& entry, std::int32_t n) {
  if (n < 1 || static_cast<std::size_t>(n) > entry.solutions.size()) return std::nullopt;
  return ScriptCall("SetSolutionDetails").text(entry.solutions[static_cast<std::size_t>(n - 1)].second).str();
}

std::string errorSubject(std::int32_t code, const std::string& provider, const std::string& address,
                         std::int32_t measured, std::int32_t required) {
  std::string text = "Provider: " + provider;
  if (!address.empty() && address != provider) text += " (" + address + ")";
  if (code == engine::kErrorBandwidthTooLow)
    text += "\nMeasured bandwidth: " + std::to_string(measured) + " kbit/s; required: " + std::to_string(required) +
            " kbit/s";
  return text;
}

std::string setErrorSubjectCall(const std::string& subject) {
  return ScriptCall("SetErrorSubject").text(subject).str();
}

}  // namespace qv::ui
