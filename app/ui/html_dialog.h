// The base of every window of the program: an undecorated window with a frame of its own drawn
// around a web view that shows one of the program's pages (or HTML text given at run time).
// Pages talk to the program through commands and through window.external, both carried by one
// ordered channel; the program runs page functions with runScript.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "focus_cycle.h"
#include "frame_buttons.h"
#include "frame_geometry.h"
#include "qv/platform/types.h"
#include "script_bridge.h"
#include "window_fit.h"

namespace qv::ui {

// Posted by a dialog to itself: show the window, its page is ready.
inline constexpr std::uint32_t WM_SHOWPAGE = WM_USER + 300;

inline constexpr int kDialogCancel = 2;

// A dialog's window has its template's size, fixed.
class HtmlDialog {
 public:
  // page: the page resource shown first, 0 for none.
  HtmlDialog(int dialogTemplate, int page, GtkWindow* owner);
  virtual ~HtmlDialog();
  HtmlDialog(const HtmlDialog&) = delete;
  HtmlDialog& operator=(const HtmlDialog&) = delete;

  // Runs the dialog in a loop of its own; the window stays hidden until its page has loaded.
  // Returns the value it was ended with, or -1 when its template is unknown.
  int runModal();
  void endDialog(int value);

  // Shows this HTML text instead of a page: it is written into the blank page once that has
  // loaded. Call before runModal.
  void setHtml(std::string text);

  // Runs script in the page; nothing when no page is there. Result and errors stay in the page.
  void runScript(const std::string& script);
  // As runScript, then `done` once the script and every message it sent have been handled.
  void runScript(const std::string& script, std::function<void()> done);

  void setTitle(const std::string& title);
  const std::string& title() const { return title_; }

  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }
  WindowHandle handle() const { return handle_; }
  bool isRunning() const { return running_; }
  const FrameButtons& frameButtons() const { return buttons_; }

  // The dialogs that exist, oldest first (the test control looks them up).
  static const std::vector<HtmlDialog*>& dialogs();

 protected:
  // Overridable steps, in the order the dialogs use them.
  virtual void showWhenReady();
  virtual void OnPageCommand(const std::string& name, const std::vector<std::string>& arguments);
  virtual std::optional<Rect> closeButtonRect() const { return std::nullopt; }
  virtual std::optional<Rect> minimizeButtonRect() const { return std::nullopt; }
  virtual std::uint32_t hostFlags(std::uint32_t defaults) const;
  virtual void paintFrame(cairo_t* cr);
  virtual FrameMetrics frameMetrics() const { return kPlainMetrics; }
  virtual void onEnterKey() {}
  virtual void onEscapeKey() { endDialog(kDialogCancel); }

  // The window exists and its page is about to load: the base sets up the view and starts the
  // load. Subclasses add their own steps around it.
  virtual void initDialog();
  // The page's external methods by name; the base offers CustomMsgBox. False when no method of
  // that name exists.
  virtual bool callExternal(const std::string& name, const std::vector<ScriptValue>& arguments);
  // Messages to the dialog's window, from this thread or others.
  virtual LResult windowProc(std::uint32_t id, WParam wParam, LParam lParam);
  // The close request (the frame's close button, the window manager's close): ends the dialog.
  virtual void onClose() { endDialog(kDialogCancel); }
  // The window is about to be destroyed.
  virtual void onDestroy() {}

  // Loads one of the program's pages into the dialog.
  void loadPage(int page);
  void show();
  void queueFrameDraw();
  bool isVisible() const;
  int width() const;
  int height() const;
  // The window's device scale: 2 where every logical pixel is 2 x 2 on the screen.
  int scale() const;
  // The base's five edge pieces.
  void paintEdges(cairo_t* cr);

  // A size other than the template's, for a dialog whose size depends on what it shows. Before
  // runModal.
  void setDesignSize(int width, int height) { designSize_ = std::make_pair(width, height); }

  bool allowPrint_ = false;
  bool allowNavigation_ = false;
  // The address of the page the program last asked for: while navigation is allowed, only that
  // load passes, so a page's own late navigation cannot take the place of a page switch.
  std::string requestedAddress_;
  // The dialog shows a document, not one of the program's pages: the page gets no bridge to the
  // program, the engine drops every script in what is written into it, and nothing in it may
  // navigate once the first page has loaded.
  bool documentOnly_ = false;
  FrameButtons buttons_{false, false};

 private:
  struct ExternalCall {
    std::string name;
    std::vector<ScriptValue> arguments;
    bool operator==(const ExternalCall&) const = default;
  };
  struct AfterScript {
    std::function<void()> done;
  };
  using PageMessage = std::variant<PageCommand, ExternalCall, AfterScript>;

