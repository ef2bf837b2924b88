#include "window_registry.h"

#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "thread_record.h"

namespace qv {
namespace detail {
namespace {

struct ClassRecord {
  WindowProc proc;
  int windows = 0;
};

struct WindowTable {
  std::mutex mutex;
  std::unordered_map<WindowHandle, std::shared_ptr<WindowRecord>> windows;
  std::map<std::string, ClassRecord, std::less<>> classes;
  WindowHandle next = 0x10000;
};

WindowTable& table() {
  static auto* instance = new WindowTable;
  return *instance;
}

WindowHandle insertWindow(WindowProc proc, std::string className, std::string_view title) {
  auto record = currentRecord();
  if (!record || !proc) return 0;
  auto window = std::make_shared<WindowRecord>();
  window->owner = record->id();
  window->ownerRecord = record;
  window->proc = std::move(proc);
  window->className = std::move(className);
  window->title = std::string(title);
  auto& t = table();
  std::lock_guard lock(t.mutex);
  WindowHandle handle = t.next++;
  while (handle == 0 || t.windows.count(handle) != 0) handle = t.next++;
  window->handle = handle;
  if (!window->className.empty()) {
    auto cls = t.classes.find(window->className);
    if (cls == t.classes.end()) return 0;
    ++cls->second.windows;
  }
  t.windows.emplace(handle, std::move(window));
  return handle;
}

// Removes the window from the table; its timers and selections go with it when the caller is
// the owner (the only thread that may touch them).
void eraseWindow(const std::shared_ptr<WindowRecord>& window) {
  if (!window->className.empty()) {
    auto cls = table().classes.find(window->className);
    if (cls != table().classes.end()) --cls->second.windows;
  }
  table().windows.erase(window->handle);
}

}  // namespace

std::shared_ptr<WindowRecord> findWindow(WindowHandle window) {
  auto& t = table();
  std::lock_guard lock(t.mutex);
  auto it = t.windows.find(window);
  return it == t.windows.end() ? nullptr : it->second;
}

LResult callWindowProc(const Message& message) {
  auto window = findWindow(message.window);
  if (!window) return 0;
  return window->proc(message.window, message.id, message.wParam, message.lParam);
}

void destroyWindowsOwnedBy(ThreadId owner) {
  auto& t = table();
  std::lock_guard lock(t.mutex);
  std::vector<std::shared_ptr<WindowRecord>> owned;
  for (auto& [handle, window] : t.windows)
    if (window->owner == owner) owned.push_back(window);
  for (auto& window : owned) eraseWindow(window);
}

}  // namespace detail

LResult defWindowProc(WindowHandle, std::uint32_t, WParam, LParam) { return 0; }

bool registerWindowClass(std::string_view className, WindowProc proc) {
  if (className.empty() || !proc) return false;
  auto& t = detail::table();
  std::lock_guard lock(t.mutex);
  if (t.classes.find(className) != t.classes.end()) return false;
  t.classes.emplace(std::string(className), detail::ClassRecord{std::move(proc), 0});
  return true;
}

bool unregisterWindowClass(std::string_view className) {
  auto& t = detail::table();
  std::lock_guard lock(t.mutex);
  auto it = t.classes.find(className);
  if (it == t.classes.end() || it->second.windows != 0) return false;
  t.classes.erase(it);
  return true;
}

WindowHandle createWindow(std::string_view className, std::string_view title) {
  WindowProc proc;
  {
    auto& t = detail::table();
    std::lock_guard lock(t.mutex);
    auto it = t.classes.find(className);
    if (it == t.classes.end()) return 0;
    proc = it->second.proc;
  }
  return detail::insertWindow(std::move(proc), std::string(className), title);
}

WindowHandle createWindow(WindowProc proc, std::string_view title) {
  return detail::insertWindow(std::move(proc), {}, title);
}

bool destroyWindow(WindowHandle window) {
  auto* self = detail::currentRecordIfAny();
  if (!self) return false;
  {
    auto& t = detail::table();
    std::lock_guard lock(t.mutex);
    auto it = t.windows.find(window);
    if (it == t.windows.end() || it->second->owner != self->id()) return false;
    auto record = it->second;
    detail::eraseWindow(record);
  }
  self->timers.dropWindow(window);
  self->sockets.dropWindow(window);
  return true;
}

bool isWindow(WindowHandle window) { return window != 0 && detail::findWindow(window) != nullptr; }

ThreadId windowThreadId(WindowHandle window) {
  auto record = detail::findWindow(window);
  return record ? record->owner : 0;
}

std::string windowTitle(WindowHandle window) {
  auto record = detail::findWindow(window);
  return record ? record->title : std::string();
}

namespace {
detail::ThreadRecord* ownerOfHere(WindowHandle window) {
  auto* self = detail::currentRecordIfAny();
  auto record = detail::findWindow(window);
  if (!self || !record || record->owner != self->id()) return nullptr;
  return self;
}
}  // namespace

bool setTimer(WindowHandle window, std::uintptr_t timerId, std::uint32_t periodMs) {
  auto* self = ownerOfHere(window);
  if (!self) return false;
  self->timers.set(window, timerId, periodMs, detail::monotonicMs());
  return true;
}

bool killTimer(WindowHandle window, std::uintptr_t timerId) {
  auto* self = ownerOfHere(window);
  return self != nullptr && self->timers.kill(window, timerId);
}

}  // namespace qv
