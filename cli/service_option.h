// --service: after the port probe, greet the service behind each open port and say what
// answered. The setting serviceChecks=1 in settings.ini chooses the same for every command
// that has the option.
#pragma once

#include "command_line.h"

namespace qv::cli {

inline constexpr const char* kServiceFlag = "--service";
#define QV_CLI_SERVICE_HELP                                                                    \
  "  --service      after the connection, send each open port's service its smallest hello\n"  \
  "                 (RTMP on 1935, RTSP on 554 and 7070, HTTP on 80) and say what answered;\n" \
  "                 a format then counts only ports whose service answered (the setting\n"     \
  "                 serviceChecks=1 in settings.ini does the same)\n"

bool serviceChosen(const ParsedArguments& parsed);

}  // namespace qv::cli
