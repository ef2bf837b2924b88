// The file dialogs of the report files: save the reports of a run, open a saved report. Both
// offer "Quorvane report files (*.qvr)" and start in the folder of the last report saved or
// opened, else in the data folder's "Saved Reports" when it exists, else in the home folder.
#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <optional>

namespace qv::ui {

// The file to write, ".qvr" added to a bare name; the user has agreed to replace it when it
// exists. Empty when the user cancelled.
std::optional<std::filesystem::path> chooseReportToSave(GtkWindow* parent);
// The file to read; empty when the user cancelled.
std::optional<std::filesystem::path> chooseReportToOpen(GtkWindow* parent);

}  // namespace qv::ui
