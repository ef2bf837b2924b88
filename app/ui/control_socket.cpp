#include "control_socket.h"

#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>
#include <gtk/gtk.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dialog_resources.h"
#include "engine/test_messages.h"
#include "html_dialog.h"
#include "main_window.h"
#include "popup_dialog.h"
#include "qv/platform/message_queue.h"
#include "qv/platform/thread.h"
#include "resource_address.h"
#include "test_hooks.h"
#include "web_engine.h"

namespace qv::ui {
namespace {

bool gEnabled = false;
std::vector<std::string> gJournal;
std::string gTestPages;                         // folder of the pages served as quorvane://app/test/NAME
std::vector<WebKitURISchemeRequest*> gStalled;  // requests that are never answered

constexpr std::string_view kTestPrefix = "quorvane://app/test/";

// A small dialog on one of the test pages.
class TestDialog : public PopupDialog {
 public:
  TestDialog(std::string page, std::string title, GtkWindow* owner)
      : PopupDialog(kReportViewTemplate, 0, owner), page_(std::move(page)), caption_(std::move(title)) {
    allowNavigation_ = true;
  }

 protected:
  void initDialog() override {
    PopupDialog::initDialog();
    setTitle(caption_);
    webkit_web_view_load_uri(view(), (std::string(kTestPrefix) + page_).c_str());
  }

 private:
  std::string page_;
  std::string caption_;
};

bool serveTestRequest(WebKitURISchemeRequest* request) {
  const std::string address = webkit_uri_scheme_request_get_uri(request);
  if (!address.starts_with(kTestPrefix)) return false;
  const std::string name = address.substr(kTestPrefix.size());
  if (name == "stall") {
    gStalled.push_back(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)));
    return true;
  }
  gchar* contents = nullptr;
  gsize length = 0;
  g_file_get_contents((gTestPages + "/" + name).c_str(), &contents, &length, nullptr);
  GBytes* bytes = g_bytes_new_take(contents, length);
  finishRequest(request, bytes, mimeTypeFor(name));
  g_bytes_unref(bytes);
  return true;
}

std::string windowId(GtkWindow* window) {
  static int next = 1;
  auto id = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(window), "qv-test-id"));
  if (id == 0) {
    id = next++;
    g_object_set_data(G_OBJECT(window), "qv-test-id", GINT_TO_POINTER(id));
  }
  return std::to_string(id);
}

HtmlDialog* dialogOf(GtkWindow* window) {
  for (HtmlDialog* d : HtmlDialog::dialogs())
    if (d->window() == window) return d;
  return nullptr;
}

GtkWindow* findWindow(const std::string& id) {
  GList* all = gtk_window_list_toplevels();
  GtkWindow* found = nullptr;
  for (GList* l = all; l; l = l->next) {
    auto* w = GTK_WINDOW(l->data);
    if (windowId(w) == id) found = w;
  }
  g_list_free(all);
  return found;
}

std::string oneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  return text;
}

std::string listWindows() {
  std::string out;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next) {
    auto* w = GTK_WINDOW(l->data);
    if (gtk_window_get_window_type(w) != GTK_WINDOW_TOPLEVEL) continue;
    int x = 0, y = 0, width = 0, height = 0;
    if (GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w))) gdk_window_get_origin(g, &x, &y);
    gtk_window_get_size(w, &width, &height);
    std::string kind = "window", extra;
    if (HtmlDialog* d = dialogOf(w)) {
      kind = dynamic_cast<MainWindow*>(d) ? "main" : "html";
      const char* uri = d->view() ? webkit_web_view_get_uri(d->view()) : nullptr;
      extra = uri ? uri : "";
    } else if (GTK_IS_FILE_CHOOSER(w)) {
      kind = "file";
      const bool save = gtk_file_chooser_get_action(GTK_FILE_CHOOSER(w)) == GTK_FILE_CHOOSER_ACTION_SAVE;
      gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(w));
      extra = std::string(save ? "save " : "open ") + (folder ? folder : "");
      g_free(folder);
    } else if (GTK_IS_MESSAGE_DIALOG(w)) {
      kind = "message";
      gchar* text = nullptr;
      g_object_get(w, "text", &text, nullptr);
      extra = text ? text : "";
      g_free(text);
    }
    const char* title = gtk_window_get_title(w);
    out += windowId(w) + "\t" + kind + "\t" +
           (gtk_widget_get_visible(GTK_WIDGET(w)) && !g_object_get_data(G_OBJECT(w), "qv-hidden-until-painted") ? "1"
                                                                                                                : "0") +
           "\t" + std::to_string(x) + "\t" + std::to_string(y) + "\t" + std::to_string(width) + "\t" +
           std::to_string(height) + "\t" + oneLine(title ? title : "") + "\t" + oneLine(extra) + "\n";
  }
  g_list_free(all);
  return out;
}

