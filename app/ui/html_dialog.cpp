#include "html_dialog.h"

#include <algorithm>

#include "message_dialog.h"
#include "dialog_resources.h"
#include "frame_images.h"
#include "host_flags.h"
#include "key_filter.h"
#include "qv/platform/message_queue.h"
#include "qv/platform/window.h"
#include "resource_address.h"
#include "test_hooks.h"
#include "web_engine.h"
#include "window_fit.h"

namespace qv::ui {
namespace {

constexpr const char* kChannel = "quorvane";

std::vector<HtmlDialog*>& liveDialogs() {
  static std::vector<HtmlDialog*> dialogs;
  return dialogs;
}

std::string resourceText(const char* name) {
  GBytes* bytes =
      g_resources_lookup_data((std::string(kResourcePrefix) + name).c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (!bytes) return {};
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string text(data, size);
  g_bytes_unref(bytes);
  return text;
}

std::string jsString(JSCValue* value) {
  char* text = jsc_value_to_string(value);
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

JSCValue* element(JSCValue* array, unsigned index) { return jsc_value_object_get_property_at_index(array, index); }

unsigned arrayLength(JSCValue* array) {
  JSCValue* length = jsc_value_object_get_property(array, "length");
  const auto n = static_cast<unsigned>(std::max(0, jsc_value_to_int32(length)));
  g_object_unref(length);
  return n;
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

std::string describe(const std::vector<ScriptValue>& arguments) {
  std::string text;
  for (const auto& a : arguments) {
    text += ' ';
    if (a.kind == ScriptValue::Kind::Text) text += "text:" + a.text;
    else if (a.kind == ScriptValue::Kind::Int32) text += "int:" + std::to_string(a.number);
    else text += "other";
  }
  return text;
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
  }
  gtk_widget_add_events(GTK_WIDGET(window_), GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                                 GDK_POINTER_MOTION_MASK | GDK_LEAVE_NOTIFY_MASK);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(onKeyPress), this);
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
  if (content_) {
    g_signal_handlers_disconnect_by_data(content_, this);
    if (!documentOnly_) webkit_user_content_manager_unregister_script_message_handler(content_, kChannel);
  }
  if (view_) g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(window_, this);
  // The window under this one comes forward: the dialog that was open before it (two error
  // questions at once), else the owner.
  GtkWindow* under = owner_;
  for (HtmlDialog* d : liveDialogs())
    if (d != this && d->running_ && d->window_ && d->window_ != owner_ && gtk_window_get_modal(d->window_)) under = d->window_;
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

void HtmlDialog::createView() {
  prepareWebEngine();
  content_ = webkit_user_content_manager_new();
  if (!documentOnly_) {
    // window.external hands each call to the program, in order with the page's commands.
    const std::string external = resourceText("external.js");
    WebKitUserScript* script =
        webkit_user_script_new(external.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_, script);
    webkit_user_script_unref(script);
  }
  const FrameMetrics m = frameMetrics();
  std::uint32_t flags = hostFlags(kHostDefaults);
  if (fit_.cut) flags &= ~kHostNoScrollBars;
  std::string css = hostStyleSheet(flags);
  if (fit_.cut) css += scrolledPageStyle(design_.width - m.left - m.right, design_.height - m.top - m.bottom);
  if (!css.empty()) {
    WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(css.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                              WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content_, sheet);
    webkit_user_style_sheet_unref(sheet);
  }
  if (!documentOnly_) {
    g_signal_connect(content_, (std::string("script-message-received::") + kChannel).c_str(),
                     G_CALLBACK(onScriptMessage), this);
    webkit_user_content_manager_register_script_message_handler(content_, kChannel);
  }

  // A document from outside gets a context with no way to the network, whatever it holds.
  view_ = WEBKIT_WEB_VIEW(documentOnly_ ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content_,
                                                       "web-context", documentWebContext(), nullptr)
                                        : g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content_, nullptr));
  g_object_unref(content_);  // the view keeps it
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_page_cache(settings, FALSE);
  webkit_settings_set_auto_load_images(settings, TRUE);
  if (documentOnly_) {
    // Script elements and handler attributes are taken out while the document is parsed; the
    // program's own script calls (the one write of the text) still run.
    webkit_settings_set_enable_javascript_markup(settings, FALSE);
    disableOutgoingFeatures(settings);
  }

  g_signal_connect(view_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(onContextMenu), this);
  g_signal_connect(view_, "print", G_CALLBACK(onPrint), this);
  g_signal_connect(view_, "permission-request", G_CALLBACK(onPermission), this);

  // The page inside the frame, the size of both fixed: they make the window's size.
  GtkWidget* widget = GTK_WIDGET(view_);
  layout_ = gtk_fixed_new();
  gtk_widget_set_size_request(layout_, fit_.width, fit_.height);
  gtk_widget_set_size_request(widget, std::max(1, fit_.width - m.left - m.right),
                              std::max(1, fit_.height - m.top - m.bottom));
  gtk_fixed_put(GTK_FIXED(layout_), widget, m.left, m.top);
  gtk_container_add(GTK_CONTAINER(window_), layout_);
  gtk_widget_show(layout_);
  addFrameButtons();
  // Files dropped on the page must not make it navigate.
  gtk_drag_dest_unset(widget);
  gtk_widget_show(widget);
  gtk_widget_grab_focus(widget);
}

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
        if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error))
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

