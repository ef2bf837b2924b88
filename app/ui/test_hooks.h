// What the test control watches in a running program. Does nothing unless the test control is
// enabled (QUORVANE_TEST_CONTROL names its socket).
#pragma once

#include <string_view>

namespace qv::ui {

bool testControlEnabled();

// Adds a line to the journal that a test reads back: what reached which handler, in order.
void testJournal(std::string_view line);

// Whether a test has hidden this built-in resource (QUORVANE_TEST_HIDE_RESOURCE names it), to
// see how the program does without it.
bool testHidesResource(std::string_view name);

}  // namespace qv::ui
