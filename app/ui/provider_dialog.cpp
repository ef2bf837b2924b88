#include "provider_dialog.h"

#include <arpa/inet.h>

#include "catalogue/provider_input.h"
#include "message_box_style.h"
#include "message_dialog.h"

namespace qv::ui {

ProviderDialog::ProviderDialog(int dialogTemplate, int page, GtkWindow* owner)
    : PopupDialog(dialogTemplate, page, owner) {
  allowNavigation_ = true;  // for the first page
}

void ProviderDialog::initDialog() {
  PopupDialog::initDialog();
  setProgramIcons();
  gtk_window_resize(window(), kProviderDialogWidth, kProviderDialogHeight);
  gtk_window_set_position(window(), GTK_WIN_POS_CENTER);
}

void ProviderDialog::showWhenReady() {
  allowNavigation_ = false;
  PopupDialog::showWhenReady();
}

bool ProviderDialog::callExternal(const std::string& name, const std::vector<ScriptValue>& arguments) {
  if (name == "OnButtonClick") {
    if (arguments.size() == 1 && arguments[0].kind == ScriptValue::Kind::Text) onButtonClick(arguments[0].text);
    return true;
  }
  return PopupDialog::callExternal(name, arguments);
}

void ProviderDialog::onButtonClick(const std::string& id) {
  if (id == "btn_cancel") endDialog(kDialogCancel);
}

bool ProviderDialog::takeForm(const std::vector<std::string>& arguments) {
  // A name holding a comma arrives as more pieces: not a form, and the dialog stays open.
  if (arguments.size() != 6) return false;
  const std::string& name = arguments[0];
  const std::string& host = arguments[1];
  const std::string& dotted = arguments[2];
  // The page has checked the form; the same check here keeps out what a page cannot be
  // trusted to catch (control characters, text that is not UTF-8).
  const auto input = catalogue::checkProviderInput(name, dotted.empty() ? host : dotted);
  if (!input.error.empty()) {
    showMessageDialog(window(), input.error, MB_ICONSTOP);
    return false;
  }
  result_.name = input.name;
  result_.host = input.host;
  result_.address = input.address;
  return true;
}

}  // namespace qv::ui