// Script, page to program and back.

void HtmlDialog::runScript(const std::string& script) {
  if (!view_ || !webkit_web_view_get_uri(view_)) return;
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void HtmlDialog::runScript(const std::string& script, std::function<void()> done) {
  if (!view_ || !webkit_web_view_get_uri(view_)) {
    done();
    return;
  }
  struct Pending {
    HtmlDialog* dialog;
    std::function<void()> done;
  };
  webkit_web_view_evaluate_javascript(
      view_, script.c_str(), -1, nullptr, nullptr, cancellable_,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        auto* pending = static_cast<Pending*>(data);
        GError* error = nullptr;
        if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error))
          g_object_unref(value);
        const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        g_clear_error(&error);
        // The page's messages from this script arrived before this answer: run `done` after them.
        if (!cancelled) pending->dialog->receive(AfterScript{std::move(pending->done)});
        delete pending;
      },
      new Pending{this, std::move(done)});
}

void HtmlDialog::onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* self = static_cast<HtmlDialog*>(data);
  // Only the program's own pages may talk to it.
  const char* address = self->view_ ? webkit_web_view_get_uri(self->view_) : nullptr;
  if (!address || !isOwnAddress(address)) return;
  JSCValue* message = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_array(message) || arrayLength(message) < 2) return;
  JSCValue* kind = element(message, 0);
  JSCValue* first = element(message, 1);
  const std::string kindText = jsc_value_is_string(kind) ? jsString(kind) : std::string();
  if (kindText == "command" && jsc_value_is_string(first)) {
    if (auto command = parseCommandAddress(jsString(first))) self->receive(std::move(*command));
  } else if (kindText == "call" && jsc_value_is_string(first) && arrayLength(message) >= 3) {
    JSCValue* list = element(message, 2);
    if (jsc_value_is_array(list)) {
      ExternalCall call{jsString(first), {}};
      const unsigned n = arrayLength(list);
      for (unsigned i = 0; i < n; ++i) {
        JSCValue* a = element(list, i);
        if (jsc_value_is_string(a)) call.arguments.push_back(ScriptValue::ofText(jsString(a)));
        else if (jsc_value_is_number(a)) call.arguments.push_back(ScriptValue::ofNumber(jsc_value_to_double(a)));
        else call.arguments.push_back(ScriptValue::other());
        g_object_unref(a);
      }
      self->receive(std::move(call));
    }
    g_object_unref(list);
  }
  g_object_unref(kind);
  g_object_unref(first);
}

// Every page message waits for the one before it to be handled, even when that handler runs a
// loop of its own (a message box): the page sees its calls handled in the order it made them.
void HtmlDialog::receive(PageMessage message) {
  if (!running_ || ended_) return;
  pageMessages_.push_back(std::move(message));
  if (handlingPageMessage_) return;
  handlingPageMessage_ = true;
  while (!pageMessages_.empty() && running_ && !ended_) {
    PageMessage next = std::move(pageMessages_.front());
    pageMessages_.pop_front();
    handle(next);
  }
  handlingPageMessage_ = false;
}

void HtmlDialog::handle(PageMessage& message) {
  if (auto* command = std::get_if<PageCommand>(&message)) {
    std::string line = "command " + command->name;
    for (const auto& a : command->arguments) line += " [" + a + "]";
    testJournal(line);
    OnPageCommand(command->name, command->arguments);
  } else if (auto* call = std::get_if<ExternalCall>(&message)) {
    testJournal("call " + call->name + describe(call->arguments));
    callExternal(call->name, call->arguments);
  } else if (auto* after = std::get_if<AfterScript>(&message)) {
    after->done();
  }
}

bool HtmlDialog::callExternal(const std::string& name, const std::vector<ScriptValue>& arguments) {
  if (name == "CustomMsgBox") {
    CustomMsgBox(arguments);
    return true;
  }
  return false;
}

void HtmlDialog::CustomMsgBox(const std::vector<ScriptValue>& arguments) {
  if (arguments.size() < 2 || arguments[0].kind != ScriptValue::Kind::Text ||
      arguments[1].kind != ScriptValue::Kind::Int32)
    return;
  showMessageDialog(window_, arguments[0].text, static_cast<std::uint32_t>(arguments[1].number));
}

