// Runs a program with a watchdog and collects what it printed.
#pragma once

#include <string>
#include <vector>

namespace qv::test {

struct CommandResult {
  int exitStatus = -1;  // -1 when it was killed or did not start
  bool timedOut = false;
  std::string out;
  std::string err;
  double elapsedMs = 0;
};

// extraEnvironment entries are "NAME=value", added to this process's environment.
CommandResult runCommand(const std::vector<std::string>& argv, int timeoutMs = 30000,
                         const std::vector<std::string>& extraEnvironment = {});

// Runs a command through /bin/sh -c; for set-up steps. True when it exited with 0.
bool shell(const std::string& command, std::string* output = nullptr);

}  // namespace qv::test