// How a window looks to the window manager and the user: whether it may be resized, and a
// message box's icon with whether the theme has it.
std::string windowLook(GtkWindow* window) {
  const bool fixedSize = g_object_get_data(G_OBJECT(window), "qv-fixed-size") != nullptr;
  std::string out = std::string("resizable=") + (gtk_window_get_resizable(window) && !fixedSize ? "1" : "0");
  if (GTK_IS_MESSAGE_DIALOG(window)) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GtkWidget* image = gtk_message_dialog_get_image(GTK_MESSAGE_DIALOG(window));
    G_GNUC_END_IGNORE_DEPRECATIONS
    const gchar* name = nullptr;
    if (GTK_IS_IMAGE(image) && gtk_image_get_storage_type(GTK_IMAGE(image)) == GTK_IMAGE_ICON_NAME)
      gtk_image_get_icon_name(GTK_IMAGE(image), &name, nullptr);
    const bool shown = name && gtk_widget_get_mapped(image);
    const bool inTheme = name && gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), name);
    out += std::string(" icon=") + (name ? name : "") + " shown=" + (shown ? "1" : "0") +
           " theme=" + (inTheme ? "1" : "0");
  }
  return out;
}

guint32 eventTime() {
  static guint32 last = 0;
  last = std::max(last + 1, static_cast<guint32>(g_get_monotonic_time() / 1000));
  return last;
}

void pressKey(GtkWindow* window, const std::string& name, GdkModifierType modifiers) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
  const guint keyval = gdk_keyval_from_name(name.c_str());
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count);
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window))));
    // A time of its own, as the display gives every event: a key the engine hands back is told
    // from a new press by it.
    event->key.time = eventTime();
    event->key.state = modifiers;
    event->key.keyval = keyval;
    event->key.hardware_keycode = count > 0 ? static_cast<guint16>(keys[0].keycode) : 0;
    event->key.group = count > 0 ? static_cast<guint8>(keys[0].group) : 0;
    gdk_event_set_device(event, keyboard);
    gdk_display_put_event(display, event);
    gdk_event_free(event);
  }
  g_free(keys);
}

struct Client {
  GSocketConnection* connection;
  GDataInputStream* input;
};

void readRequest(Client* client);

void reply(Client* client, const std::string& text) {
  std::string out = text;
  if (!out.empty() && out.back() != '\n') out += '\n';
  out += ".\n";
  GOutputStream* stream = g_io_stream_get_output_stream(G_IO_STREAM(client->connection));
  g_output_stream_write_all(stream, out.data(), out.size(), nullptr, nullptr, nullptr);
  readRequest(client);
}

