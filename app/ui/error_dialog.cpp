#include "error_dialog.h"

#include <utility>

#include "dialog_resources.h"
#include "run_page_calls.h"
#include "test_hooks.h"

namespace qv::ui {

ErrorDialog::ErrorDialog(std::int32_t code, GtkWindow* owner, std::string subject)
    : PopupDialog(kErrorTemplate, kErrorPage, owner),
      code_(code),
      entry_(reports::ErrorCatalogue::instance().entryFor(code)),
      subject_(std::move(subject)) {
  allowNavigation_ = true;  // for its page's one load
  if (entry_.solutions.empty()) setDesignSize(415, 430);
  else setDesignSize(465, 500);
}

void ErrorDialog::initDialog() {
  PopupDialog::initDialog();
  // Neither the code nor the fall-back is in the catalogue: nothing to show, the run goes on.
  if (!entry_.found) {
    endDialog(kErrorContinue);
    return;
  }
  setTitle("Quorvane: Error #" + std::to_string(code_));
  gtk_window_set_position(window(), GTK_WIN_POS_CENTER);
}

bool ErrorDialog::callExternal(const std::string& name, const std::vector<ScriptValue>& arguments) {
  if (name == "OnLoad" || name == "ShowSolutions") {
    allowNavigation_ = false;  // loaded: its links go nowhere
    ShowSolutions();
    return true;
  }
  if (name == "ShowDetails") {
    ShowDetails(arguments);
    return true;
  }
  if (name == "EndDialog") {
    EndDialog(arguments);
    return true;
  }
  return PopupDialog::callExternal(name, arguments);
}

void ErrorDialog::ShowSolutions() {
  runScript(addSolutionsCall(code_, entry_, reports::ErrorCatalogue::instance()));
  if (!subject_.empty()) runScript(setErrorSubjectCall(subject_));
}

void ErrorDialog::ShowDetails(const std::vector<ScriptValue>& arguments) {
  if (arguments.empty() || arguments[0].kind != ScriptValue::Kind::Int32) return;
  if (auto call = solutionDetailsCall(entry_, arguments[0].number)) runScript(*call);
}

void ErrorDialog::EndDialog(const std::vector<ScriptValue>& arguments) {
  if (arguments.empty() || arguments[0].kind != ScriptValue::Kind::Int32) return;
  endDialog(arguments[0].number);
}

int askAboutError(std::int32_t code, GtkWindow* owner, const std::string& subject) {
  testJournal("error dialog " + std::to_string(code));
  ErrorDialog dialog(code, owner, subject);
  const int answer = dialog.runModal();
  testJournal("error answer " + std::to_string(code) + " " + std::to_string(answer));
  // A dialog that could not be made at all answers as the keys do.
  return answer < 0 ? kErrorContinue : answer;
}

}  // namespace qv::ui
