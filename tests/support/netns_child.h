// Runs the current test again, as a child process of the test binary, inside a namespace made
// for it, so that its body resolves names from its own hosts file.
//
//   TEST(Suite, Name) {
//     QV_RUN_IN_NETNS(options);   // the parent returns here with the child's result
//     ... body, run in the namespace ...
//   }
#pragma once

#include <string>
#include <vector>

#include "link_direction.h"
#include "test_netns.h"

namespace qv::test {

bool isNetnsChild();

// The parent's side: runs the current test again as a child behind `prefix` (a command that
// runs the rest of its arguments, such as "unshare --mount --"), and turns the child's result
// into this test's.
void runCurrentTestBehind(const std::vector<std::string>& prefix);
// Runs the current test again in an existing namespace (as `user` when it is
// given, e.g. "nobody"), and turns the child's result into this test's.
void runCurrentTestIn(const std::string& netns, const std::string& user = {});
// Makes a namespace with the options first.
void runCurrentTestInNetns(const NetnsOptions& options);
// Runs it in the client of a fresh SilentHost (test_network.h) on the subnet.
void runCurrentTestBesideSilentHost(const std::string& subnet);
// Runs it in the client of a fresh EmulatedLink (emulated_link.h) of these shapes.
void runCurrentTestThroughLink(const LinkShape& toServer, const LinkShape& toClient);

}  // namespace qv::test

#define QV_RUN_IN_NETNS(options)                  \
  do {                                            \
    if (!::qv::test::isNetnsChild()) {            \
      ::qv::test::runCurrentTestInNetns(options); \
      return;                                     \
    }                                             \
  } while (0)

#define QV_RUN_BESIDE_SILENT_HOST(subnet)                 \
  do {                                                    \
    if (!::qv::test::isNetnsChild()) {                    \
      ::qv::test::runCurrentTestBesideSilentHost(subnet); \
      return;                                             \
    }                                                     \
  } while (0)

#define QV_RUN_THROUGH_LINK(toServer, toClient)                  \
  do {                                                           \
    if (!::qv::test::isNetnsChild()) {                           \
      ::qv::test::runCurrentTestThroughLink(toServer, toClient); \
      return;                                                    \
    }                                                            \
  } while (0)

// Skips the test where namespaces cannot be made (not root, no iproute2).
#define QV_SKIP_WITHOUT_NAMESPACES()                                                                     \
  do {                                                                                                   \
    if (std::string why = ::qv::test::TestNetns::unavailableReason(); !why.empty()) GTEST_SKIP() << why; \
  } while (0)
