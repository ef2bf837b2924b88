#include "add_provider_dialog.h"

#include "dialog_resources.h"

namespace qv::ui {

AddProviderDialog::AddProviderDialog(GtkWindow* owner)
    : ProviderDialog(kAddProviderTemplate, kAddProviderPage, owner) {}

void AddProviderDialog::initDialog() {
  ProviderDialog::initDialog();
  setTitle("Quorvane: Add new provider");
}

void AddProviderDialog::OnPageCommand(const std::string& name, const std::vector<std::string>& arguments) {
  if (name == "AddProvider" && takeForm(arguments)) endDialog(kAddProviderResult);
}

}  // namespace qv::ui
