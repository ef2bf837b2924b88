// quorvane: the desktop program.
#include "application.h"
#if QV_TEST_CONTROL
#include "control_socket.h"
#endif

int main(int argc, char** argv) {
#if QV_TEST_CONTROL
  qv::ui::startTestControlIfEnabled();
#endif
  qv::ui::Application application;
  return application.run(argc, argv);
}
