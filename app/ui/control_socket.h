// A control socket through which the GUI tests drive the running program: list its windows,
// run script in a page, press keys, open test pages, read the journal, take screenshots.
// Started only when QUORVANE_TEST_CONTROL names the socket's path; otherwise nothing exists.
#pragma once

namespace qv::ui {

void startTestControlIfEnabled();

}  // namespace qv::ui
