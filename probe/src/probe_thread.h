// The pattern every probe shares: a worker thread made suspended, named by a handle, then resumed;
// and the cancel that posts PM_CANCEL to it and waits for its end.
#pragma once

#include "qv/platform/thread.h"

namespace qv::probe {

// Returns the handle, 0 when no thread could be made. When the text table is full the worker
// still runs, but the caller gets 0.
int startProbeThread(ThreadProc worker);

enum class HandleAfterCancel { Remove, Keep };

// 0 for handle 0, otherwise 1 once the worker has ended (at once when the handle names nothing).
int cancelProbe(int handle, HandleAfterCancel afterwards);

}  // namespace qv::probe
