#include "socket_registry.h"

namespace qv::probe {

SocketRegistry& SocketRegistry::instance() {
  static SocketRegistry registry;
  return registry;
}

void SocketRegistry::enter(int socket, CBaseSocket* object) {
  std::lock_guard lock(mutex_);
  objects_[socket] = object;
}

void SocketRegistry::remove(int socket) {
  std::lock_guard lock(mutex_);
  objects_.erase(socket);
}

CBaseSocket* SocketRegistry::find(int socket) const {
  std::lock_guard lock(mutex_);
  auto it = objects_.find(socket);
  return it == objects_.end() ? nullptr : it->second;
}

}  // namespace qv::probe