void handleRequest(Client* client, const std::string& line) {
  std::istringstream in(line);
  std::string command, id;
  in >> command;
  auto rest = [&in] {
    std::string r;
    std::getline(in, r);
    if (!r.empty() && r.front() == ' ') r.erase(0, 1);
    return r;
  };
  if (command == "list") return reply(client, "ok\n" + listWindows());
  if (command == "journal") {
    std::string out = "ok\n";
    for (const auto& l : gJournal) out += oneLine(l) + "\n";
    return reply(client, out);
  }
  if (command == "journal-clear") {
    // For long runs (the soak bench): the journal would otherwise grow with every run.
    gJournal.clear();
    gJournal.shrink_to_fit();
    return reply(client, "ok");
  }
  if (command == "memory") {
    // The resident and the heap bytes in use, so that a bench sees this process's memory
    // whatever starts it (a profiler, a namespace).
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    const struct mallinfo2 heap = mallinfo2();
    return reply(client,
                 "ok\n" + std::to_string(resident * sysconf(_SC_PAGESIZE)) + " " + std::to_string(heap.uordblks));
  }
  if (command == "dialog") {
    std::string page, title;
    in >> page;
    title = rest();
    // From an idle callback, so that this socket keeps answering while the dialog runs.
    auto* args = new std::pair<std::string, std::string>(page, title);
    g_idle_add(
        [](gpointer data) -> gboolean {
          auto* a = static_cast<std::pair<std::string, std::string>*>(data);
          GtkWindow* owner = HtmlDialog::dialogs().empty() ? nullptr : HtmlDialog::dialogs().front()->window();
          TestDialog dialog(a->first, a->second, owner);
          delete a;
          const int result = dialog.runModal();
          testJournal("test dialog ended " + std::to_string(result));
          return G_SOURCE_REMOVE;
        },
        args);
    return reply(client, "ok");
  }
  if (command == "clipboard") {
    gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    const std::string answer = "ok\n" + oneLine(text ? text : "");
    g_free(text);
    return reply(client, answer);
  }
  if (command == "popups") {
    int shown = 0;
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l; l = l->next)
      if (gtk_window_get_window_type(GTK_WINDOW(l->data)) == GTK_WINDOW_POPUP &&
          gtk_widget_get_visible(GTK_WIDGET(l->data)))
        ++shown;
    g_list_free(all);
    return reply(client, "ok\n" + std::to_string(shown));
  }
  if (command == "post-main") {
    // A message to the main window as the run's threads post them: id, then both parameters.
    unsigned long long message = 0, first = 0;
    long long second = 0;
    in >> message >> first >> second;
    for (HtmlDialog* d : HtmlDialog::dialogs())
      if (dynamic_cast<MainWindow*>(d) && d->handle() != 0)
        postMessage(d->handle(), static_cast<std::uint32_t>(message), static_cast<WParam>(first),
                    static_cast<LParam>(second));
    return reply(client, "ok");
  }
  if (command == "ask-error") {
    // As a worker asks: from a thread of its own, waiting for the main window's answer.
    int code = 0;
    in >> code;
    MainWindow* main = nullptr;
    for (HtmlDialog* d : HtmlDialog::dialogs())
      if (auto* m = dynamic_cast<MainWindow*>(d)) main = m;
    if (!main || main->handle() == 0) return reply(client, "error no main window");
    const WindowHandle target = main->handle();
    const CreatedThread thread = createThread(
        [target, code] {
          const LResult answer = sendMessage(target, engine::WM_TEST_ASK_ERROR, static_cast<WParam>(code), 0);
          auto* said = new std::string("asked " + std::to_string(code) + " got " + std::to_string(answer));
          g_idle_add(
              [](gpointer data) -> gboolean {
                auto* text = static_cast<std::string*>(data);
                testJournal(*text);
                delete text;
                return G_SOURCE_REMOVE;
              },
              said);
          return 0;
        },
        false);
    if (thread.handle != 0) closeThreadHandle(thread.handle);
    return reply(client, thread.handle != 0 ? "ok" : "error no thread");
  }
  in >> id;
  GtkWindow* window = findWindow(id);
  if (!window) return reply(client, "error no window " + id);
  HtmlDialog* dialog = dialogOf(window);
  if (command == "respond") {
    int code = 0;
    in >> code;
    if (!GTK_IS_DIALOG(window)) return reply(client, "error not a dialog");
    gtk_dialog_response(GTK_DIALOG(window), code);
    return reply(client, "ok");
  }
  if (command == "choose") {
    // A file dialog: the file named, then its accept button.
    const std::string path = rest();
    if (!GTK_IS_FILE_CHOOSER(window) || !GTK_IS_DIALOG(window)) return reply(client, "error not a file dialog");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(window);
    if (gtk_file_chooser_get_action(chooser) == GTK_FILE_CHOOSER_ACTION_SAVE) {
      const auto slash = path.rfind('/');
      gtk_file_chooser_set_current_folder(chooser, path.substr(0, slash).c_str());
      gtk_file_chooser_set_current_name(chooser, path.substr(slash + 1).c_str());
    } else {
      gtk_file_chooser_set_filename(chooser, path.c_str());
    }
    // The dialog reads its folder first; the accept comes once that has had time to happen.
    g_timeout_add(
        300,
        [](gpointer data) -> gboolean {
          if (GTK_IS_DIALOG(data)) gtk_dialog_response(GTK_DIALOG(data), GTK_RESPONSE_ACCEPT);
          g_object_unref(data);
          return G_SOURCE_REMOVE;
        },
        g_object_ref(window));
    return reply(client, "ok");
  }
  if (command == "screenshot") {
    const std::string path = rest();
    int w = 0, h = 0;
    gtk_window_get_size(window, &w, &h);
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gtk_widget_get_window(GTK_WIDGET(window)), 0, 0, w, h);
    const bool saved = shot && gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr);
    if (shot) g_object_unref(shot);
    return reply(client, saved ? "ok" : "error screenshot");
  }
  if (command == "screen") {
    // What the screen shows where the window is (whatever covers it, or nothing where it is
    // not painted), rather than what the window itself holds.
    const std::string path = rest();
    int x = 0, y = 0, w = 0, h = 0;
    GdkWindow* own = gtk_widget_get_window(GTK_WIDGET(window));
    if (own) gdk_window_get_origin(own, &x, &y);
    gtk_window_get_size(window, &w, &h);
    gdk_display_sync(gdk_display_get_default());
    GdkPixbuf* shot = own ? gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, w, h) : nullptr;
    const bool saved = shot && gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr);
    if (shot) g_object_unref(shot);
    return reply(client, saved ? "ok" : "error screenshot");
  }
  if (command == "key") {
    std::string name, modifier;
    in >> name >> modifier;
    const GdkModifierType modifiers = modifier == "ctrl"    ? GDK_CONTROL_MASK
                                      : modifier == "super" ? GdkModifierType(GDK_SUPER_MASK | GDK_MOD4_MASK)
                                      : modifier == "alt"   ? GDK_MOD1_MASK
                                                            : GdkModifierType(0);
    pressKey(window, name, modifiers);
    return reply(client, "ok");
  }
  if (command == "look") return reply(client, "ok\n" + windowLook(window));
  if (command == "focus") {
    // The accessible name of the widget with the keyboard's focus, "page" for the page.
    GtkWidget* focus = gtk_window_get_focus(window);
    std::string name = focus && WEBKIT_IS_WEB_VIEW(focus) ? "page" : "";
    if (focus && name.empty())
      if (const char* n = atk_object_get_name(gtk_widget_get_accessible(focus))) name = n;
    return reply(client, "ok\n" + name);
  }
  if (!dialog) return reply(client, "error not a page window");
  if (command == "close") {
    gtk_window_close(window);
    return reply(client, "ok");
  }
  if (command == "title") {
    dialog->setTitle(rest());
    return reply(client, "ok");
  }
  if (command == "frame") {
    auto look = [](ButtonLook l) {
      return l == ButtonLook::Hot ? "hot" : l == ButtonLook::Pressed ? "pressed" : "normal";
    };
    const auto* popup = dynamic_cast<PopupDialog*>(dialog);
    const auto& b = dialog->frameButtons();
    return reply(client, std::string("ok\nclose=") + look(b.closeLook()) + " minimize=" + look(b.minimizeLook()) +
                             " pressed=" + std::to_string(b.pressed()) +
                             " cut=" + (popup && popup->titleWasCut() ? "1" : "0"));
  }
  if (command == "state") {
    auto* main = dynamic_cast<MainWindow*>(dialog);
    return reply(client, "ok\n" + std::to_string(main ? main->pageState() : -1));
  }
  if (command == "eval") {
    const std::string script = rest();
    webkit_web_view_evaluate_javascript(
        dialog->view(), script.c_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
          GError* error = nullptr;
          JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
          std::string text;
          if (value) {
            char* s = jsc_value_to_string(value);
            text = "ok\n" + oneLine(s ? s : "");
            g_free(s);
            g_object_unref(value);
          } else {
            text = std::string("error ") + (error ? oneLine(error->message) : "script");
          }
          g_clear_error(&error);
          reply(static_cast<Client*>(data), text);
        },
        client);
    return;
  }
  reply(client, "error unknown command " + command);
}

