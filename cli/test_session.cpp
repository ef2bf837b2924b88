#include "test_session.h"

#include <unistd.h>

#include <iostream>
#include <map>
#include <memory>

#include "commands.h"
#include "engine/provider_worker.h"
#include "engine/test_messages.h"
#include "error_prompt.h"
#include "interrupt_watch.h"
#include "qv/platform/message_queue.h"
#include "qv/platform/window.h"
#include "reports/error_catalogue.h"
#include "run_display.h"

namespace qv::cli {
namespace {

using namespace qv::engine;

constexpr std::uint32_t kCancelAllMessage = WM_USER + 2000;

}  // namespace

int runTestSession(catalogue::ProviderCatalogue& catalogue, const catalogue::Provider* singleHost,
                   const SessionOptions& options, const std::function<int(TestRun&, bool cancelled)>& results) {
  RunDisplay display(!options.json && isatty(STDOUT_FILENO));
  std::ostream& talk = options.json ? std::cerr : std::cout;
  bool done = false, cancelled = false;
  std::map<std::int32_t, int> restarted;  // per provider, for --on-error restart
  std::unique_ptr<TestCoordinator> coordinator;
  std::unique_ptr<InterruptWatch> interrupts;
  const WindowHandle window = createWindow([&](WindowHandle, std::uint32_t id, WParam w, LParam l) -> LResult {
    const auto first = static_cast<std::uint32_t>(w);
    switch (id) {
      case WM_TEST_PROGRESS:
        display.setProgress(static_cast<std::int32_t>(first & 0xFFFF), static_cast<int>(first >> 16),
                            static_cast<int>(l));
        break;
      case WM_TEST_STAGE_FAILED:
        display.setOutcome(static_cast<std::int32_t>(first), static_cast<int>(l), RES_FAIL);
        break;
      case WM_TEST_STAGE_OK: display.setOutcome(static_cast<std::int32_t>(first), static_cast<int>(l), RES_OK); break;
      case WM_TEST_STAGE_CANCELLED:
        display.setOutcome(static_cast<std::int32_t>(first), static_cast<int>(l), RES_CANCELLED);
        break;
      case WM_TEST_STATUS: display.setTitle(reinterpret_cast<const char*>(l)); break;
      case WM_TEST_ALL_DONE: done = true; break;
      case kCancelAllMessage:
        if (!cancelled) coordinator->cancelAll();
        cancelled = true;
        break;
      case WM_TEST_ASK_ERROR: {
        const auto guid = coordinator->results() ? coordinator->results()->currentGuid.load() : 0;
        switch (options.onError) {
          case OnError::Continue: return kAnswerContinue;
          case OnError::Skip: return kAnswerSkip;
          case OnError::Restart: return restarted[guid]++ == 0 ? kAnswerRestart : kAnswerContinue;
          case OnError::Ask: {
            if (cancelled) return kAnswerSkip;
            display.pause();
            const auto entry = reports::ErrorCatalogue::instance().entryFor(static_cast<std::int32_t>(first));
            talk << errorQuestion(entry, reports::ErrorCatalogue::instance());
            const auto answer = readAnswerUnlessInterrupted(STDIN_FILENO, interrupts->interruptedFd(), talk);
            if (!answer) {
              // Ctrl+C cancels all here too; the provider in question is left where it stopped.
              talk << "\n";
              coordinator->cancelAll();
              cancelled = true;
            }
            display.resume();
            return answer.value_or(kAnswerSkip);
          }
        }
        return kAnswerContinue;
      }
      default: break;
    }
    return 0;
  });
  coordinator = std::make_unique<TestCoordinator>(window, display);
  if (options.prepare) options.prepare(*coordinator);
  interrupts = std::make_unique<InterruptWatch>(window, kCancelAllMessage);
  if (!interrupts->ok()) {
    std::cerr << "quorvane-cli: the tests could not be started\n";
    coordinator.reset();
    destroyWindow(window);
    return kSessionNotStarted;
  }
  if (!coordinator->beginRun(catalogue, singleHost)) {
    std::cerr << "quorvane-cli: the tests could not be started\n";
    coordinator->cancelAll();
    coordinator.reset();
    destroyWindow(window);
    return kSessionNotStarted;
  }
  while (!done) {
    Message m;
    if (waitMessage(100) && peekMessage(m, true)) dispatchMessage(m);
    if (cancelled && !coordinator->running()) done = true;
  }
  if (cancelled) talk << "Tests cancelled.\n";
  // The run is over: from here on (results, the report file) Ctrl+C and SIGTERM end the program
  // as usual instead of waiting in a queue that nobody reads any more.
  interrupts.reset();

  const int exitCode = results(*coordinator->results(), cancelled);
  coordinator.reset();  // waits for any thread that still winds down
  destroyWindow(window);
  return exitCode;
}

}  // namespace qv::cli
