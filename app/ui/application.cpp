#include "application.h"

#include <string>
#include <vector>

#include "catalogue/catalogue_file.h"
#include "catalogue/catalogue_lock.h"
#include "common/data_folder.h"
#include "core_message_boxes.h"
#include "key_filter.h"
#include "main_window.h"
#include "message_box_style.h"
#include "message_dialog.h"
#include "message_source.h"
#include "report_view_dialog.h"
#include "reports/error_catalogue.h"
#include "startup_checks.h"
#include "web_engine.h"

namespace qv::ui {
namespace {

// Before any window sees an event: F10 never reaches one.
void filterEvent(GdkEvent* event, gpointer) {
  if (event->type == GDK_KEY_PRESS && isSystemMenuKey(event->key.keyval)) return;
  gtk_main_do_event(event);
}

}  // namespace

int Application::run(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) return 1;  // no display: nothing to show a message on
  if (!engineRecentEnough(webkit_get_major_version(), webkit_get_minor_version())) {
    showMessageDialog(nullptr, kEngineTooOld, MB_ICONSTOP);
    return 1;
  }
  gdk_event_handler_set(filterEvent, nullptr, nullptr);
  attachMessageSource();
  presentCoreMessageBoxes();
  prepareWebEngine();

  const std::string reportFile = reportFileArgument(std::vector<std::string>(argv + 1, argv + argc));
  if (!reportFile.empty()) {
    // The catalogue is neither read nor written on this path, nor the probe library used.
    showReportFile(reportFile);
    return 0;
  }

  // Held while the catalogue is open, so that a command's change cannot vanish when this program
  // writes the file at its end; another copy of the program that holds it keeps this one from
  // saving.
  std::string lockError;
  const auto lock = catalogue::CatalogueLock::acquire(
      dataFolder() / "data.xml", catalogue::CatalogueLock::Holder::Program, catalogue::kCommandPatience, &lockError);
  const auto catalogueFile = workingCopy("data.xml");
  std::filesystem::path saveTo = lock ? catalogueFile : std::filesystem::path();
  // An unreadable catalogue starts empty with the default bandwidth; the file is kept beside the
  // new one, which is written at exit, and the user is told.
  std::string unreadable;
  catalogue::loadCatalogue(catalogue::ProviderCatalogue::instance(), catalogueFile, &unreadable);
  if (!lock) {
    showMessageDialog(nullptr, "Changes to the catalogue will not be saved: " + lockError + ".", MB_ICONSTOP);
  } else if (!unreadable.empty()) {
    std::string why;
    const auto aside = catalogue::setAsideUnreadable(catalogueFile, &why);
    if (aside.empty()) saveTo.clear();
    showMessageDialog(nullptr,
                      "The catalogue " + catalogueFile.string() + " could not be read (" + unreadable + "). " +
                          (aside.empty() ? "It could not be moved aside (" + why + "), so it will not be written over."
                                         : "It has been kept as " + aside.string() + ".") +
                          " Quorvane starts with an empty catalogue.",
                      MB_ICONSTOP);
  }
  // Its result is not looked at: without errors.xml every error dialog ends at once as "continue".
  reports::ErrorCatalogue::instance().open(dataFile("errors.xml"));
  {
    MainWindow mainWindow(saveTo);
    mainWindow.runModal();
  }
  return 0;
}

}  // namespace qv::ui
