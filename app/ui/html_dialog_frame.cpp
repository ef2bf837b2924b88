// The frame the program draws around the page: its edges, the close and minimize buttons (painted,
// and as focusable widgets over the paint), the pointer's presses, moves and drags on it.
#include <gtk/gtk.h>

#include "frame_images.h"
#include "html_dialog.h"
#include "test_hooks.h"

namespace qv::ui {

void HtmlDialog::addFrameButtons() {
  if (auto where = closeButtonRect()) closeWidget_ = addFrameButton(*where, "Close", onCloseClicked);
  if (auto where = minimizeButtonRect()) minimizeWidget_ = addFrameButton(*where, "Minimize", onMinimizeClicked);
}

GtkWidget* HtmlDialog::addFrameButton(const Rect& where, const char* name, void (*clicked)(GtkButton*, gpointer)) {
  GtkWidget* button = gtk_button_new();
  gtk_widget_set_can_focus(button, TRUE);
  gtk_widget_set_tooltip_text(button, name);
  atk_object_set_name(gtk_widget_get_accessible(button), name);
  // Exactly the painted button's size: the theme's padding and least sizes would make it larger.
  static GtkCssProvider* css = [] {
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(
        provider, "button { min-width: 0; min-height: 0; padding: 0; margin: 0; border: none; }", -1, nullptr);
    return provider;
  }();
  gtk_style_context_add_provider(gtk_widget_get_style_context(button), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  gtk_widget_set_size_request(button, where.width(), where.height());
  // The frame paints the button's images and its focus; the widget itself draws nothing.
  g_signal_connect(button, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer) -> gboolean { return TRUE; }),
                   nullptr);
  // The pointer's presses and moves reach the frame, which keeps its own rules for them.
  g_signal_connect_after(button, "realize", G_CALLBACK(+[](GtkWidget* widget, gpointer) {
                           if (GdkWindow* input = gtk_button_get_event_window(GTK_BUTTON(widget)))
                             gdk_window_set_pass_through(input, TRUE);
                         }),
                         nullptr);
  auto redraw = +[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
    static_cast<HtmlDialog*>(self)->queueFrameDraw();
    return FALSE;
  };
  g_signal_connect(button, "focus-in-event", G_CALLBACK(redraw), this);
  g_signal_connect(button, "focus-out-event", G_CALLBACK(redraw), this);
  g_signal_connect(button, "clicked", G_CALLBACK(clicked), this);
  gtk_fixed_put(GTK_FIXED(layout_), button, where.left, where.top);
  gtk_widget_show(button);
  return button;
}

void HtmlDialog::onCloseClicked(GtkButton*, gpointer data) {
  testJournal("frame close");
  static_cast<HtmlDialog*>(data)->onClose();
}

void HtmlDialog::onMinimizeClicked(GtkButton*, gpointer data) { static_cast<HtmlDialog*>(data)->minimize(); }

void HtmlDialog::minimize() {
  testJournal("frame minimize");
  gtk_window_iconify(window_);
}

// A dotted line around the frame button that has the keyboard's focus.
void HtmlDialog::paintFocus(cairo_t* cr) {
  for (GtkWidget* button : {closeWidget_, minimizeWidget_}) {
    if (!button || !gtk_widget_has_focus(button)) continue;
    GtkAllocation a;
    gtk_widget_get_allocation(button, &a);
    cairo_save(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 1);
    const double dash[] = {1, 1};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_rectangle(cr, a.x - 1.5, a.y - 1.5, a.width + 3, a.height + 3);
    cairo_stroke(cr);
    cairo_restore(cr);
  }
}

void HtmlDialog::paintEdges(cairo_t* cr) {
  const FrameMetrics m = frameMetrics();
  const int w = width(), h = height(), s = scale();
  paintPiece(cr, frameBitmap("frame_left.png", s), {0, m.top, m.left, h - m.bottom});
  paintPiece(cr, frameBitmap("frame_right.png", s), {w - m.right, m.top, w, h - m.bottom});
  paintPiece(cr, frameBitmap("frame_bottom.png", s), {m.left, h - m.bottom, w - m.right, h});
  paintPiece(cr, frameBitmap("frame_bottom_left.png", s), {0, h - m.bottom, m.left, h});
  paintPiece(cr, frameBitmap("frame_bottom_right.png", s), {w - m.right, h - m.bottom, w, h});
}

void HtmlDialog::paintFrame(cairo_t* cr) { paintEdges(cr); }

gboolean HtmlDialog::onDraw(GtkWidget*, cairo_t* cr, gpointer data) {
  auto* self = static_cast<HtmlDialog*>(data);
  self->paintFrame(cr);
  self->paintFocus(cr);
  return FALSE;
}

bool HtmlDialog::ownEvent(GdkWindow* window) const { return window == gtk_widget_get_window(GTK_WIDGET(window_)); }

FrameHit HtmlDialog::hitAt(double x, double y) const {
  return hitTest(frameMetrics(), closeButtonRect(), minimizeButtonRect(), width(), height(), static_cast<int>(x),
                 static_cast<int>(y));
}

gboolean HtmlDialog::onButtonPress(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<HtmlDialog*>(data);
  if (!self->ownEvent(event->window)) return FALSE;
  const FrameHit hit = self->hitAt(event->x, event->y);
  if (hit == FrameHit::Page) return FALSE;
  // No menu on the right button, no double-click actions: only the left button's press counts.
  if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) return TRUE;
  const FrameAction action = self->buttons_.press(hit);
  self->queueFrameDraw();
  if (action == FrameAction::Drag)
    gtk_window_begin_move_drag(self->window_, static_cast<gint>(event->button), static_cast<gint>(event->x_root),
                               static_cast<gint>(event->y_root), event->time);
  return TRUE;
}

gboolean HtmlDialog::onButtonRelease(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<HtmlDialog*>(data);
  if (!self->ownEvent(event->window)) return FALSE;
  const FrameHit hit = self->hitAt(event->x, event->y);
  if (event->button != GDK_BUTTON_PRIMARY) return hit == FrameHit::Page ? FALSE : TRUE;
  const FrameAction action = self->buttons_.release(hit);
  self->queueFrameDraw();
  if (action == FrameAction::Close) {
    testJournal("frame close");
    self->onClose();
  } else if (action == FrameAction::Minimize) {
    self->minimize();
  }
  return hit == FrameHit::Page ? FALSE : TRUE;
}

gboolean HtmlDialog::onMotion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  auto* self = static_cast<HtmlDialog*>(data);
  // Over the page's own window: out of the frame.
  const FrameHit hit = self->ownEvent(event->window) ? self->hitAt(event->x, event->y) : FrameHit::Page;
  // The page and the world outside are both "out of the frame": a press held there is forgotten.
  if (hit == FrameHit::Page || hit == FrameHit::Outside) self->buttons_.leave();
  else self->buttons_.move(hit, (event->state & GDK_BUTTON1_MASK) != 0);
  self->queueFrameDraw();
  return hit == FrameHit::Page ? FALSE : TRUE;
}

gboolean HtmlDialog::onLeave(GtkWidget*, GdkEventCrossing*, gpointer data) {
  auto* self = static_cast<HtmlDialog*>(data);
  self->buttons_.leave();
  self->queueFrameDraw();
  return FALSE;
}

gboolean HtmlDialog::onDelete(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<HtmlDialog*>(data)->onClose();
  return TRUE;  // the dialog ends itself
}

}  // namespace qv::ui
