#include "engine/provider_worker.h"
#include "common/ipv4_text.h"

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "common/app_message_box.h"
#include "engine/format_rules.h"
#include "engine/run_records.h"
#include "engine/stage_status.h"
#include "engine/test_messages.h"
#include "qv/platform/message_queue.h"
#include "qv/platform/probe_mode.h"
#include "qv/platform/text_table.h"
#include "qvapi.h"
#include "stream/service_check.h"

namespace qv::engine {
namespace {

constexpr int kPortTimeoutMs = 3000;  // per port, for the connection and for its service's answer

enum class Next { Resolve, Echo, Trace, Bandwidth, Ports, Exit };

// Not a dialog's answer: the provider or the run was cancelled around the question.
constexpr int kAnswerCancelled = std::numeric_limits<int>::min();

class TestWorker {
 public:
  TestWorker(TestRun& run, TestJob& job) : run_(run), job_(job), self_(currentThreadId()) {}

  int run() {
    status("Tests running for " + job_.displayName);
    job_.pingStatus = RES_FAIL;
    progress(STAGE_LATENCY, 0);
    Next next = job_.needsResolve ? Next::Resolve : Next::Echo;
    while (next != Next::Exit) {
      switch (next) {
        case Next::Resolve: next = resolveStage(); break;
        case Next::Echo:
          next = job_.streamCheck && !job_.streamRequest.withStages ? skipToStream() : echoStage();
          break;
        case Next::Trace: next = traceStage(); break;
        case Next::Bandwidth: next = bandwidthStage(); break;
        case Next::Ports: next = job_.streamCheck ? streamStage() : portStage(); break;
        case Next::Exit: break;
      }
    }
    return exitCode_;
  }

 private:
  // Reads the queue until the probe's final message arrives; false after a cancel (or a closed
  // queue), when the probe has been cancelled, the stage marked so, and the exit code set.
  bool waitFor(std::uint32_t finalId, Message& final, Stage stage, StageStatus& stageStatus, int (*cancel)(int),
               const std::function<void(const Message&)>& each) {
    Message m;
    for (;;) {
      const bool open = getMessage(m);
      if (!open || (m.window == 0 && m.id == WM_TEST_CANCEL)) {
        cancel(handle_);
        stageStatus = RES_CANCELLED;
        progress(stage, 100);
        notify(WM_TEST_STAGE_CANCELLED, stage);
        exitCode_ = kWorkerCancelled;
        return false;
      }
      if (m.window != 0) continue;  // the worker has no windows; nothing else is meant for it
      if (m.id == finalId) {
        final = m;
        // The library keeps an ended probe's handle, and its thread's record, until it is
        // cancelled (which, once the probe has ended, returns at once and posts nothing): without
        // this every probe of every run stayed in the process, and its key in the handle table.
        cancel(handle_);
        handle_ = 0;
        return true;
      }
      each(m);
    }
  }

  // When a start function fails, its final message with code 22 takes the usual path.
  void started(int handle, std::uint32_t finalId) {
    handle_ = handle;
    if (handle == 0) postThreadMessage(self_, finalId, 0, kErrorProbeNotStarted);
  }

  Next answer(int reply, Next restart, Next otherwise) {
    if (reply == kAnswerCancelled) return exitWith(kWorkerCancelled);
    if (reply == kAnswerRestart) return restart;
    if (reply == kAnswerSkip) return exitWith(kWorkerSkipped);
    return otherwise;
  }

  Next exitWith(int code) {
    exitCode_ = code;
    return Next::Exit;
  }

