#include "gui_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <thread>

#include "run_command.h"

namespace qv::test {
namespace {

// A whole GUI test must end well within this, whatever the program does.
constexpr auto kWatchdog = std::chrono::seconds(90);

std::vector<pid_t> gChildren;  // what the watchdog kills
std::mutex gMutex;
std::condition_variable gDone;
bool gFinished = false;

void startWatchdog() {
  static bool started = false;
  if (started) return;
  started = true;
  std::thread([] {
    std::unique_lock lock(gMutex);
    if (gDone.wait_for(lock, kWatchdog, [] { return gFinished; })) return;
    for (pid_t child : gChildren) kill(child, SIGKILL);
    std::fprintf(stderr, "GUI test watchdog: no end after %lld s\n", static_cast<long long>(kWatchdog.count()));
    std::_Exit(3);
  }).detach();
}

void track(pid_t child) {
  std::lock_guard lock(gMutex);
  gChildren.push_back(child);
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, '\t')) fields.push_back(field);
  return fields;
}

}  // namespace

GuiSession::GuiSession(GuiDisplay display) : options_(display) {
  if (options_.watchdog) startWatchdog();
  std::filesystem::create_directories(home());
  std::filesystem::create_directories(folder() / "config");
  std::filesystem::create_directories(folder() / "runtime");
  std::filesystem::permissions(folder() / "runtime", std::filesystem::perms::owner_all);
  if (!startDisplay()) return;
  if (options_.accessibility) startSessionBus();
  if (options_.windowManager) startWindowManager();
}

std::vector<std::string> GuiSession::environment() const {
  std::vector<std::string> env{"DISPLAY=:" + std::to_string(displayNumber_), "HOME=" + folder().string(),
                               "XDG_CONFIG_HOME=" + (folder() / "config").string(),
                               "XDG_RUNTIME_DIR=" + (folder() / "runtime").string()};
  if (!busAddress_.empty()) env.push_back("DBUS_SESSION_BUS_ADDRESS=" + busAddress_);
  return env;
}

CommandResult GuiSession::run(const std::vector<std::string>& argv, int timeoutMs) {
  return runCommand(argv, timeoutMs, environment());
}

// A bus of the session's own (nothing of the machine's session is reached), on which the
// accessibility bus is started on demand.
bool GuiSession::startSessionBus() {
  int fds[2];
  if (pipe(fds) != 0) return false;
  bus_ = fork();
  if (bus_ == 0) {
    close(fds[0]);
    const int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 1);
    dup2(devnull, 2);
    for (const auto& e : environment()) putenv(strdup(e.c_str()));
    const std::string fd = std::to_string(fds[1]);
    execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", ("--print-address=" + fd).c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  if (bus_ < 0) return false;
  track(bus_);
  std::string address;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') address += c;
  close(fds[0]);
  busAddress_ = address;
  if (busAddress_.empty()) return false;
  // Tell the programs on this bus that an assistive technology listens.
  run({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
       "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled", "variant:boolean:true"});
  return true;
}

bool GuiSession::startWindowManager() {
  windowManager_ = fork();
  if (windowManager_ == 0) {
    const int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 1);
    dup2(devnull, 2);
    for (const auto& e : environment()) putenv(strdup(e.c_str()));
    execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (windowManager_ < 0) return false;
  track(windowManager_);
  // Managing once it has announced itself on the root window.
  return waitUntil([&] {
    const auto r = run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
    return r.exitStatus == 0 && r.out.find("window id") != std::string::npos;
  });
}

GuiSession::~GuiSession() { stopAll(); }

