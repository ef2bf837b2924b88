#include "report_view_dialog.h"

#include "dialog_resources.h"
#include "host_flags.h"
#include "message_box_style.h"
#include "message_dialog.h"
#include "reports/report_collection.h"

namespace qv::ui {

ReportViewDialog::ReportViewDialog(std::string html, GtkWindow* owner)
    : PopupDialog(kReportViewTemplate, kBlankPage, owner) {
  allowPrint_ = true;
  // Report files come from other people: a report is shown as a document, never run.
  documentOnly_ = true;
  setHtml(std::move(html));
}

void ReportViewDialog::initDialog() {
  PopupDialog::initDialog();
  setProgramIcons();
  gtk_window_resize(window(), 655, 592);
  gtk_window_set_position(window(), GTK_WIN_POS_CENTER);
}

std::uint32_t ReportViewDialog::hostFlags(std::uint32_t defaults) const {
  // A report scrolls, and its text may be selected and copied (an address, say).
  return PopupDialog::hostFlags(defaults) & ~kHostNoScrollBars & ~kHostDialog;
}

std::optional<std::string> readReportFile(const std::string& path) {
  auto read = reports::readReportFile(path);
  if (!read) return std::nullopt;
  std::string text = std::move(*read);
  // The engine takes UTF-8 only; anything else in a file is shown as replacement characters.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    text = valid;
    g_free(valid);
  }
  return text;
}

void showReportFile(const std::string& path) {
  auto text = readReportFile(path);
  if (!text) {
    showMessageDialog(nullptr, "Failed to load saved report.", MB_ICONSTOP);
    return;
  }
  ReportViewDialog dialog(std::move(*text), nullptr);
  dialog.runModal();
}

}  // namespace qv::ui
