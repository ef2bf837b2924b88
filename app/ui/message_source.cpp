#include "message_source.h"

#include <glib.h>

#include "qv/platform/message_queue.h"

namespace qv::ui {
namespace {

// Enough to empty a burst of progress posts, few enough that drawing and input go on meanwhile.
constexpr int kBatch = 64;

struct MessageSource {
  GSource source;
  GPollFD poll;
  bool moreQueued;  // the last dispatch stopped at its batch limit
};

gboolean prepare(GSource* source, gint* timeout) {
  auto* self = reinterpret_cast<MessageSource*>(source);
  if (self->moreQueued) {
    *timeout = 0;
    return TRUE;
  }
  *timeout = nextTimerDueMs();
  return *timeout == 0;
}

gboolean check(GSource* source) {
  auto* self = reinterpret_cast<MessageSource*>(source);
  return self->moreQueued || (self->poll.revents & G_IO_IN) || nextTimerDueMs() == 0;
}

gboolean dispatch(GSource* source, GSourceFunc, gpointer) {
  auto* self = reinterpret_cast<MessageSource*>(source);
  self->moreQueued = false;
  Message message;
  for (int i = 0; i < kBatch; ++i) {
    // Each look also answers sends that other threads are waiting on.
    if (!peekMessage(message, true)) return G_SOURCE_CONTINUE;
    dispatchMessage(message);
  }
  self->moreQueued = true;
  return G_SOURCE_CONTINUE;
}

GSourceFuncs kFuncs = {prepare, check, dispatch, nullptr, nullptr, nullptr};

}  // namespace

void attachMessageSource() {
  static GSource* attached = nullptr;
  if (attached) return;
  GSource* source = g_source_new(&kFuncs, sizeof(MessageSource));
  auto* self = reinterpret_cast<MessageSource*>(source);
  self->poll.fd = messageQueueFd();
  self->poll.events = G_IO_IN;
  self->moreQueued = false;
  g_source_add_poll(source, &self->poll);
  g_source_set_can_recurse(source, TRUE);
  g_source_set_name(source, "quorvane messages");
  g_source_attach(source, nullptr);
  attached = source;
}

}  // namespace qv::ui
