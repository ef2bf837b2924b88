// What the test control watches in a running program. Does nothing unless the program was built
// with the test control and it is enabled (QUORVANE_TEST_CONTROL names its socket).
#pragma once

#include <string_view>

namespace qv::ui {

#if QV_TEST_CONTROL
// Adds a line to the journal that a test reads back: what reached which handler, in order.
void testJournal(std::string_view line);
#else
inline void testJournal(std::string_view) {}
#endif

}  // namespace qv::ui
