// What the add and the edit provider dialogs share: a small dialog on one page, whose page
// checks the form and hands it over as a command of six arguments; the program checks the
// texts again before it takes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "popup_dialog.h"

namespace qv::ui {

inline constexpr int kProviderDialogWidth = 365;
inline constexpr int kProviderDialogHeight = 140;

struct ProviderFields {
  std::string name;
  std::string host;           // empty when a dotted address was entered
  std::uint32_t address = 0;  // network byte order, 0 for a host name
};

class ProviderDialog : public PopupDialog {
 public:
  ProviderDialog(int dialogTemplate, int page, GtkWindow* owner);
  const ProviderFields& result() const { return result_; }

 protected:
  void initDialog() override;
  // The page has loaded: from here on it may not navigate away.
  void showWhenReady() override;
  // The form's six arguments (name, host, address, boxes, checks, bandwidth) into result();
  // false, after the message where there is one, when they are not a provider.
  bool takeForm(const std::vector<std::string>& arguments);
  // The page's buttons that end the dialog by themselves, by element id; cancel ends it with 2.
  bool callExternal(const std::string& name, const std::vector<ScriptValue>& arguments) override;
  virtual void onButtonClick(const std::string& id);

 private:
  ProviderFields result_;
};

}  // namespace qv::ui
