#include "qv/platform/message_queue.h"

#include "qv/platform/socket_select.h"
#include "thread_record.h"
#include "window_registry.h"

namespace qv {

ThreadId currentThreadId() {
  auto record = detail::currentRecord();
  return record ? record->id() : 0;
}

bool postMessage(WindowHandle window, std::uint32_t id, WParam wParam, LParam lParam) {
  auto record = detail::findWindow(window);
  if (!record) return false;
  auto owner = record->ownerRecord.lock();
  return owner && owner->post({window, id, wParam, lParam});
}

bool postThreadMessage(ThreadId thread, std::uint32_t id, WParam wParam, LParam lParam) {
  if (thread == 0) return false;
  auto record = detail::findRecord(thread);
  return record && record->post({0, id, wParam, lParam});
}

void postQuitMessage(int exitCode) {
  if (auto record = detail::currentRecord()) record->setQuit(exitCode);
}

LResult sendMessage(WindowHandle window, std::uint32_t id, WParam wParam, LParam lParam) {
  auto target = detail::findWindow(window);
  if (!target) return 0;
  auto self = detail::currentRecord();
  if (!self || target->owner == self->id()) return target->proc(window, id, wParam, lParam);
  auto owner = target->ownerRecord.lock();
  if (!owner) return 0;
  auto send = std::make_shared<detail::PendingSend>();
  send->message = {window, id, wParam, lParam};
  send->sender = self;
  if (!owner->enqueueSend(send)) return 0;
  self->waitForReply(*send);
  return send->result;
}

bool getMessage(Message& out) {
  auto record = detail::currentRecord();
  if (!record) {
    out = Message{0, WM_QUIT, 0, 0};
    return false;
  }
  record->retrieve(out, true, -1);
  return out.id != WM_QUIT;
}

bool peekMessage(Message& out, bool remove) {
  auto record = detail::currentRecord();
  return record && record->retrieve(out, remove, 0);
}

bool waitMessage(int timeoutMs) {
  auto record = detail::currentRecord();
  Message ignored;
  return record && record->retrieve(ignored, false, timeoutMs < 0 ? -1 : timeoutMs);
}

LResult dispatchMessage(const Message& message) {
  if (message.window == 0) return 0;
  const LResult result = detail::callWindowProc(message);
  if (auto* self = detail::currentRecordIfAny()) self->sockets.afterDispatch(message);
  return result;
}

int messageQueueFd() {
  auto record = detail::currentRecord();
  return record ? record->pollFd() : -1;
}

int nextTimerDueMs() {
  auto record = detail::currentRecord();
  return record ? record->msUntilNextTimer() : -1;
}

bool selectSocket(int socket, WindowHandle window, std::uint32_t messageId, std::uint32_t events) {
  auto* self = detail::currentRecordIfAny();
  auto target = detail::findWindow(window);
  if (!self) return false;
  if (events == 0) {
    WindowHandle selectedWindow = 0;
    std::uint32_t selectedMessage = 0;
    if (self->sockets.selectionOf(socket, selectedWindow, selectedMessage))
      self->dropSocketMessages(socket, selectedWindow, selectedMessage);
    return self->sockets.select(socket, window, messageId, 0);
  }
  if (!target || target->owner != self->id()) return false;
  return self->sockets.select(socket, window, messageId, events);
}

}  // namespace qv