  Next resolveStage() {
    started(QvResolveDNS(job_.hostName.c_str(), self_, 1), PM_RESOLVE_DONE);
    int addressCount = 0;
    Message done;
    if (!waitFor(PM_RESOLVE_DONE, done, STAGE_LATENCY, job_.pingStatus, QvCancelResolve, [&](const Message& m) {
          if (m.id == PM_RESOLVE_ADDRESS6) {
            further6(static_cast<std::uint16_t>(m.wParam), addressCount);
            return;
          }
          if (m.id != PM_RESOLVE_ADDRESS) return;
          const auto address = static_cast<std::uint32_t>(m.wParam);
          if (addressCount == 0) {
            job_.ipText = dottedAddress(address);
            job_.needsResolve = false;
          } else {
            // Counted before it is posted: the coordinator thread must not end the run while
            // the front end has yet to take it in.
            run_.furtherAddressesInFlight.fetch_add(1);
            if (!postMessage(run_.notifyWindow(), WM_TEST_EXTRA_ADDRESS,
                             (static_cast<std::uint32_t>(addressCount) << 16) | guidBits(),
                             static_cast<LParam>(address)))
              run_.furtherAddressesInFlight.fetch_sub(1);
          }
          ++addressCount;
        }))
      return Next::Exit;
    if (done.wParam != 0) return Next::Echo;
    progress(STAGE_LATENCY, 100);
    notify(WM_TEST_STAGE_FAILED, STAGE_LATENCY);
    job_.pingStatus = RES_FAIL;
    const int reply = ask(static_cast<int>(done.lParam));
    if (reply == kAnswerCancelled) return exitWith(kWorkerCancelled);
    if (reply == kAnswerRestart) {
      job_.pingStatus = RES_FAIL;
      progress(STAGE_LATENCY, 0);
      return job_.needsResolve ? Next::Resolve : Next::Echo;
    }
    return exitWith(reply == kAnswerSkip ? kWorkerSkipped : kWorkerUnresolved);
  }

  // An IPv6 address of the host: the one to test when it comes first, otherwise a further
  // address whose text key goes on to the front end's thread.
  void further6(std::uint16_t key, int& addressCount) {
    if (addressCount == 0) {
      const auto text = textTableTake(key);
      if (!text) return;  // nothing to aim at; the next address is taken instead
      job_.ipText = *text;
      job_.needsResolve = false;
    } else {
      run_.furtherAddressesInFlight.fetch_add(1);
      if (!postMessage(run_.notifyWindow(), WM_TEST_EXTRA_ADDRESS6,
                       (static_cast<std::uint32_t>(addressCount) << 16) | guidBits(), key)) {
        run_.furtherAddressesInFlight.fetch_sub(1);
        textTableRemove(key);
      }
    }
    ++addressCount;
  }

  Next echoStage() {
    job_.pingStatus = RES_FAIL;
    progress(STAGE_LATENCY, 0);
    started(QvDoPing(job_.ipText.c_str(), 1000, 4, self_, 1), PM_PING_DONE);
    Message done;
    if (!waitFor(PM_PING_DONE, done, STAGE_LATENCY, job_.pingStatus, QvCancelPing, [&](const Message& m) {
          if (m.id == PM_PROGRESS) progress(STAGE_LATENCY, static_cast<int>(m.lParam));
          if (m.id == PM_PING_REPLY) job_.addEchoTime(static_cast<std::int32_t>(m.lParam));
        }))
      return Next::Exit;
    progress(STAGE_LATENCY, 100);
    int reply;
    if (done.wParam == 0) {
      notify(WM_TEST_STAGE_FAILED, STAGE_LATENCY);
      job_.pingStatus = RES_FAIL;
      reply = ask(static_cast<int>(done.lParam));
    } else {
      job_.pingStatus = RES_OK;
      if (job_.pingResult() == RES_OK) {
        notify(WM_TEST_STAGE_OK, STAGE_LATENCY);
        return Next::Trace;
      }
      notify(WM_TEST_STAGE_FAILED, STAGE_LATENCY);
      reply = ask(kErrorNoEchoReply);
    }
    return answer(reply, Next::Echo, Next::Ports);
  }

