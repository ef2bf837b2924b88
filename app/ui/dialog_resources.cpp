#include "dialog_resources.h"

namespace qv::ui {

std::optional<DialogTemplate> dialogTemplate(int id) {
  switch (id) {
    case kMainTemplate: return DialogTemplate{762, 563, "Quorvane 1.0"};
    case kEditProviderTemplate: return DialogTemplate{365, 140, "Edit Provider"};
    case kAddProviderTemplate: return DialogTemplate{365, 140, "Quorvane: Add new provider"};
    case kReportViewTemplate: return DialogTemplate{655, 592, "Quorvane - Report View"};
    case kErrorTemplate: return DialogTemplate{415, 430, "Quorvane: Error"};
    default: return std::nullopt;
  }
}

std::string pageName(int id) {
  switch (id) {
    case kAddProviderPage: return "add_provider.html";
    case kMainPage: return "main.html";
    case kProgressPage: return "progress.html";
    case kResultsPage: return "results.html";
    case kEditProviderPage: return "edit_provider.html";
    case kProvidersTableFragment: return "providers_table.html";
    case kBlankPage: return "blank.html";
    case kErrorPage: return "error.html";
    default: return {};
  }
}

}  // namespace qv::ui