  void createView();
  // The view's and its content manager's signals to this dialog, and the channel, are let go.
  void disconnectView();
  // The window takes its whole shape: its page has painted (or has had time enough to).
  void reveal();
  // The frame's close and minimize buttons as widgets over their painted images: focusable, with
  // accessible names, activated by Space and Enter; the pointer passes through them to the frame.
  void addFrameButtons();
  GtkWidget* addFrameButton(const Rect& where, const char* name, void (*clicked)(GtkButton*, gpointer));
  void paintFocus(cairo_t* cr);
  // The frame's buttons in the order Tab takes them.
  std::vector<GtkWidget*> frameFocusOrder() const;
  void focusStop(const FocusStop& stop);
  // Tab and Shift+Tab on a frame button, and a key the engine hands back once it has moved the
  // focus out of the page: taken here, and true. Any other key: false, and it goes on.
  bool takeFocusKey(const GdkEventKey* event);
  void minimize();
  void receive(PageMessage message);
  void handle(PageMessage& message);
  // Of the messages from index `from` on, those that repeat `message` are dropped.
  void dropRepeats(const PageMessage& message, std::size_t from);
  // How many modal windows have been opened over another window, in the whole program.
  static unsigned modalRuns() { return modalRunCount_; }
  static inline unsigned modalRunCount_ = 0;
  void documentComplete();
  void writePendingHtml();
  void printPage();
  void CustomMsgBox(const std::vector<ScriptValue>& arguments);
  FrameHit hitAt(double x, double y) const;
  // Whether a pointer event is the frame's (the page has a window of its own).
  bool ownEvent(GdkWindow* window) const;

  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent, gpointer self);
  static void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self);
  static gboolean onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer);
  static gboolean onPrint(WebKitWebView*, WebKitPrintOperation*, gpointer self);
  static gboolean onPermission(WebKitWebView*, WebKitPermissionRequest*, gpointer);
  static gboolean onKeyPress(GtkWidget*, GdkEventKey*, gpointer self);
  static gboolean onFocusMove(GtkWidget*, GtkDirectionType, gpointer self);
  static gboolean onDraw(GtkWidget*, cairo_t*, gpointer self);
  static gboolean onButtonPress(GtkWidget*, GdkEventButton*, gpointer self);
  static gboolean onButtonRelease(GtkWidget*, GdkEventButton*, gpointer self);
  static gboolean onMotion(GtkWidget*, GdkEventMotion*, gpointer self);
  static gboolean onLeave(GtkWidget*, GdkEventCrossing*, gpointer self);
  static gboolean onDelete(GtkWidget*, GdkEvent*, gpointer self);
  static void onCloseClicked(GtkButton*, gpointer self);
  static void onMinimizeClicked(GtkButton*, gpointer self);

  int template_;
  int page_;
  GtkWindow* owner_;
  std::string title_;
  std::optional<std::string> pendingHtml_;
  bool writingHtml_ = false;
  bool firstPageLoaded_ = false;

  GtkWindow* window_ = nullptr;
  GtkWidget* layout_ = nullptr;  // the window's one child: the page and the frame's buttons
  WebKitWebView* view_ = nullptr;
  GtkWidget* closeWidget_ = nullptr;
  GtkWidget* minimizeWidget_ = nullptr;
  std::optional<std::pair<int, int>> designSize_;
  WindowFit design_;  // the template's size
  WindowFit fit_;     // the size on this screen
  WebKitUserContentManager* content_ = nullptr;
  GCancellable* cancellable_ = nullptr;  // cancelled when the window goes, for the view's callbacks
  WindowHandle handle_ = 0;
  GMainLoop* loop_ = nullptr;
  bool running_ = false;
  bool ended_ = false;
  bool hiddenUntilPainted_ = false;  // mapped, with an empty shape, until its page has painted
  guint revealTimer_ = 0;
  static constexpr guint kRevealLatestMs = 1500;
  int result_ = -1;

  std::deque<PageMessage> pageMessages_;
  bool handlingPageMessage_ = false;

  // A key press as the display stamped it: the engine hands a key it did not take back as the
  // same event, which tells it from a new press.
  struct KeyStamp {
    guint keyval;
    guint32 time;
    guint16 keycode;
    bool operator==(const KeyStamp&) const = default;
  };
  std::deque<KeyStamp> pageKeys_;  // the last keys the page was given
  std::deque<KeyStamp> handedOn_;  // of those, the ones still to come back once the page let the focus go
};

// The text of one of the program's resources (a page's script), empty when there is none.
std::string resourceText(const char* name);

}  // namespace qv::ui