gboolean HtmlDialog::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                    gpointer data) {
  auto* self = static_cast<HtmlDialog*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* address = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string target = address ? address : "";
  if (self->documentOnly_) {
    // Only the program's blank page loads, once; a document's links and refreshes go nowhere.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && !self->firstPageLoaded_ && isOwnAddress(target) &&
        !parseCommandAddress(target))
      webkit_policy_decision_use(decision);
    else
      webkit_policy_decision_ignore(decision);
    if (self->firstPageLoaded_) testJournal("navigation refused " + target);
    return TRUE;
  }
  // A link to a command address: the command, never a navigation.
  if (auto command = parseCommandAddress(target)) {
    webkit_policy_decision_ignore(decision);
    const char* page = webkit_web_view_get_uri(self->view_);
    if (page && isOwnAddress(page)) self->receive(std::move(*command));
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && self->allowNavigation_ && isOwnAddress(target) &&
      (self->requestedAddress_.empty() || target == self->requestedAddress_))
    webkit_policy_decision_use(decision);
  else
    webkit_policy_decision_ignore(decision);
  return TRUE;
}

void HtmlDialog::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_FINISHED) static_cast<HtmlDialog*>(data)->documentComplete();
}

void HtmlDialog::documentComplete() {
  firstPageLoaded_ = true;
  if (pendingHtml_) {
    writePendingHtml();
    return;
  }
  showWhenReady();
}

void HtmlDialog::writePendingHtml() {
  if (writingHtml_) return;
  writingHtml_ = true;
  std::string script;
  if (!documentOnly_) {
    script = "document.open(); document.write(" + scriptString(*pendingHtml_) + "); document.close();";
  } else {
    // The page is built from an allow-list of the document (see document_copy.js), never from
    // its markup. Then, since a refused navigation still lets the engine connect ahead to where a
    // clicked link leads, clicks and submits never become navigations at all.
    script = resourceText("document_copy.js") + "DocumentCopy.show(" + scriptString(*pendingHtml_) + ");"
             " ['click', 'auxclick', 'submit'].forEach(function (kind) {"
             "  document.addEventListener(kind, function (e) { e.preventDefault(); }, true); });";
  }
  webkit_web_view_evaluate_javascript(
      view_, script.c_str(), -1, nullptr, nullptr, cancellable_,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
        if (value) g_object_unref(value);
        const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        g_clear_error(&error);
        if (cancelled) return;
        auto* self = static_cast<HtmlDialog*>(data);
        self->writingHtml_ = false;
        if (value) {
          self->pendingHtml_.reset();
          postMessage(self->handle_, WM_SHOWPAGE, 0, 0);
        } else {
          self->showWhenReady();  // the text stays pending; the page is shown as it is
        }
      },
      this);
}

gboolean HtmlDialog::onContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                                   gpointer data) {
  // Text fields keep their edit menu; selected text, where a page lets it be selected, a menu
  // with Copy alone; nothing else has one.
  if (webkit_hit_test_result_context_is_editable(hit)) return FALSE;
  const bool selectable = (static_cast<HtmlDialog*>(data)->hostFlags(kHostDefaults) & kHostDialog) == 0;
  if (selectable && webkit_hit_test_result_context_is_selection(hit)) {
    webkit_context_menu_remove_all(menu);
    webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action(WEBKIT_CONTEXT_MENU_ACTION_COPY));
    return FALSE;
  }
  return TRUE;
}

gboolean HtmlDialog::onPrint(WebKitWebView*, WebKitPrintOperation*, gpointer data) {
  return static_cast<HtmlDialog*>(data)->allowPrint_ ? FALSE : TRUE;
}

gboolean HtmlDialog::onPermission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}

void HtmlDialog::printPage() {
  WebKitPrintOperation* operation = webkit_print_operation_new(view_);
  webkit_print_operation_run_dialog(operation, window_);
  g_object_unref(operation);
}

gboolean HtmlDialog::onKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<HtmlDialog*>(data);
  const bool control = (event->state & GDK_CONTROL_MASK) != 0;
  const bool super = (event->state & (GDK_SUPER_MASK | GDK_MOD4_MASK)) != 0;
  if (self->minimizeWidget_ && isMinimizeKey(event->keyval, super)) {
    self->minimize();
    return TRUE;
  }
  // A frame button with the focus takes Space and Enter itself.
  GtkWidget* focus = gtk_window_get_focus(self->window_);
  if (focus && (focus == self->closeWidget_ || focus == self->minimizeWidget_) &&
      filterKey(event->keyval, control, self->allowPrint_) == KeyAction::Enter)
    return FALSE;
  switch (filterKey(event->keyval, control, self->allowPrint_)) {
    case KeyAction::Default: return FALSE;
    case KeyAction::Discard: break;
    case KeyAction::Escape: self->onEscapeKey(); break;
    case KeyAction::Enter: self->onEnterKey(); break;
    case KeyAction::Print: self->printPage(); break;
  }
  testJournal("key discarded " + std::string(gdk_keyval_name(event->keyval) ? gdk_keyval_name(event->keyval) : "?"));
  return TRUE;
}

// The frame.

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

bool HtmlDialog::ownEvent(GdkWindow* window) const {
  return window == gtk_widget_get_window(GTK_WIDGET(window_));
}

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
