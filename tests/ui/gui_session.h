// The real program under a private Xvfb, driven through its test control socket, with the
// pointer moved by xdotool. Every wait has a time limit, and a watchdog ends a stuck test.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "run_command.h"
#include "temp_folder.h"

namespace qv::test {

struct GuiWindow {
  std::string id;
  std::string kind;  // main, html (other page windows), message, window
  bool visible = false;
  int x = 0, y = 0, width = 0, height = 0;
  std::string title;
  std::string extra;  // a page window's address, a message box's text
};

// The display a session runs on, and what runs there beside the program.
struct GuiDisplay {
  int width = 1280;
  int height = 1024;
  int scale = 1;               // GDK_SCALE for the program
  bool windowManager = false;  // openbox manages the program's windows
  bool accessibility = false;  // a session bus of its own, and the program's accessibility bridge on
  bool whiteRoot = false;      // the desktop behind the windows white rather than black
  bool watchdog = true;        // a test ends after 90 s whatever happens; a long bench turns it off
};

class GuiSession {
 public:
  explicit GuiSession(GuiDisplay display = {});
  ~GuiSession();
  GuiSession(const GuiSession&) = delete;
  GuiSession& operator=(const GuiSession&) = delete;

  // The data folder (QUORVANE_HOME) and the settings folder of the program's runs.
  std::filesystem::path home() const { return temp_.path() / "home"; }
  std::filesystem::path folder() const { return temp_.path(); }

  // What the program is started through, such as {"ip", "netns", "exec", NAME}: it then runs
  // inside a test's namespace. Before start.
  void setLauncher(std::vector<std::string> launcher) { launcher_ = std::move(launcher); }

  // Starts the program (the built one unless another path is given) and connects to it.
  bool start(const std::vector<std::string>& arguments, const std::filesystem::path& program = {});
  // One request; the answer's lines after "ok", or empty when it failed.
  std::optional<std::vector<std::string>> request(const std::string& line);
  std::string eval(const std::string& windowId, const std::string& script);

  std::vector<GuiWindow> windows();
  std::optional<GuiWindow> waitForWindow(const std::function<bool(const GuiWindow&)>& match, int timeoutMs = 15000);
  std::vector<std::string> journal();
  bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 10000);

  // The program's exit status once it has ended; empty when it is still running after the wait.
  std::optional<int> waitForExit(int timeoutMs = 10000);

  // The real pointer, in screen coordinates.
  bool pointer(const std::vector<std::string>& xdotoolArguments);
  // Runs a program (xdotool, wmctrl, a script) against this display and its session bus.
  CommandResult run(const std::vector<std::string>& argv, int timeoutMs = 10000);
  bool windowManagerRunning() const { return windowManager_ > 0; }

 private:
  bool startDisplay();
  bool startWindowManager();
  bool startSessionBus();
  std::vector<std::string> environment() const;
  void stopAll();

  GuiDisplay options_;
  TempFolder temp_;
  pid_t display_ = -1;
  pid_t windowManager_ = -1;
  pid_t bus_ = -1;
  std::string busAddress_;
  int displayNumber_ = -1;
  pid_t program_ = -1;
  int socket_ = -1;
  std::optional<int> exitStatus_;
  std::vector<std::string> launcher_;
};

}  // namespace qv::test
