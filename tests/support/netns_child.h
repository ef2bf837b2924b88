// Runs the current test again, as a child process of the test binary, inside a namespace made
// for it, so that its body resolves names from its own hosts file.
//
//   TEST(Suite, Name) {
//     QV_RUN_IN_NETNS(options);   // the parent returns here with the child's result
//     ... body, run in the namespace ...
//   }
#pragma once

#include "test_netns.h"

namespace qv::test {

bool isNetnsChild();
void runCurrentTestInNetns(const NetnsOptions& options);

}  // namespace qv::test

#define QV_RUN_IN_NETNS(options)                       \
  do {                                                 \
    if (!::qv::test::isNetnsChild()) {                 \
      ::qv::test::runCurrentTestInNetns(options);      \
      return;                                          \
    }                                                  \
  } while (0)
