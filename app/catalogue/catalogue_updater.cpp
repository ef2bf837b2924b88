#include "catalogue_updater.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "common/settings_store.h"
#include "netrc.h"
#include "qv/platform/message_queue.h"
#include "qv/platform/window.h"
#include "update_messages.h"

namespace qv::catalogue {
namespace {

std::mutex refusalLock;
std::string refusal;  // under refusalLock

void setRefusal(const std::string& why) {
  std::lock_guard lock(refusalLock);
  refusal = why;
}

std::filesystem::path netrcPath() {
  std::string setting = SettingsStore::readText("updateNetrc");
  if (!setting.empty()) return setting;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home ? home : "") / ".netrc";
}

}  // namespace

std::uint32_t counterValue(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint32_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');  // wraps like a 32-bit counter
  return negative ? 0u - value : value;
}

CatalogueUpdater::CatalogueUpdater(WindowHandle mainWindow)
    : mainWindow_(mainWindow), lastCounter_(static_cast<std::uint32_t>(SettingsStore::readSetting("LastUpdate", 0))) {}

CatalogueUpdater::~CatalogueUpdater() {
  if (window_ != 0) destroyWindow(window_);
}

int CatalogueUpdater::run() {
  window_ = createWindow([this](WindowHandle, std::uint32_t id, WParam, LParam) { return onMessage(id); });
  if (window_ == 0) {
    finish(kUpdateFailed);
  } else {
    setTimer(window_, kUpdateClock, kUpdateClockMs);
    postMessage(window_, WM_UPDATESTART, 0, 0);
  }
  for (;;) {
    Message message;
    while (peekMessage(message, true)) {
      if (message.window == 0 && message.id == WM_UPDATESTOP) {
        finish(static_cast<int>(static_cast<std::intptr_t>(message.wParam)));
      } else if (message.window == 0 && message.id == WM_UPDATEQUIT) {
        return static_cast<int>(static_cast<std::intptr_t>(message.wParam));
      } else if (message.id == WM_QUIT) {
        finish(kUpdateFailed);
      } else {
        dispatchMessage(message);
      }
    }
    // Wait for the next message, or for the request under way to move on.
    if (session_ && session_->busy()) {
      const auto outcome = session_->wait(messageQueueFd(), nextTimerDueMs());
      if (outcome == FtpSession::Outcome::Completed) postMessage(window_, WM_UPDATESTEP, 0, 0);
      if (outcome == FtpSession::Outcome::Failed) postMessage(window_, WM_UPDATEFAIL, 0, 0);
    } else {
      waitMessage(-1);
    }
  }
}

LResult CatalogueUpdater::onMessage(std::uint32_t id) {
  if (finished_) return 0;  // later events of this update are dropped
  switch (id) {
    case WM_TIMER: tick(); break;
    case WM_UPDATESTART: start(); break;
    case WM_UPDATESTEP: step(); break;
    case WM_UPDATECLOSED: closed(); break;
    case WM_UPDATEFAIL:
      killTimer(window_, kUpdateClock);
      finish(kUpdateFailed);
      break;
    default: break;
  }
  return 0;
}

void CatalogueUpdater::tick() {
  progress_ += 2;
  if (progress_ <= 100) {
    postMessage(mainWindow_, WM_UPDATESTATUS, static_cast<WParam>(progress_), 0);
    return;
  }
  killTimer(window_, kUpdateClock);
  finish(kUpdateFailed);
}

void CatalogueUpdater::start() {
  const std::string server = SettingsStore::readText("updateServer");
  const std::string account = SettingsStore::readText("updateAccount");
  setRefusal("");
  if (server.empty() || !isServerSetting(server)) {
    setRefusal(server.empty() ? "no update server is set (updateServer in " + SettingsStore::path().string() + ")"
                              : "the updateServer setting is not a host or host:port");
    return finish(kUpdateFailed);
  }
  const std::string host = server.substr(0, server.rfind(':') == std::string::npos ? server.size() : server.rfind(':'));
  const NetrcLookup credentials = readNetrcPassword(netrcPath(), host, account);
  if (!credentials.error.empty()) {  // a secret others can read is not used
    setRefusal(credentials.error);
    return finish(kUpdateFailed);
  }
  session_ = std::make_unique<FtpSession>(server, account, credentials.password.value_or(""));
  if (!session_->valid()) return finish(kUpdateFailed);
  state_ = State::Connecting;
  if (!session_->startLogin()) finish(kUpdateFailed);
}

