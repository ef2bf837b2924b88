// The dialog that changes or deletes one of the user's own providers.
#pragma once

#include "catalogue/provider.h"
#include "provider_dialog.h"

namespace qv::ui {

inline constexpr int kDeleteProviderResult = 4;
inline constexpr int kUpdateProviderResult = 5;

class EditProviderDialog : public ProviderDialog {
 public:
  // The provider stays the catalogue's; the dialog only reads it.
  EditProviderDialog(const catalogue::Provider& provider, GtkWindow* owner);

 protected:
  void initDialog() override;
  void OnPageCommand(const std::string& name, const std::vector<std::string>& arguments) override;
  void onEnterKey() override { runScript("OnUpdateClicked();"); }
  void onButtonClick(const std::string& id) override;

 private:
  const catalogue::Provider& provider_;
};

}  // namespace qv::ui