  Next traceStage() {
    job_.traceStatus = RES_FAIL;
    progress(STAGE_BANDWIDTH, 0);
    started(QvDoTracert(job_.ipText.c_str(), 3, 1000, 30, self_, 1), PM_TRACE_DONE);
    progress(STAGE_BANDWIDTH, 2);
    Message done;
    if (!waitFor(PM_TRACE_DONE, done, STAGE_BANDWIDTH, job_.traceStatus, QvCancelTracert, [&](const Message& m) {
          if (m.id == PM_TRACE_HOP_START) job_.beginHop(static_cast<std::int32_t>(m.wParam));
          if (m.id == PM_TRACE_HOP6) {
            const auto first = static_cast<std::uint32_t>(m.wParam);
            const auto key = static_cast<std::uint16_t>(m.lParam);
            job_.setHop(static_cast<std::int32_t>(first & 0xFFFF), static_cast<std::int32_t>(first >> 16),
                        key == 0 ? std::string() : textTableTake(key).value_or(std::string()));
          }
          if (m.id == PM_TRACE_HOP) {
            const auto first = static_cast<std::uint32_t>(m.wParam);
            const auto responder = static_cast<std::uint32_t>(m.lParam);
            job_.setHop(static_cast<std::int32_t>(first & 0xFFFF), static_cast<std::int32_t>(first >> 16),
                        responder == 0 ? std::string() : dottedAddress(responder));
          }
        }))
      return Next::Exit;
    if (done.wParam != 0) {
      job_.traceStatus = RES_OK;  // stage 2 goes on with the bandwidth estimate
      return Next::Bandwidth;
    }
    progress(STAGE_BANDWIDTH, 100);
    job_.traceStatus = RES_FAIL;
    notify(WM_TEST_STAGE_FAILED, STAGE_BANDWIDTH);
    return answer(ask(static_cast<int>(done.lParam)), Next::Trace, Next::Ports);
  }

  Next bandwidthStage() {
    job_.bandwidthStatus = RES_FAIL;
    progress(STAGE_BANDWIDTH, 2);
    started(QvDoPathchar(job_.ipText.c_str(), 1000, self_, 1), PM_PATHCHAR_DONE);
    Message done;
    if (!waitFor(PM_PATHCHAR_DONE, done, STAGE_BANDWIDTH, job_.bandwidthStatus, QvCancelPathchar,
                 [&](const Message& m) {
                   if (m.id == PM_PATHCHAR_RESULT) {
                     job_.measuredBandwidth = static_cast<std::int32_t>(m.wParam);
                     job_.bandwidthBasis = bandwidthBasis(m.lParam);
                   }
                   if (m.id == PM_PROGRESS) progress(STAGE_BANDWIDTH, static_cast<int>(m.lParam));
                 }))
      return Next::Exit;
    progress(STAGE_BANDWIDTH, 100);
    if (done.wParam == 0) {
      job_.bandwidthStatus = RES_FAIL;
      notify(WM_TEST_STAGE_FAILED, STAGE_BANDWIDTH);
      return answer(ask(static_cast<int>(done.lParam)), Next::Bandwidth, Next::Ports);
    }
    job_.bandwidthStatus = RES_OK;
    if (job_.bandwidthResult() != RES_LFAIL) {
      notify(WM_TEST_STAGE_OK, STAGE_BANDWIDTH);
      return Next::Ports;
    }
    notify(WM_TEST_STAGE_FAILED, STAGE_BANDWIDTH);
    const int reply = ask(kErrorBandwidthTooLow);
    if (reply == kAnswerCancelled) return exitWith(kWorkerCancelled);
    if (reply == kAnswerRestart) {
      progress(STAGE_BANDWIDTH, 2);
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      return Next::Bandwidth;
    }
    return answer(reply, Next::Bandwidth, Next::Ports);
  }

