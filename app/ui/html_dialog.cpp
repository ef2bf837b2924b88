// The dialog's life: its window made to its template's size, the modal run, and the window shown
// only once its page has painted. The frame is in html_dialog_frame.cpp, the web view and what
// its pages may do in html_dialog_view.cpp, the channel between page and program in
// html_dialog_channel.cpp.
#include "html_dialog.h"

#include <algorithm>

#include "dialog_resources.h"
#include "host_flags.h"
#include "qv/platform/message_queue.h"
#include "qv/platform/window.h"
#include "resource_address.h"
#include "test_hooks.h"
#include "window_fit.h"

namespace qv::ui {
namespace {

std::vector<HtmlDialog*>& liveDialogs() {
  static std::vector<HtmlDialog*> dialogs;
  return dialogs;
}

// The work area of the owner's monitor, or of the primary one; empty when none is known.
Rect workAreaFor(GtkWindow* owner) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return {};
  GdkMonitor* monitor = nullptr;
  if (owner && gtk_widget_get_window(GTK_WIDGET(owner)))
    monitor = gdk_display_get_monitor_at_window(display, gtk_widget_get_window(GTK_WIDGET(owner)));
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return {};
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  return {area.x, area.y, area.x + area.width, area.y + area.height};
}

}  // namespace

HtmlDialog::HtmlDialog(int dialogTemplate, int page, GtkWindow* owner)
    : template_(dialogTemplate), page_(page), owner_(owner) {
  if (auto t = qv::ui::dialogTemplate(dialogTemplate)) title_ = t->caption;
  liveDialogs().push_back(this);
}

HtmlDialog::~HtmlDialog() {
  auto& dialogs = liveDialogs();
  dialogs.erase(std::remove(dialogs.begin(), dialogs.end(), this), dialogs.end());
}

const std::vector<HtmlDialog*>& HtmlDialog::dialogs() { return liveDialogs(); }

void HtmlDialog::setHtml(std::string text) {
  page_ = 0;
  pendingHtml_ = std::move(text);
}

int HtmlDialog::runModal() {
  const auto layout = dialogTemplate(template_);
  if (!layout) return -1;
  ended_ = false;
  firstPageLoaded_ = false;
  result_ = -1;

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  g_object_ref_sink(window_);
  gtk_window_set_decorated(window_, FALSE);
  gtk_window_set_title(window_, title_.c_str());
  // Every dialog keeps its template's size: the window manager may neither resize nor maximise
  // it. Only a work area too small for it cuts it, and then its page scrolls.
  // (The least and the largest size the same, rather than GTK's not-resizable, which would size
  // the window by the page's natural size.)
  const int designWidth = designSize_ ? designSize_->first : layout->width;
  const int designHeight = designSize_ ? designSize_->second : layout->height;
  design_ = {designWidth, designHeight, false};
  fit_ = fitWindow(designWidth, designHeight, workAreaFor(owner_));
  GdkGeometry fixed{};
  fixed.min_width = fixed.max_width = fit_.width;
  fixed.min_height = fixed.max_height = fit_.height;
  gtk_window_set_geometry_hints(window_, nullptr, &fixed, GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  g_object_set_data(G_OBJECT(window_), "qv-fixed-size", GINT_TO_POINTER(1));
  gtk_window_set_default_size(window_, fit_.width, fit_.height);
  gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  gtk_widget_set_app_paintable(GTK_WIDGET(window_), TRUE);
  if (owner_) {
    gtk_window_set_transient_for(window_, owner_);
    gtk_window_set_modal(window_, TRUE);
    // The owner takes no input from here on, not only once the window shows (a modal window
    // grabs when it is shown, its page loaded): a second click of a double click, or a click
    // while the page loads, must not reach the owner's page.
    gtk_grab_add(GTK_WIDGET(window_));
    ++modalRunCount_;
  }
  gtk_widget_add_events(GTK_WIDGET(window_), GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                                 GDK_LEAVE_NOTIFY_MASK);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(onKeyPress), this);
  g_signal_connect(window_, "focus", G_CALLBACK(onFocusMove), this);
  g_signal_connect_after(window_, "draw", G_CALLBACK(onDraw), this);
  g_signal_connect(window_, "button-press-event", G_CALLBACK(onButtonPress), this);
  g_signal_connect(window_, "button-release-event", G_CALLBACK(onButtonRelease), this);
  g_signal_connect(window_, "motion-notify-event", G_CALLBACK(onMotion), this);
  g_signal_connect(window_, "leave-notify-event", G_CALLBACK(onLeave), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(onDelete), this);

  // The window exists from here on, hidden until its page is ready.
  gtk_widget_realize(GTK_WIDGET(window_));
  handle_ = createWindow([this](WindowHandle, std::uint32_t id, WParam w, LParam l) { return windowProc(id, w, l); });
  cancellable_ = g_cancellable_new();
  running_ = true;
  initDialog();
  // What a dialog's own steps asked for does not change the size it was fitted to.
  gtk_window_resize(window_, fit_.width, fit_.height);

  if (!ended_) {
    loop_ = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop_);
    g_main_loop_unref(loop_);
    loop_ = nullptr;
  }

  gtk_widget_hide(GTK_WIDGET(window_));
  gtk_grab_remove(GTK_WIDGET(window_));
  if (revealTimer_ != 0) g_source_remove(revealTimer_);
  revealTimer_ = 0;
  hiddenUntilPainted_ = false;
  onDestroy();
  running_ = false;
  g_cancellable_cancel(cancellable_);
  g_clear_object(&cancellable_);
  pageMessages_.clear();
  disconnectView();
  g_signal_handlers_disconnect_by_data(window_, this);
  // The window under this one comes forward: the dialog that was open before it (two error
  // questions at once), else the owner.
  GtkWindow* under = owner_;
  for (HtmlDialog* d : liveDialogs())
    if (d != this && d->running_ && d->window_ && d->window_ != owner_ && gtk_window_get_modal(d->window_))
      under = d->window_;
  if (under) gtk_window_present(under);
  gtk_widget_destroy(GTK_WIDGET(window_));
  g_clear_object(&window_);
  view_ = nullptr;
  layout_ = nullptr;
  closeWidget_ = minimizeWidget_ = nullptr;
  content_ = nullptr;
  destroyWindow(handle_);
  handle_ = 0;
  return result_;
}