void CatalogueUpdater::step() {
  switch (state_) {
    case State::Connecting:
      state_ = State::OpeningCounter;
      if (!session_->startSize(kCounterPath)) finish(kUpdateFailed);
      break;
    case State::OpeningCounter:
      if (session_->size() < 1 || session_->size() > 10) return finish(kUpdateFailed);
      expectedSize_ = static_cast<std::size_t>(session_->size());
      state_ = State::ReadingCounter;
      if (!session_->startRead(kCounterPath, expectedSize_, counterText_)) finish(kUpdateFailed);
      break;
    case State::ReadingCounter:
      // The file is complete once its read request has ended: that is its closing.
      state_ = State::ClosingCounter;
      postMessage(window_, WM_UPDATECLOSED, 0, 0);
      break;
    case State::OpeningCatalogue:
      if (session_->size() < 1 || session_->size() > 10000) return finish(kUpdateFailed);
      expectedSize_ = static_cast<std::size_t>(session_->size());
      state_ = State::ReadingCatalogue;
      if (!session_->startRead(kCataloguePath, expectedSize_, catalogue_)) finish(kUpdateFailed);
      break;
    case State::ReadingCatalogue:
      state_ = State::ClosingCatalogue;
      postMessage(window_, WM_UPDATECLOSED, 0, 0);
      break;
    default: break;  // not a step of this state
  }
}

void CatalogueUpdater::closed() {
  if (state_ == State::ClosingCounter) {
    const std::uint32_t counter = counterValue(std::string(counterText_.begin(), counterText_.end()));
    if (counter <= lastCounter_) return finish(kUpdateNothingNew);
    lastCounter_ = counter;
    state_ = State::OpeningCatalogue;
    if (!session_->startSize(kCataloguePath)) finish(kUpdateFailed);
  } else if (state_ == State::ClosingCatalogue) {
    state_ = State::Idle;
    finish(kUpdateDownloaded);
  }
}

void CatalogueUpdater::finish(int result) {
  if (finished_) return;
  finished_ = true;
  if (session_) session_->abandon();  // a request still under way is cut off now
  if (result == kUpdateDownloaded) {
    SettingsStore::writeSetting("LastUpdate", static_cast<std::int32_t>(lastCounter_));
    sendMessage(mainWindow_, WM_UPDATEDATA, catalogue_.size(), reinterpret_cast<LParam>(catalogue_.data()));
  } else {
    sendMessage(mainWindow_, WM_UPDATEDATA, 0, 0);
  }
  postMessage(mainWindow_, WM_UPDATESTATUS, 100, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  postMessage(mainWindow_, WM_UPDATEDONE, static_cast<WParam>(static_cast<std::intptr_t>(result)), 0);
  if (window_ != 0) {
    killTimer(window_, kUpdateClock);
    destroyWindow(window_);
    window_ = 0;
  }
  session_.reset();
  catalogue_.clear();
  catalogue_.shrink_to_fit();
  postThreadMessage(currentThreadId(), WM_UPDATEQUIT, static_cast<WParam>(static_cast<std::intptr_t>(result)), 0);
}

CreatedThread startCatalogueUpdate(WindowHandle mainWindow) {
  return createThread(
      [mainWindow] {
        CatalogueUpdater updater(mainWindow);
        return updater.run();
      },
      false);
}

void stopCatalogueUpdate(ThreadId updateThread) {
  postThreadMessage(updateThread, WM_UPDATESTOP, static_cast<WParam>(static_cast<std::intptr_t>(-1)), 0);
}

std::string lastUpdateRefusal() {
  std::lock_guard lock(refusalLock);
  return refusal;
}

}  // namespace qv::catalogue
