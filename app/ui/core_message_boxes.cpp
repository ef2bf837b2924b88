#include "core_message_boxes.h"

#include <string>

#include "common/app_message_box.h"
#include "html_dialog.h"
#include "message_dialog.h"
#include "qv/platform/message_queue.h"
#include "qv/platform/window.h"

namespace qv::ui {
namespace {

constexpr std::uint32_t kShowMessageBox = WM_USER + 2100;

struct Request {
  WindowHandle owner;
  std::string text;
  MessageBoxStyleWord style;
};

int show(const Request& request) {
  GtkWindow* owner = nullptr;
  for (HtmlDialog* dialog : HtmlDialog::dialogs())
    if (dialog->handle() == request.owner) owner = dialog->window();
  return showMessageDialog(owner, request.text, request.style);
}

}  // namespace

void presentCoreMessageBoxes() {
  const ThreadId uiThread = currentThreadId();
  const WindowHandle carrier = createWindow([](WindowHandle, std::uint32_t id, WParam, LParam l) -> LResult {
    return id == kShowMessageBox ? show(*reinterpret_cast<const Request*>(l)) : 0;
  });
  setMessageBoxPresenter(
      [uiThread, carrier](WindowHandle owner, std::string_view text, MessageBoxStyleWord style) -> int {
        Request request{owner, std::string(text), style};
        if (currentThreadId() == uiThread) return show(request);
        return static_cast<int>(sendMessage(carrier, kShowMessageBox, 0, reinterpret_cast<LParam>(&request)));
      });
}

}  // namespace qv::ui