void HtmlDialog::endDialog(int value) {
  result_ = value;
  ended_ = true;
  if (loop_) g_main_loop_quit(loop_);
}

void HtmlDialog::initDialog() {
  createView();
  if (pendingHtml_) loadPage(kBlankPage);
  else if (page_ != 0) loadPage(page_);
}
void HtmlDialog::loadPage(int page) {
  const std::string name = pageName(page);
  if (!view_ || name.empty()) return;
  requestedAddress_ = resourceAddress(name);
  webkit_web_view_load_uri(view_, requestedAddress_.c_str());
}

std::uint32_t HtmlDialog::hostFlags(std::uint32_t defaults) const { return defaults | kHostAdded; }

void HtmlDialog::showWhenReady() {
  if (!isVisible()) postMessage(handle_, WM_SHOWPAGE, 0, 0);
}

// A window appears only with its page painted. The page paints only while its window is mapped,
// so the window is first mapped with no pixel of it on the screen (an empty shape, which lets
// the pointer through too) and takes its whole shape once the page has drawn two frames.
void HtmlDialog::show() {
  if (isVisible()) {
    if (!hiddenUntilPainted_) gtk_window_present(window_);
    return;
  }
  hiddenUntilPainted_ = true;
  g_object_set_data(G_OBJECT(window_), "qv-hidden-until-painted", GINT_TO_POINTER(1));
  cairo_region_t* nothing = cairo_region_create();
  gtk_widget_shape_combine_region(GTK_WIDGET(window_), nothing);
  gtk_widget_input_shape_combine_region(GTK_WIDGET(window_), nothing);
  cairo_region_destroy(nothing);
  gtk_widget_show(GTK_WIDGET(window_));
  // A page that never gets to paint (its engine gone) still shows, as it is, after a while.
  revealTimer_ = g_timeout_add(
      kRevealLatestMs,
      [](gpointer self) -> gboolean {
        static_cast<HtmlDialog*>(self)->revealTimer_ = 0;
        static_cast<HtmlDialog*>(self)->reveal();
        return G_SOURCE_REMOVE;
      },
      this);
  webkit_web_view_call_async_javascript_function(
      view_, "await new Promise(function (r) { requestAnimationFrame(function () { requestAnimationFrame(r); }); });",
      -1, nullptr, nullptr, nullptr, cancellable_,
      [](GObject* view, GAsyncResult* result, gpointer self) {
        GError* error = nullptr;
        if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result,
                                                                                    &error))
          g_object_unref(value);
        const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        g_clear_error(&error);
        if (!cancelled) static_cast<HtmlDialog*>(self)->reveal();
      },
      this);
}

void HtmlDialog::reveal() {
  if (!hiddenUntilPainted_ || !window_) return;
  hiddenUntilPainted_ = false;
  if (revealTimer_ != 0) g_source_remove(revealTimer_);
  revealTimer_ = 0;
  g_object_set_data(G_OBJECT(window_), "qv-hidden-until-painted", nullptr);
  gtk_widget_shape_combine_region(GTK_WIDGET(window_), nullptr);
  gtk_widget_input_shape_combine_region(GTK_WIDGET(window_), nullptr);
  // Painted at once from what the page has drawn, not a frame later over a black area.
  gtk_widget_queue_draw(GTK_WIDGET(window_));
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gdk_window_process_updates(gtk_widget_get_window(GTK_WIDGET(window_)), TRUE);
  G_GNUC_END_IGNORE_DEPRECATIONS
  gdk_display_flush(gtk_widget_get_display(GTK_WIDGET(window_)));
  gtk_window_present(window_);
  testJournal("shown " + title_);
}

bool HtmlDialog::isVisible() const { return window_ && gtk_widget_get_visible(GTK_WIDGET(window_)); }

int HtmlDialog::width() const {
  int w = 0, h = 0;
  gtk_window_get_size(window_, &w, &h);
  return w;
}

int HtmlDialog::scale() const { return window_ ? gtk_widget_get_scale_factor(GTK_WIDGET(window_)) : 1; }

int HtmlDialog::height() const {
  int w = 0, h = 0;
  gtk_window_get_size(window_, &w, &h);
  return h;
}

LResult HtmlDialog::windowProc(std::uint32_t id, WParam, LParam) {
  if (id == WM_SHOWPAGE && window_) show();
  return 0;
}

void HtmlDialog::OnPageCommand(const std::string&, const std::vector<std::string>&) {}

void HtmlDialog::setTitle(const std::string& title) {
  title_ = title;
  if (!window_) return;
  gtk_window_set_title(window_, title_.c_str());
  queueFrameDraw();
}

void HtmlDialog::queueFrameDraw() {
  if (window_) gtk_widget_queue_draw(GTK_WIDGET(window_));
}

}  // namespace qv::ui