  Next portStage() {
    // Ascending, and alive until the probe has ended or its cancel has returned.
    const std::vector<std::int32_t> ports = portsToProbe(job_.checks);
    job_.portsStatus = RES_FAIL;
    progress(STAGE_PORTS, 0);
    started(QvDoPortsProbe(job_.ipText.c_str(), kPortTimeoutMs, ports.data(), static_cast<int>(ports.size()), self_, 1),
            PM_PORTS_DONE);
    Message done;
    if (!waitFor(PM_PORTS_DONE, done, STAGE_PORTS, job_.portsStatus, QvCancelPortsProbe, [&](const Message& m) {
          if (m.id == PM_PORT_RESULT)
            job_.addPort(static_cast<std::int32_t>(m.wParam), kProtocolTcp, static_cast<std::int32_t>(m.lParam));
          if (m.id == PM_PROGRESS) progress(STAGE_PORTS, static_cast<int>(m.lParam));
        }))
      return Next::Exit;
    progress(STAGE_PORTS, 100);
    int reply;
    if (done.wParam == 0) {
      notify(WM_TEST_STAGE_FAILED, STAGE_PORTS);
      job_.portsStatus = RES_FAIL;
      reply = ask(static_cast<int>(done.lParam));
    } else {
      if (run_.serviceChecks && !checkServices()) return Next::Exit;
      job_.portsStatus = RES_OK;
      const FormatsVerdict verdict = formatsVerdict(job_);
      if (verdict == kFormatAvailable || (verdict == kNoFormatChosen && job_.portsResult() == RES_OK)) {
        notify(WM_TEST_STAGE_OK, STAGE_PORTS);
        return exitWith(kWorkerDone);
      }
      notify(WM_TEST_STAGE_FAILED, STAGE_PORTS);
      reply = ask(kErrorNoFormat);
    }
    if (reply == kAnswerCancelled) return exitWith(kWorkerCancelled);
    if (reply == kAnswerRestart) return Next::Ports;
    return exitWith(reply == kAnswerSkip ? kWorkerSkipped : kWorkerDone);
  }

  // Runs `work` on a thread of its own while this one keeps reading its queue; false after a
  // cancel, which `cancel` passes on to the work.
  bool whileCancellable(std::atomic<bool>& cancel, const std::function<void()>& work) {
    std::atomic<bool> finished{false};
    std::thread worker([&] {
      work();
      finished = true;
    });
    bool cancelled = false;
    Message m;
    while (!cancelled && !finished.load()) {
      if (peekMessage(m, true)) {
        cancelled = m.window == 0 && m.id == WM_TEST_CANCEL;
        continue;
      }
      waitMessage(20);
    }
    cancel = cancelled;
    worker.join();
    return !cancelled;
  }

  // A stream check without the stages before it: resolved, then straight to the stream.
  Next skipToStream() {
    job_.pingStatus = RES_NOT_PERFORMED;
    progress(STAGE_LATENCY, 100);
    progress(STAGE_BANDWIDTH, 100);
    return Next::Ports;
  }

  // The stream address's check, in the port stage's place (and its progress bar).
  Next streamStage() {
    job_.streamStatus = RES_FAIL;
    progress(STAGE_PORTS, 0);
    if (!run_.streamChecker) {
      notify(WM_TEST_STAGE_FAILED, STAGE_PORTS);
      return exitWith(kWorkerDone);
    }
    std::atomic<bool> cancel{false};
    stream::StreamRequest request = job_.streamRequest;
    request.address = job_.ipText;
    request.cancel = &cancel;
    stream::StreamResult result;
    const bool finished = whileCancellable(cancel, [&] { result = run_.streamChecker(request); });
    progress(STAGE_PORTS, 100);
    if (!finished) {
      job_.streamStatus = RES_CANCELLED;
      notify(WM_TEST_STAGE_CANCELLED, STAGE_PORTS);
      return exitWith(kWorkerCancelled);
    }
    job_.stream = std::move(result);
    job_.streamStatus = RES_OK;
    notify(job_.stream.outcome == stream::StreamOutcome::Answered && job_.stream.error.empty() ? WM_TEST_STAGE_OK
                                                                                               : WM_TEST_STAGE_FAILED,
           STAGE_PORTS);
    return exitWith(kWorkerDone);
  }

