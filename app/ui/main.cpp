// quorvane: the desktop program.
#include "application.h"
#include "test_control.h"

int main(int argc, char** argv) {
  qv::ui::startTestControlIfEnabled();
  qv::ui::Application application;
  return application.run(argc, argv);
}
