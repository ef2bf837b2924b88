#include "dialog_resources.h"

namespace qv::ui {

std::optional<DialogTemplate> dialogTemplate(int id) {
  switch (id) {
    case kMainTemplate: return DialogTemplate{762, 563, "Quorvane 1.0"};
    case kReportViewTemplate: return DialogTemplate{655, 592, "Quorvane - Report View"};
    case kErrorTemplate: return DialogTemplate{415, 430, "Quorvane: Error"};
    default: return std::nullopt;
  }
}

std::string pageName(int id) {
  switch (id) {
    case kMainPage: return "main.html";
    case kBlankPage: return "blank.html";
    case kProgressPage: return "progress.html";
    case kResultsPage: return "results.html";
    case kErrorPage: return "error.html";
    default: return {};
  }
}

}  // namespace qv::ui