  // Greets the service behind every open port, side by side, within the port time-out; false
  // after a cancel, handled as one during the probe.
  bool checkServices() {
    std::vector<std::int32_t> open;
    for (const auto& item : job_.ports)
      if (item.second.state == PORT_OPEN) open.push_back(item.second.port);
    job_.servicesChecked = true;
    if (open.empty()) return true;
    std::atomic<bool> cancel{false};
    std::vector<stream::ServiceResult> results;
    if (!whileCancellable(cancel,
                          [&] { results = stream::checkServices(job_.ipText, open, kPortTimeoutMs, &cancel); })) {
      job_.portsStatus = RES_CANCELLED;
      progress(STAGE_PORTS, 100);
      notify(WM_TEST_STAGE_CANCELLED, STAGE_PORTS);
      exitCode_ = kWorkerCancelled;
      return false;
    }
    for (const stream::ServiceResult& r : results)
      for (auto& item : job_.ports)
        if (item.second.port == r.port && item.second.state == PORT_OPEN) {
          item.second.service = r.answer;
          item.second.other = r.other;
        }
    return true;
  }

  std::uint32_t guidBits() const { return static_cast<std::uint32_t>(run_.currentGuid.load()) & 0xFFFFu; }

  void post(std::uint32_t id, WParam first, LParam second) const {
    postMessage(run_.notifyWindow(), id, first, second);
  }
  void progress(Stage stage, int percent) const {
    post(WM_TEST_PROGRESS, (static_cast<std::uint32_t>(stage) << 16) | guidBits(), percent);
  }
  void notify(std::uint32_t id, Stage stage) const {
    post(id, static_cast<WParam>(static_cast<std::uint32_t>(run_.currentGuid.load())), stage);
  }
  void status(const std::string& text) const {
    sendMessage(run_.notifyWindow(), WM_TEST_STATUS, 0, reinterpret_cast<LParam>(text.c_str()));
  }
  // A cancel that came while the stage ended is not put to the user as a question; one that
  // comes while the question is asked wins over the answer (the front end answers a question of
  // a cancelled run with skip, without a dialog).
  int ask(int code) const {
    if (cancelQueued()) return kAnswerCancelled;
    const auto reply = static_cast<int>(
        sendMessage(run_.notifyWindow(), WM_TEST_ASK_ERROR, static_cast<WParam>(code), 0));
    return cancelQueued() ? kAnswerCancelled : reply;
  }
  // Between stages the queue holds only what the ended probe left behind, dropped anyway, and
  // perhaps the cancel request.
  bool cancelQueued() const {
    Message m;
    bool cancel = false;
    while (peekMessage(m, true))
      if (m.window == 0 && m.id == WM_TEST_CANCEL) cancel = true;
    return cancel;
  }

  TestRun& run_;
  TestJob& job_;
  const ThreadId self_;
  int handle_ = 0;
  int exitCode_ = kWorkerDone;
};

}  // namespace

int runTestWorker(WorkerEntry* entry) {
  if (entry == nullptr) return kWorkerNoParameter;
  if (entry->run == nullptr) return kWorkerNoRecord;
  TestRun& run = *entry->run;
  run.currentGuid = entry->guid;
  TestJob* job = run.find(entry->guid);
  if (job == nullptr) {
    AppMessageBox(run.ownerWindow(), kInternalError, MB_ICONSTOP);
    return kWorkerNoRecord;
  }
  Message first;
  if (peekMessage(first, false) && first.window == 0 && first.id == WM_TEST_CANCEL) {
    peekMessage(first, true);
    return kWorkerCancelled;
  }
  // The probe library takes the mode from the thread that starts a probe: this one.
  setThreadProbeMode(run.overlappedProbes ? ProbeMode::Overlapped : ProbeMode::OneAtATime);
  setThreadResolveFamilies(run.addressFamilies);
  const int exitCode = TestWorker(run, *job).run();
  // What a cancelled probe posted is still queued: the text keys of its IPv6 addresses go back
  // to the table rather than die with this thread's queue.
  Message left;
  while (peekMessage(left, true)) {
    if (left.window != 0) continue;
    if (left.id == PM_RESOLVE_ADDRESS6) textTableRemove(static_cast<std::uint16_t>(left.wParam));
    if (left.id == PM_TRACE_HOP6 && left.lParam != 0) textTableRemove(static_cast<std::uint16_t>(left.lParam));
  }
  return exitCode;
}

}  // namespace qv::engine
