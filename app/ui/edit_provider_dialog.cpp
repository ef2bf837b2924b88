#include "edit_provider_dialog.h"

#include "common/ipv4_text.h"
#include "dialog_resources.h"
#include "script_bridge.h"

namespace qv::ui {

EditProviderDialog::EditProviderDialog(const catalogue::Provider& provider, GtkWindow* owner)
    : ProviderDialog(kEditProviderTemplate, kEditProviderPage, owner), provider_(provider) {}

void EditProviderDialog::initDialog() {
  ProviderDialog::initDialog();
  setTitle("Edit Provider: " + provider_.name);
}

void EditProviderDialog::OnPageCommand(const std::string& name, const std::vector<std::string>& arguments) {
  if (name == "Load") {
    runScript(ScriptCall("SetInfo")
                  .text(provider_.name)
                  .text(provider_.host)
                  .text(provider_.address != 0 ? dottedAddress(provider_.address) : std::string())
                  .number(0)
                  .number(provider_.formats)
                  .number(provider_.checks)
                  .str());
  } else if (name == "UpdateProvider" && takeForm(arguments)) {
    endDialog(kUpdateProviderResult);
  }
}

// Deleting asks for no confirmation: the dialog itself was the question.
void EditProviderDialog::onButtonClick(const std::string& id) {
  if (id == "btn_delete") endDialog(kDeleteProviderResult);
  else ProviderDialog::onButtonClick(id);
}

}  // namespace qv::ui
