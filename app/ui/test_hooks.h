// What the test control watches in a running program. Does nothing unless the program was built
// with the test control and it is enabled (QUORVANE_TEST_CONTROL names its socket).
#pragma once

#include <string_view>

namespace qv::ui {

#if QV_TEST_CONTROL
bool testControlEnabled();

// Adds a line to the journal that a test reads back: what reached which handler, in order.
void testJournal(std::string_view line);

// Whether a test has hidden this built-in resource (QUORVANE_TEST_HIDE_RESOURCE names it), to
// see how the program does without it.
bool testHidesResource(std::string_view name);
#else
inline bool testControlEnabled() { return false; }
inline void testJournal(std::string_view) {}
inline bool testHidesResource(std::string_view) { return false; }
#endif

}  // namespace qv::ui
