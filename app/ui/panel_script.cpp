#include "panel_script.h"

#include "common/ipv4_text.h"
#include "script_bridge.h"

namespace qv::ui {

std::string panelScriptFor(std::string_view fragment) {
  std::string text(fragment);
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return "EnableControls(); AddProvsTable(\"" + text + "\");";
}

std::string providerRowScript(const catalogue::Provider& provider, int row) {
  return ScriptCall("SetProvider")
      .number(row)
      .number(provider.guid)
      .text(provider.name)
      .number(provider.formats)
      .number(provider.checks)
      .boolean(provider.editable)
      .str();
}

std::string singleHostText(const catalogue::Provider& singleHost) {
  return singleHost.address != 0 ? dottedAddress(singleHost.address) : singleHost.host;
}

std::string panelFillScript(const std::list<std::unique_ptr<catalogue::Provider>>& providers,
                            const catalogue::Provider& singleHost, std::int32_t bandwidth, int activePart) {
  std::string script = "InsertRowsInProvsTable(" + std::to_string(kVisibleRows) + ");";
  script.reserve(providers.size() * 64 + 128);
  int row = 0;
  for (const auto& p : providers) script += providerRowScript(*p, row++);
  script += ScriptCall("SetProviderExclusive").text(singleHostText(singleHost)).number(singleHost.checks).str();
  script += ScriptCall("SetBandwidth").number(bandwidth).str();
  script += activePart == 1 ? "SetActiveUpPart();" : "SetActiveTb2();";
  return script;
}

}  // namespace qv::ui
