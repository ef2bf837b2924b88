#include "report_file_chooser.h"

#include <system_error>

#include "common/data_folder.h"
#include "message_box_style.h"
#include "message_dialog.h"
#include "report_file_name.h"
#include "test_hooks.h"

namespace qv::ui {
namespace {

constexpr MessageBoxStyleWord kQuestionYesNo = 0x24;  // yes and no, the question mark

// The folder of the last report saved or opened in this run of the program; empty before.
std::filesystem::path& lastFolder() {
  static std::filesystem::path folder;
  return folder;
}

// Where a file dialog starts: the folder of the last report saved or opened, else the data
// folder's "Saved Reports", else the home folder; never the empty "Recent" view.
std::filesystem::path startFolder() {
  std::error_code error;
  if (!lastFolder().empty() && std::filesystem::is_directory(lastFolder(), error)) return lastFolder();
  const std::filesystem::path saved = programFolder() / "Saved Reports";
  if (std::filesystem::is_directory(saved, error)) return saved;
  return g_get_home_dir();
}

// `again`: the file the save dialog offers (the one the user chose before and would not
// replace), or empty.
std::optional<std::filesystem::path> run(GtkWindow* parent, GtkFileChooserAction action,
                                         const std::filesystem::path& again = {}) {
  const bool save = action == GTK_FILE_CHOOSER_ACTION_SAVE;
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(save ? "Save Reports" : "Open Report", parent, action,
                                                              save ? "_Save" : "_Open", "_Cancel");
  GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, "Quorvane report files (*.qvr)");
  gtk_file_filter_add_pattern(filter, "*.qvr");
  gtk_file_chooser_add_filter(files, filter);  // takes the filter
  gtk_file_chooser_set_local_only(files, TRUE);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
  std::error_code error;
  if (!again.empty() && std::filesystem::is_directory(again.parent_path(), error)) {
    gtk_file_chooser_set_current_folder(files, again.parent_path().c_str());
    gtk_file_chooser_set_current_name(files, again.filename().c_str());
  } else {
    gtk_file_chooser_set_current_folder(files, startFolder().c_str());
  }
  testJournal(save ? "file dialog save" : "file dialog open");

  std::optional<std::filesystem::path> chosen;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
    if (char* name = gtk_file_chooser_get_filename(files)) {
      chosen = std::filesystem::path(name);
      g_free(name);
    }
  }
  g_object_unref(chooser);
  if (chosen) lastFolder() = chosen->parent_path();
  return chosen;
}

}  // namespace

std::optional<std::filesystem::path> chooseReportToSave(GtkWindow* parent) {
  std::filesystem::path again;
  for (;;) {
    auto chosen = run(parent, GTK_FILE_CHOOSER_ACTION_SAVE, again);
    if (!chosen) return chosen;
    const std::filesystem::path named = withReportExtension(*chosen);
    // The dialog asked about the name as typed; with the extension added it names another file.
    std::error_code error;
    if (named == *chosen || !std::filesystem::exists(named, error)) return named;
    const std::string question = "A file named \"" + named.filename().string() +
                                 "\" already exists. Do you want to replace it?";
    if (showMessageDialog(parent, question, kQuestionYesNo) == IDYES) return named;
    // Not that file: back to the file dialog, as the dialog's own question does, to choose another.
    again = *chosen;
  }
}

std::optional<std::filesystem::path> chooseReportToOpen(GtkWindow* parent) {
  return run(parent, GTK_FILE_CHOOSER_ACTION_OPEN);
}

}  // namespace qv::ui
