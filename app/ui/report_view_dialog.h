// The report window: reports shown as HTML text in a blank page that scrolls and may be printed.
#pragma once

#include <optional>
#include <string>

#include "popup_dialog.h"

namespace qv::ui {

class ReportViewDialog : public PopupDialog {
 public:
  ReportViewDialog(std::string html, GtkWindow* owner);

 protected:
  void initDialog() override;
  std::uint32_t hostFlags(std::uint32_t defaults) const override;
};

// Reads a saved report whole: its text up to the first zero byte. Empty when the file cannot be
// read or holds no bytes.
std::optional<std::string> readReportFile(const std::string& path);

// Shows a report file named on the command line, or says that it could not be loaded.
void showReportFile(const std::string& path);

}  // namespace qv::ui
