// quorvane: the desktop program.
#include "application.h"
#if QV_TEST_CONTROL
#include "test_control.h"
#endif

int main(int argc, char** argv) {
#if QV_TEST_CONTROL
  qv::ui::startTestControlIfEnabled();
#endif
  qv::ui::Application application;
  return application.run(argc, argv);
}
