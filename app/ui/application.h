// The program's start and end: the checks, the saved-report path of the command line, the
// catalogue loaded, the main window run, and everything saved and released after it.
#pragma once

namespace qv::ui {

class Application {
 public:
  // Returns the process's exit status.
  int run(int argc, char** argv);
};

}  // namespace qv::ui
