#include "probe_thread.h"

#include "probe_handle.h"
#include "qv/platform/message_queue.h"
#include "qv/platform/text_table.h"
#include "qvapi.h"

namespace qv::probe {

int startProbeThread(ThreadProc worker) {
  const CreatedThread thread = createThread(std::move(worker), true);
  if (thread.handle == 0) return 0;
  const std::uint16_t key = textTableAdd(formatProbeHandleText(thread.handle, thread.id));
  resumeThread(thread.handle);
  return key;
}

int cancelProbe(int handle, HandleAfterCancel afterwards) {
  if (handle == 0) return 0;
  const ProbeThread thread = readProbeHandle(handle);
  postThreadMessage(static_cast<ThreadId>(thread.threadId), PM_CANCEL, 0, 0);
  waitForThread(static_cast<ThreadHandle>(thread.threadHandle));
  if (afterwards == HandleAfterCancel::Remove && thread.threadHandle != 0) {
    textTableRemove(static_cast<std::uint16_t>(handle));
    closeThreadHandle(static_cast<ThreadHandle>(thread.threadHandle));
  }
  return 1;
}

}  // namespace qv::probe
