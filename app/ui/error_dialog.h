// The dialog that puts a failed test stage to the user: the error's texts from the error
// catalogue, its suggested solutions with a page of detail each, and three answers: restart
// the stage, skip this provider, or continue.
#pragma once

#include <cstdint>
#include <string>

#include "popup_dialog.h"
#include "reports/error_catalogue.h"

namespace qv::ui {

inline constexpr int kErrorRestart = 125;
inline constexpr int kErrorSkipProvider = 126;
inline constexpr int kErrorContinue = 127;

class ErrorDialog : public PopupDialog {
 public:
  // subject: what the error is about (the provider, its address), shown above its texts; may be
  // empty.
  ErrorDialog(std::int32_t code, GtkWindow* owner, std::string subject = {});

  std::int32_t code() const { return code_; }
  const reports::ErrorEntry& entry() const { return entry_; }

 protected:
  void initDialog() override;
  bool callExternal(const std::string& name, const std::vector<ScriptValue>& arguments) override;
  void onEnterKey() override { endDialog(kErrorContinue); }
  void onEscapeKey() override { endDialog(kErrorContinue); }
  void onClose() override { endDialog(kErrorContinue); }

 private:
  void ShowSolutions();
  void ShowDetails(const std::vector<ScriptValue>& arguments);
  void EndDialog(const std::vector<ScriptValue>& arguments);

  std::int32_t code_;
  reports::ErrorEntry entry_;
  std::string subject_;
};

// Asks the user about an error of a test, over `owner`: 125, 126 or 127.
int askAboutError(std::int32_t code, GtkWindow* owner, const std::string& subject = {});

}  // namespace qv::ui
