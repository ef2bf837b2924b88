#include <arpa/inet.h>

#include <iostream>
#include <sstream>

#include "catalogue/catalogue_file.h"
#include "catalogue/provider_input.h"
#include "catalogue_commands.h"
#include "command_line.h"
#include "commands.h"
#include "common/data_folder.h"
#include "common/ipv4_text.h"
#include "results_json.h"
#include "terminal_text.h"

namespace qv::cli {
namespace {

using namespace qv::catalogue;

constexpr const char* kUsage =
    "Usage: quorvane-cli providers [--json]\n"
    "       quorvane-cli providers add NAME HOST\n"
    "       quorvane-cli providers remove INDEX\n"
    "       quorvane-cli providers select INDEX on|off\n"
    "       quorvane-cli providers bandwidth KBPS\n"
    "Lists the catalogue of streaming providers, or changes it: adds one of your own (HOST is a\n"
    "DNS name or a dotted IPv4 address), removes one of your own, selects one for testing or not,\n"
    "or sets the stream bandwidth that the tests require (1 to 2000000 kbit/s). INDEX counts from\n"
    "1 as the list shows. The catalogue is the file data.xml in the data folder\n"
    "($QUORVANE_HOME, else $XDG_DATA_HOME/quorvane). A change waits for another command's change\n"
    "and is refused while the Quorvane program has the catalogue open; a data.xml that cannot be\n"
    "read is named, with the reason, and left as it is (exit status 1).\n"
    "\n"
    "  --json   print the catalogue as one JSON object\n"
    "  --help   show this help\n";

struct Format {
  std::uint32_t bit;
  const char* name;
};
constexpr Format kFormats[] = {
    {CHK_DTYPE_FLASH, "flash"}, {CHK_DTYPE_QT, "qt"}, {CHK_DTYPE_RM, "real"}, {CHK_DTYPE_WM, "winmedia"}};

// The dotted address, or nothing for none.
std::string addressText(std::uint32_t networkOrder) {
  return networkOrder == 0 ? std::string() : dottedAddress(networkOrder);
}

// "flash* qt real* winmedia": offered formats, a star on those chosen for testing.
std::string formatList(const Provider& p) {
  std::string out;
  for (const Format& f : kFormats) {
    if (!(p.formats & f.bit)) continue;
    if (!out.empty()) out += ' ';
    out += f.name;
    if (p.checks & f.bit) out += '*';
  }
  return out.empty() ? "-" : out;
}

void printCatalogue(const ProviderCatalogue& catalogue, bool json) {
  if (json) {
    std::cout << "{\"bandwidth\":" << catalogue.bandwidth() << ",\"providers\":[";
    bool first = true;
    for (const auto& p : catalogue.providers()) {
      std::cout << (first ? "" : ",") << "{\"guid\":" << p->guid << ",\"name\":" << jsonString(p->name)
                << ",\"host\":" << jsonString(p->host) << ",\"address\":" << jsonString(addressText(p->address))
                << ",\"formats\":" << p->formats << ",\"checks\":" << p->checks
                << ",\"editable\":" << (p->editable ? "true" : "false") << "}";
      first = false;
    }
    std::cout << "]}\n";
    return;
  }
  std::cout << "bandwidth: " << catalogue.bandwidth() << " kbit/s\n";
  if (catalogue.providers().empty()) {
    std::cout << "no providers\n";
    return;
  }
  int index = 1;
  for (const auto& p : catalogue.providers()) {
    const std::string host = p->host.empty() ? addressText(p->address) : p->host;
    std::cout << index++ << ". " << terminalText(p->name) << " (" << terminalText(host) << "): " << formatList(*p)
              << "; " << ((p->checks & CHK_SELF) ? "selected" : "not selected") << "; "
              << (p->editable ? "your own" : "predefined") << "\n";
  }
  std::cout << "(* marks the formats chosen for testing)\n";
}

Provider* providerAt(ProviderCatalogue& catalogue, const std::string& indexText) {
  const auto index = parseNumber(indexText, 1, static_cast<long>(catalogue.size()));
  if (!index) return nullptr;
  auto it = catalogue.providers().begin();
  std::advance(it, *index - 1);
  return it->get();
}

}  // namespace

int runProviders(const std::vector<std::string>& args) {
  const ParsedArguments parsed = parseArguments(args, {{"--json", "--help"}, {}});
  if (auto status = helpOrUsageError(parsed, "providers", kUsage)) return *status;
  const auto& words = parsed.positional;
  const std::string action = words.empty() ? "" : words[0];
  const std::size_t wanted = action.empty() ? 0 : action == "add" || action == "select" ? 3 : 2;
  if (!action.empty() && action != "add" && action != "remove" && action != "select" && action != "bandwidth")
    return usageError("providers", "unknown action '" + action + "'");
  if (words.size() != wanted)
    return usageError("providers", action.empty() ? "unexpected arguments" : action + ": wrong number of arguments");

  const auto working = loadWorkingCatalogue(!action.empty());
  if (!working) return kExitFailed;
  ProviderCatalogue& catalogue = ProviderCatalogue::instance();

  if (action == "add") {
    const ProviderInput input = checkProviderInput(words[1], words[2]);
    if (!input.error.empty()) {
      std::cerr << "quorvane-cli: " << input.error << "\n";
      return kExitUsage;
    }
    std::lock_guard lock(catalogue);
    Provider& p = catalogue.addBack();
    p.name = input.name;
    p.host = input.host;
    p.address = input.address;
    p.formats = kAllFormats;
    p.checks = kAllFormats | CHK_SELF;
    p.editable = true;
  } else if (action == "remove" || action == "select") {
    std::lock_guard lock(catalogue);
    Provider* p = providerAt(catalogue, words[1]);
    if (p == nullptr)
      return usageError("providers", "INDEX must be a number from 1 to " + std::to_string(catalogue.size()));
    if (action == "remove") {
      if (!p->editable) {
        std::cerr << "quorvane-cli: \"" << terminalText(p->name)
                  << "\" is a predefined provider; only your own can be removed\n";
        return kExitFailed;
      }
      catalogue.remove(p->guid);
    } else if (words[2] == "on" || words[2] == "off") {
      p->checks = words[2] == "on" ? (p->checks | CHK_SELF) : (p->checks & ~CHK_SELF);
    } else {
      return usageError("providers", "select takes on or off");
    }
  } else if (action == "bandwidth") {
    const auto kbps = parseNumber(words[1], 1, 2000000);
    if (!kbps) return usageError("providers", "Bandwidth must be an integer value in range from 1 to 2000000");
    catalogue.setBandwidth(static_cast<std::int32_t>(*kbps));
  }

  std::string error;
  if (!action.empty() && !saveCatalogue(catalogue, working->path, &error)) {
    std::cerr << "quorvane-cli: cannot save " << working->path.string() << ": " << error << "\n";
    return kExitFailed;
  }
  printCatalogue(catalogue, parsed.has("--json"));
  return kExitFinished;
}

}  // namespace qv::cli
