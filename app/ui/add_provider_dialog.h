// The dialog that adds one of the user's own providers.
#pragma once

#include "provider_dialog.h"

namespace qv::ui {

inline constexpr int kAddProviderResult = 1;

class AddProviderDialog : public ProviderDialog {
 public:
  explicit AddProviderDialog(GtkWindow* owner);

 protected:
  void initDialog() override;
  void OnPageCommand(const std::string& name, const std::vector<std::string>& arguments) override;
  void onEnterKey() override { runScript("OnAddClicked();"); }
};

}  // namespace qv::ui
