// Start-up's plain decisions: whether the web engine is recent enough, and which file the
// command line names.
#pragma once

#include <string>
#include <vector>

namespace qv::ui {

// The pages need script evaluation as WebKitGTK 2.40 offers it.
inline constexpr unsigned kEngineMajor = 2;
inline constexpr unsigned kEngineMinor = 40;
inline constexpr const char* kEngineTooOld = "WebKitGTK version 2.40 or higher must be installed to run this program.";

bool engineRecentEnough(unsigned major, unsigned minor);

// The first argument that is not an option (options begin with "-"; after "--" every argument
// is a file name); empty when there is none.
std::string reportFileArgument(const std::vector<std::string>& arguments);

}  // namespace qv::ui
