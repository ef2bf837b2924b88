// The worker pattern shared by all probes: the handle, its text, and cancel.
#include <gtest/gtest.h>

#include <atomic>

#include "message_wait.h"
#include "probe_handle.h"
#include "probe_thread.h"
#include "qv/platform/message_queue.h"
#include "qv/platform/text_table.h"
#include "qv/platform/thread.h"
#include "qvapi.h"

namespace {

using namespace qv::probe;

// A worker that runs until it receives PM_CANCEL, as every probe does.
int waitForCancel() {
  qv::Message m;
  while (qv::getMessage(m))
    if (m.window == 0 && m.id == PM_CANCEL) return 3;
  return 2;
}

TEST(ProbeHandleText, FormatsAndParsesThreadHandleAndIdentifier) {
  EXPECT_EQ(formatProbeHandleText(260, 17), "260 17");
  const ProbeThread t = parseProbeHandleText("260 17");
  EXPECT_EQ(t.threadHandle, 260);
  EXPECT_EQ(t.threadId, 17);
  EXPECT_EQ(parseProbeHandleText("garbage").threadHandle, 0);
  EXPECT_EQ(readProbeHandle(0).threadId, 0);
  EXPECT_EQ(readProbeHandle(0x12345).threadId, 0);  // not a 16-bit key
}

TEST(ProbeThread, HandleNamesTheWorkerAndCancelWaitsForItsEnd) {
  std::atomic<bool> ended{false};
  const int handle = startProbeThread([&] {
    const int code = waitForCancel();
    ended = true;
    return code;
  });
  ASSERT_GE(handle, 0xC000);
  ASSERT_LE(handle, 0xFFFF);
  const ProbeThread thread = readProbeHandle(handle);
  ASSERT_NE(thread.threadHandle, 0);
  EXPECT_EQ(qv::threadIdOf(static_cast<qv::ThreadHandle>(thread.threadHandle)),
            static_cast<qv::ThreadId>(thread.threadId));

  EXPECT_EQ(cancelProbe(handle, HandleAfterCancel::Remove), 1);
  EXPECT_TRUE(ended) << "cancel returned before the worker ended";
  EXPECT_FALSE(qv::textTableGet(static_cast<std::uint16_t>(handle))) << "the handle should be gone";
  EXPECT_EQ(cancelProbe(handle, HandleAfterCancel::Remove), 1) << "a handle that names nothing";
}

TEST(ProbeThread, KeptHandleStillReadsBackAndCancelsAgainAtOnce) {
  const int handle = startProbeThread(waitForCancel);
  ASSERT_NE(handle, 0);
  EXPECT_EQ(cancelProbe(handle, HandleAfterCancel::Keep), 1);
  const ProbeThread thread = readProbeHandle(handle);
  ASSERT_NE(thread.threadHandle, 0);
  EXPECT_EQ(qv::threadExitCode(static_cast<qv::ThreadHandle>(thread.threadHandle)), 3);
  EXPECT_EQ(cancelProbe(handle, HandleAfterCancel::Keep), 1);
  EXPECT_EQ(cancelProbe(0, HandleAfterCancel::Keep), 0);
}

TEST(ProbeThread, CancelRightAfterStartIsNeverLost) {
  // The worker's queue exists before it runs, so PM_CANCEL posted at once still reaches it.
  for (int i = 0; i < 50; ++i) {
    const int handle = startProbeThread(waitForCancel);
    ASSERT_NE(handle, 0);
    ASSERT_EQ(cancelProbe(handle, HandleAfterCancel::Remove), 1);
  }
}

}  // namespace
