// The keyboard's focus between the page and the frame's buttons. The engine takes Tab through the
// page's fields itself and hands the focus to the window past the last field (or before the
// first); from there the window takes Tab itself, onto the frame's buttons and back to a field.
// Left to GTK, the focus would also rest on the page as a whole, where nothing shows it.
#include <algorithm>

#include "html_dialog.h"

namespace qv::ui {
namespace {

constexpr std::size_t kKeysKept = 8;

}  // namespace

std::vector<GtkWidget*> HtmlDialog::frameFocusOrder() const {
  // Left to right, as they sit on the frame.
  std::vector<GtkWidget*> order;
  for (GtkWidget* button : {minimizeWidget_, closeWidget_})
    if (button) order.push_back(button);
  return order;
}

void HtmlDialog::focusStop(const FocusStop& stop) {
  const auto order = frameFocusOrder();
  if (stop.kind == FocusStop::Kind::Button && stop.button < order.size()) {
    gtk_widget_grab_focus(order[stop.button]);
    return;
  }
  if (!view_) return;
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  // The engine would start from where the focus left the page (its end), not from the field the
  // user comes back to: the page is told which field that is. The script runs before any key
  // that follows reaches the page.
  const bool first = stop.kind == FocusStop::Kind::PageFirst;
  runScript(resourceText("focus_edge.js") + (first ? "FocusEdge.enter(true);" : "FocusEdge.enter(false);"));
}

gboolean HtmlDialog::onFocusMove(GtkWidget*, GtkDirectionType direction, gpointer data) {
  auto* self = static_cast<HtmlDialog*>(data);
  if (direction != GTK_DIR_TAB_FORWARD && direction != GTK_DIR_TAB_BACKWARD) return FALSE;
  if (!self->view_ || gtk_window_get_focus(self->window_) != GTK_WIDGET(self->view_)) return FALSE;
  // The page lets the focus go. The key that did it comes back from the engine as not taken,
  // and would move the focus once more.
  self->handedOn_ = std::move(self->pageKeys_);
  self->pageKeys_.clear();
  self->focusStop(nextFocusStop(std::nullopt, direction == GTK_DIR_TAB_FORWARD, self->frameFocusOrder().size()));
  return TRUE;
}

bool HtmlDialog::takeFocusKey(const GdkEventKey* event) {
  const KeyStamp stamp{event->keyval, event->time, event->hardware_keycode};
  if (auto back = std::find(handedOn_.begin(), handedOn_.end(), stamp); back != handedOn_.end()) {
    handedOn_.erase(back);
    // The engine passes the next key it is given straight on to the window, unseen by the page,
    // taking it for this one coming back. Given this one, it stops waiting for it.
    if (view_) gtk_widget_event(GTK_WIDGET(view_), reinterpret_cast<GdkEvent*>(const_cast<GdkEventKey*>(event)));
    return true;
  }
  GtkWidget* focus = gtk_window_get_focus(window_);
  if (view_ && focus == GTK_WIDGET(view_)) {
    pageKeys_.push_back(stamp);
    if (pageKeys_.size() > kKeysKept) pageKeys_.pop_front();
    return false;
  }
  const int direction = tabDirection(event->keyval, (event->state & GDK_SHIFT_MASK) != 0);
  if (direction == 0) return false;
  const auto order = frameFocusOrder();
  const auto at = std::find(order.begin(), order.end(), focus);
  if (at == order.end()) return false;
  focusStop(nextFocusStop(static_cast<std::size_t>(at - order.begin()), direction > 0, order.size()));
  return true;
}

}  // namespace qv::ui
