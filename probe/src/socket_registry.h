// Which socket object owns which socket: the sink finds the object of an event or timer here.
#pragma once

#include <map>
#include <mutex>

namespace qv::probe {

class CBaseSocket;

class SocketRegistry {
 public:
  static SocketRegistry& instance();

  void enter(int socket, CBaseSocket* object);  // replaces any entry of that socket
  void remove(int socket);
  CBaseSocket* find(int socket) const;

 private:
  mutable std::mutex mutex_;  // one socket probe at a time, but a misuse must not corrupt the map
  std::map<int, CBaseSocket*> objects_;
};

}  // namespace qv::probe
