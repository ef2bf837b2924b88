#include <unistd.h>

#include <iostream>

#include "catalogue/catalogue_file.h"
#include "catalogue/catalogue_takeover.h"
#include "catalogue/catalogue_updater.h"
#include "catalogue/update_messages.h"
#include "catalogue_commands.h"
#include "command_line.h"
#include "commands.h"
#include "common/data_folder.h"
#include "common/settings_store.h"
#include "qv/platform/message_queue.h"
#include "qv/platform/window.h"
#include "results_json.h"

namespace qv::cli {
namespace {

using namespace qv::catalogue;

constexpr const char* kUsage =
    "Usage: quorvane-cli update [--json]\n"
    "Asks the update server whether it has a newer catalogue of providers and, if so, replaces the\n"
    "predefined providers with the ones it offers; your own providers stay. The server and the\n"
    "account are the settings updateServer (host or host:port) and updateAccount in\n"
    "$XDG_CONFIG_HOME/quorvane/settings.ini, group [Quorvane]; the password comes from the netrc\n"
    "file named by updateNetrc (default ~/.netrc), which only its owner may read.\n"
    "Prints the result: 0 a new catalogue was taken over, 1 nothing new, -1 failed.\n"
    "\n"
    "  --json   print the result as one JSON object\n"
    "  --help   show this help\n";

}  // namespace

int runUpdate(const std::vector<std::string>& args) {
  const ParsedArguments parsed = parseArguments(args, {{"--json", "--help"}, {}});
  if (auto status = helpOrUsageError(parsed, "update", kUsage)) return *status;
  if (!parsed.positional.empty()) return usageError("update", "update takes no arguments");
  const bool json = parsed.has("--json");
  const bool showProgress = !json && isatty(STDERR_FILENO);

  // Locked for the whole exchange: an update that could not be taken over would not be offered
  // again.
  const auto working = loadWorkingCatalogue(true);
  if (!working) return kExitFailed;
  ProviderCatalogue& catalogue = ProviderCatalogue::instance();

  // The window that the update reports to, as the main window would be.
  int replaced = 0;
  bool done = false;
  const WindowHandle window = createWindow([&](WindowHandle, std::uint32_t id, WParam first, LParam second) -> LResult {
    if (id == WM_UPDATESTATUS && showProgress) std::cerr << "\rupdate: " << first << "%" << std::flush;
    if (id == WM_UPDATEDATA)
      replaced = takeOverCatalogue(catalogue, reinterpret_cast<const std::uint8_t*>(second), first);
    if (id == WM_UPDATEDONE) done = true;
    return 0;
  });
  const CreatedThread update = startCatalogueUpdate(window);
  if (update.handle == 0) {
    std::cerr << "quorvane-cli: the update could not be started\n";
    return kExitFailed;
  }
  Message message;
  while (!done && getMessage(message)) dispatchMessage(message);
  waitForThread(update.handle);
  const int result = threadExitCode(update.handle).value_or(kUpdateFailed);
  closeThreadHandle(update.handle);
  destroyWindow(window);
  if (showProgress) std::cerr << "\n";

  std::string error;
  if (replaced > 0 && !saveCatalogue(catalogue, working->path, &error)) {
    std::cerr << "quorvane-cli: cannot save " << working->path.string() << ": " << error << "\n";
    return kExitFailed;
  }
  const auto counter = static_cast<std::uint32_t>(SettingsStore::readSetting("LastUpdate", 0));
  const std::string refusal = result == kUpdateFailed ? lastUpdateRefusal() : std::string();
  if (json) {
    std::cout << "{\"result\":" << result << ",\"counter\":" << counter << ",\"replaced\":" << replaced;
    if (!refusal.empty()) std::cout << ",\"error\":" << jsonString(refusal);
    std::cout << "}\n";
  } else if (result == kUpdateDownloaded && replaced == 0) {
    std::cout << "update: catalogue " << counter
              << " downloaded, but it holds no usable predefined providers; the catalogue stays as it was\n";
  } else if (result == kUpdateDownloaded) {
    std::cout << "update: catalogue " << counter << " downloaded; " << replaced
              << (replaced == 1 ? " predefined provider" : " predefined providers") << " now in the catalogue\n";
  } else if (result == kUpdateNothingNew) {
    std::cout << "update: nothing new (last update " << counter << ")\n";
  } else if (!refusal.empty()) {
    std::cout << "update: refused: " << refusal << "; the catalogue stays as it was (last update " << counter << ")\n";
  } else {
    std::cout << "update: failed; the catalogue stays as it was (last update " << counter << ")\n";
  }
  return result == kUpdateFailed ? kExitFailed : kExitFinished;
}

}  // namespace qv::cli
