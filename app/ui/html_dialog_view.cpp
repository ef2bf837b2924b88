// The web view inside the frame and its policy: what it is made with (window.external, the host's
// style sheet), which navigations pass, the HTML text written into the blank page, and the keys,
// menus, printing and permissions its pages get.
#include <algorithm>

#include "dialog_resources.h"
#include "host_flags.h"
#include "html_dialog.h"
#include "key_filter.h"
#include "qv/platform/message_queue.h"
#include "resource_address.h"
#include "test_hooks.h"
#include "web_engine.h"

namespace qv::ui {
namespace {

constexpr const char* kChannel = "quorvane";

}  // namespace

std::string resourceText(const char* name) {
  GBytes* bytes = g_resources_lookup_data((std::string(kResourcePrefix) + name).c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE,
                                          nullptr);
  if (!bytes) return {};
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string text(data, size);
  g_bytes_unref(bytes);
  return text;
}

void HtmlDialog::createView() {
  prepareWebEngine();
  content_ = webkit_user_content_manager_new();
  if (!documentOnly_) {
    // window.external hands each call to the program, in order with the page's commands.
    const std::string external = resourceText("external.js");
    WebKitUserScript* script = webkit_user_script_new(external.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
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
  view_ = WEBKIT_WEB_VIEW(documentOnly_
                              ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content_, "web-context",
                                             documentWebContext(), nullptr)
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

void HtmlDialog::disconnectView() {
  if (content_) {
    g_signal_handlers_disconnect_by_data(content_, this);
    if (!documentOnly_) webkit_user_content_manager_unregister_script_message_handler(content_, kChannel);
  }
  if (view_) g_signal_handlers_disconnect_by_data(view_, this);
}

gboolean HtmlDialog::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                    gpointer data) {
  auto* self = static_cast<HtmlDialog*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* address = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string target = address ? address : "";
  if (self->documentOnly_) {
    // Only the program's blank page loads, once; a document's links and refreshes go nowhere.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && !self->firstPageLoaded_ && isOwnAddress(target) &&
        !parseCommandAddress(target))
      webkit_policy_decision_use(decision);
    else webkit_policy_decision_ignore(decision);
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
  else webkit_policy_decision_ignore(decision);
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
    script = resourceText("document_copy.js") + "DocumentCopy.show(" + scriptString(*pendingHtml_) +
             "); ['click', 'auxclick', 'submit'].forEach(function (kind) {"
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
  if (self->takeFocusKey(event)) return TRUE;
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

}  // namespace qv::ui