void readRequest(Client* client) {
  g_data_input_stream_read_line_async(
      client->input, G_PRIORITY_DEFAULT, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* c = static_cast<Client*>(data);
        gsize length = 0;
        char* line = g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(source), result, &length, nullptr);
        if (!line) {
          g_object_unref(c->input);
          g_object_unref(c->connection);
          delete c;
          return;
        }
        const std::string request(line, length);
        g_free(line);
        handleRequest(c, request);
      },
      client);
}

gboolean onIncoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer) {
  auto* client = new Client{G_SOCKET_CONNECTION(g_object_ref(connection)), nullptr};
  client->input = g_data_input_stream_new(g_io_stream_get_input_stream(G_IO_STREAM(connection)));
  readRequest(client);
  return TRUE;
}

}  // namespace

bool testControlEnabled() { return gEnabled; }

bool testHidesResource(std::string_view name) {
  const char* hidden = gEnabled ? std::getenv("QUORVANE_TEST_HIDE_RESOURCE") : nullptr;
  return hidden && name == hidden;
}

void testJournal(std::string_view line) {
  if (gEnabled) gJournal.emplace_back(line);
}

void startTestControlIfEnabled() {
  const char* path = std::getenv("QUORVANE_TEST_CONTROL");
  if (!path || !*path) return;
  if (const char* pages = std::getenv("QUORVANE_TEST_PAGES")) gTestPages = pages;
  GSocketService* service = g_socket_service_new();
  GSocketAddress* address = g_unix_socket_address_new(path);
  if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service), address, G_SOCKET_TYPE_STREAM,
                                     G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, nullptr)) {
    g_object_unref(address);
    g_object_unref(service);
    return;
  }
  g_object_unref(address);
  g_signal_connect(service, "incoming", G_CALLBACK(onIncoming), nullptr);
  g_socket_service_start(service);
  setRequestHook(serveTestRequest);
  gEnabled = true;
}

}  // namespace qv::ui
