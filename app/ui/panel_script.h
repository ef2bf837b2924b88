// The scripts with which the main window fills its providers panel: pure text, built from the
// table fragment and the catalogue's providers.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>

#include "catalogue/provider.h"

namespace qv::ui {

inline constexpr int kVisibleRows = 7;

// Installs the table fragment: "EnableControls(); AddProvsTable("...");" with the fragment's
// text as it is (it writes its double quotes as backslash-quote already) and every carriage
// return and line feed turned into a blank.
std::string panelScriptFor(std::string_view fragment);

// SetProvider(row, guid, "name", formats, checks, editable); row -1 asks for a free row.
std::string providerRowScript(const catalogue::Provider& provider, int row);

// The host that the single-host part shows: the dotted address when there is one, else the host.
std::string singleHostText(const catalogue::Provider& singleHost);

// The rows, the single host, the bandwidth and the active part, as one script. The caller
// holds the catalogue's lock while the providers are read.
std::string panelFillScript(const std::list<std::unique_ptr<catalogue::Provider>>& providers,
                            const catalogue::Provider& singleHost, std::int32_t bandwidth, int activePart);

}  // namespace qv::ui
