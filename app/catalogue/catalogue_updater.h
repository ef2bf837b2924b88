// The catalogue update: on a thread of its own, log in to the update server by FTP, read its
// counter, and when that is higher than LastUpdate download the server's catalogue and hand it
// to the main window. A clock of 50 ticks of 400 ms bounds the whole exchange.
//
// Settings: updateServer (host or host:port; none set: the update fails at once), updateAccount,
// and updateNetrc (default ~/.netrc), the netrc file that holds the account's password.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ftp_session.h"
#include "qv/platform/thread.h"
#include "qv/platform/types.h"

namespace qv::catalogue {

inline constexpr const char* kCounterPath = "QvDataFiles/UpdCntr.txt";
inline constexpr const char* kCataloguePath = "QvDataFiles/data.xml";
inline constexpr std::uintptr_t kUpdateClock = 100;
inline constexpr std::uint32_t kUpdateClockMs = 400;

class CatalogueUpdater {
 public:
  enum class State {
    Idle = 0,
    Connecting = 1,
    OpeningCounter = 2,
    ReadingCounter = 3,
    OpeningCatalogue = 4,
    ReadingCatalogue = 6,
    ClosingCounter = 7,
    ClosingCatalogue = 8
  };

  explicit CatalogueUpdater(WindowHandle mainWindow);
  ~CatalogueUpdater();

  // The update thread's procedure; returns the result.
  int run();

 private:
  LResult onMessage(std::uint32_t id);
  void tick();
  void start();
  void step();
  void closed();
  void finish(int result);

  WindowHandle mainWindow_;
  WindowHandle window_ = 0;
  State state_ = State::Idle;
  int progress_ = 0;
  std::uint32_t lastCounter_;
  std::unique_ptr<FtpSession> session_;
  std::vector<std::uint8_t> counterText_;
  std::vector<std::uint8_t> catalogue_;
  std::size_t expectedSize_ = 0;
  bool finished_ = false;
};

// Starts the update thread for the main window; a handle of 0 when it could not be made.
CreatedThread startCatalogueUpdate(WindowHandle mainWindow);
// Tells a running update to stop; does not wait for it.
void stopCatalogueUpdate(ThreadId updateThread);
// Why the last update that ran was refused before it could connect (no usable updateServer
// setting, or a netrc file that may not be used), for the user; empty when it was not refused.
std::string lastUpdateRefusal();

// The counter file's number: its leading decimal digits after blanks and a sign, as an unsigned
// 32-bit number (so "-1" is 4294967295); 0 without a number.
std::uint32_t counterValue(const std::string& text);

}  // namespace qv::catalogue
