#include "app_message_box.h"

#include <iostream>
#include <mutex>

namespace qv {
namespace {

std::mutex& presenterMutex() {
  static std::mutex m;
  return m;
}

MessageBoxPresenter& presenter() {
  static MessageBoxPresenter p;
  return p;
}

}  // namespace

int AppMessageBox(WindowHandle owner, std::string_view text, MessageBoxStyleWord style) {
  MessageBoxPresenter show;
  {
    std::lock_guard lock(presenterMutex());
    show = presenter();
  }
  if (show) return show(owner, text, style);
  std::cerr << kAppCaption << ": " << text << std::endl;
  return IDOK;
}

void setMessageBoxPresenter(MessageBoxPresenter p) {
  std::lock_guard lock(presenterMutex());
  presenter() = std::move(p);
}

}  // namespace qv