bool GuiSession::startDisplay() {
  int fds[2];
  if (pipe(fds) != 0) return false;
  display_ = fork();
  if (display_ == 0) {
    close(fds[0]);
    const int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 1);
    dup2(devnull, 2);
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(options_.width) + "x" + std::to_string(options_.height) + "x24";
    // A white desktop, where asked, tells a window not yet there from a window shown black.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
           options_.whiteRoot ? "-wr" : "-br", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  if (display_ < 0) return false;
  track(display_);
  char buffer[32] = {};
  std::size_t got = 0;
  while (got < sizeof buffer - 1) {
    const ssize_t n = read(fds[0], buffer + got, sizeof buffer - 1 - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
    if (std::strchr(buffer, '\n')) break;
  }
  close(fds[0]);
  displayNumber_ = got > 0 ? std::atoi(buffer) : -1;
  return displayNumber_ >= 0;
}

bool GuiSession::start(const std::vector<std::string>& arguments, const std::filesystem::path& program) {
  if (displayNumber_ < 0) return false;
  const std::string socketPath = (folder() / "control.sock").string();
  std::filesystem::remove(socketPath);
  const std::string path = program.empty() ? std::string(QV_GUI_PATH) : program.string();
  program_ = fork();
  if (program_ == 0) {
    setenv("DISPLAY", (":" + std::to_string(displayNumber_)).c_str(), 1);
    setenv("QUORVANE_HOME", home().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder() / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder() / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder() / "cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (folder() / "runtime").c_str(), 1);
    setenv("HOME", folder().c_str(), 1);
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
    if (options_.accessibility) {
      setenv("DBUS_SESSION_BUS_ADDRESS", busAddress_.c_str(), 1);
    } else {
      setenv("NO_AT_BRIDGE", "1", 1);
      unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    setenv("GDK_SCALE", std::to_string(options_.scale).c_str(), 1);
    unsetenv("GDK_DPI_SCALE");
    setenv("GDK_BACKEND", "x11", 1);
    setenv("QUORVANE_TEST_CONTROL", socketPath.c_str(), 1);
    setenv("QUORVANE_TEST_PAGES", QV_TEST_PAGES, 1);
    const std::string log = (folder() / "program.log").string();
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    dup2(out, 1);
    dup2(out, 2);
    std::vector<char*> argv;
    for (const auto& l : launcher_) argv.push_back(const_cast<char*>(l.c_str()));
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The launcher replaces itself with the program, which keeps this process's id.
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (program_ < 0) return false;
  track(program_);
  // The socket appears as the program starts; connect as soon as it does.
  return waitUntil([&] {
           if (waitForExit(0)) return true;
           const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
           sockaddr_un address{};
           address.sun_family = AF_UNIX;
           std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
           if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
             socket_ = s;
             return true;
           }
           close(s);
           return false;
         }) &&
         socket_ >= 0;
}

std::optional<std::vector<std::string>> GuiSession::request(const std::string& line) {
  if (socket_ < 0) return std::nullopt;
  const std::string out = line + "\n";
  if (send(socket_, out.data(), out.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(out.size())) return std::nullopt;
  std::string answer;
  char buffer[4096];
  while (!(answer == ".\n" || (answer.size() >= 3 && answer.compare(answer.size() - 3, 3, "\n.\n") == 0))) {
    const ssize_t n = recv(socket_, buffer, sizeof buffer, 0);
    if (n <= 0) {
      close(socket_);
      socket_ = -1;
      return std::nullopt;
    }
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  std::vector<std::string> lines;
  std::istringstream in(answer);
  std::string l;
  while (std::getline(in, l)) lines.push_back(l);
  lines.pop_back();  // the closing "."
  if (lines.empty() || lines.front() != "ok") return std::nullopt;
  lines.erase(lines.begin());
  return lines;
}

std::string GuiSession::eval(const std::string& windowId, const std::string& script) {
  auto answer = request("eval " + windowId + " " + script);
  return answer && !answer->empty() ? answer->front() : std::string("<failed>");
}

std::vector<GuiWindow> GuiSession::windows() {
  std::vector<GuiWindow> result;
  auto answer = request("list");
  if (!answer) return result;
  for (const auto& line : *answer) {
    const auto f = splitTabs(line);
    if (f.size() < 8) continue;
    GuiWindow w;
    w.id = f[0];
    w.kind = f[1];
    w.visible = f[2] == "1";
    w.x = std::atoi(f[3].c_str());
    w.y = std::atoi(f[4].c_str());
    w.width = std::atoi(f[5].c_str());
    w.height = std::atoi(f[6].c_str());
    w.title = f[7];
    w.extra = f.size() > 8 ? f[8] : "";
    result.push_back(w);
  }
  return result;
}

std::optional<GuiWindow> GuiSession::waitForWindow(const std::function<bool(const GuiWindow&)>& match, int timeoutMs) {
  std::optional<GuiWindow> found;
  waitUntil(
      [&] {
        for (const auto& w : windows())
          if (match(w)) found = w;
        return found.has_value();
      },
      timeoutMs);
  return found;
}

std::vector<std::string> GuiSession::journal() { return request("journal").value_or(std::vector<std::string>{}); }

bool GuiSession::waitUntil(const std::function<bool()>& condition, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    sleepMs(50);
  }
}

std::optional<int> GuiSession::waitForExit(int timeoutMs) {
  if (exitStatus_ || program_ <= 0) return exitStatus_;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    if (waitpid(program_, &status, WNOHANG) == program_) {
      exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return exitStatus_;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    sleepMs(50);
  }
}

bool GuiSession::pointer(const std::vector<std::string>& xdotoolArguments) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), xdotoolArguments.begin(), xdotoolArguments.end());
  const auto result = runCommand(argv, 5000, environment());
  sleepMs(150);  // let the program see the events before it is asked about them
  return result.exitStatus == 0;
}

void GuiSession::stopAll() {
  if (socket_ >= 0) close(socket_);
  if (program_ > 0 && !exitStatus_) {
    kill(program_, SIGKILL);
    waitpid(program_, nullptr, 0);
  }
  for (pid_t helper : {windowManager_, bus_, display_}) {
    if (helper <= 0) continue;
    kill(helper, SIGTERM);
    waitpid(helper, nullptr, 0);
  }
  std::lock_guard lock(gMutex);
  gFinished = true;
  gDone.notify_all();
}

}  // namespace qv::test
