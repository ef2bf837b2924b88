// quorvane-cli: the probes and, later, whole test runs from the command line.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "catalogue_module.h"
#include "commands.h"
#include "qvapi.h"

namespace qv::cli {
namespace {

struct Command {
  const char* name;
  const char* summary;
  int (*run)(const std::vector<std::string>&);  // null: a command of the catalogue's module
};

constexpr Command kCommands[] = {
    {"test", "test whether streams from a host or the selected providers can reach you", nullptr},
    {"stream", "check whether a stream address (HLS, DASH, RTMP, RTSP, SRT) plays here", nullptr},
    {"resolve", "look a host name up and print its IPv4 addresses", runResolve},
    {"ping", "send ICMP echo requests and print each reply or time-out", runPing},
    {"trace", "trace the route to a host hop by hop", runTrace},
    {"pathchar", "estimate the bandwidth of the path to a host", runPathchar},
    {"ports", "try TCP connections to ports of a host", runPorts},
    {"providers", "list or change the catalogue of providers", nullptr},
    {"update", "fetch a newer catalogue from the update server", nullptr},
};

void printHelp(std::ostream& out) {
  out << "Usage: quorvane-cli COMMAND [ARGUMENTS...]\n"
         "Checks whether this connection can reach streaming servers.\n\n"
         "Commands:\n";
  for (const Command& c : kCommands)
    out << "  " << c.name << std::string(12 - std::strlen(c.name), ' ') << c.summary << "\n";
  out << "\nRun 'quorvane-cli COMMAND --help' for a command's arguments.\n"
         "Exit status: 0 the probe finished, 1 it failed, 2 the command line was wrong.\n";
}

}  // namespace

bool outputWritten() {
  // With SIGPIPE ignored (as a caller may leave it), a closed pipe or a full disk only sets the
  // stream's error: what was asked for did not arrive, and the exit status must say so.
  errno = 0;
  std::cout.flush();
  const bool written = std::cout.good() && std::fflush(stdout) == 0 && !std::ferror(stdout);
  if (!written)
    std::cerr << "quorvane-cli: cannot write to the standard output"
              << (errno != 0 ? ": " + std::string(std::strerror(errno)) : "") << "\n";
  return written;
}

}  // namespace qv::cli

int main(int argc, char** argv) {
  using namespace qv::cli;
  if (argc < 2) {
    printHelp(std::cerr);
    return kExitUsage;
  }
  const std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    printHelp(std::cout);
    return outputWritten() ? kExitFinished : kExitFailed;
  }
  for (const Command& c : kCommands) {
    if (name != c.name) continue;
    if (QvInitialize() != 1) {
      std::cerr << "quorvane-cli: the probe library could not be initialised\n";
      return kExitFailed;
    }
    const std::vector<std::string> args(argv + 2, argv + argc);
    const int status = c.run ? c.run(args) : runCatalogueCommand(c.name, args);
    QvCleanup();
    return outputWritten() ? status : kExitFailed;
  }
  return usageError("", "unknown command '" + name + "'");
}
