// Whole test runs through the real probes, against test hosts in namespaces: the worker's stages
// and answers, and the coordinator's cancels.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "catalogue/provider_catalogue.h"
#include "common/ipv4_text.h"
#include "emulated_link.h"
#include "engine/provider_worker.h"
#include "engine/results_rows.h"
#include "engine/run_coordinator.h"
#include "engine/test_messages.h"
#include "message_wait.h"
#include "netns_child.h"
#include "netns_listener.h"
#include "qv/platform/message_queue.h"
#include "qv/platform/window.h"
#include "qvapi.h"
#include "test_network.h"

namespace {

using namespace qv;
using namespace qv::engine;
using catalogue::Provider;

class Recorder : public RunObserver {
 public:
  void insertProgress(const std::string& name, std::int32_t guid, bool) override { rows.emplace_back(name, guid); }
  void enableTestParams(bool) override {}
  void enableViewResults(bool) override {}
  void enableCancel(std::int32_t guid, bool enabled) override {
    if (!enabled) cancelDisabled.push_back(guid);
  }
  std::vector<std::pair<std::string, std::int32_t>> rows;
  std::vector<std::int32_t> cancelDisabled;
};

// A run driven as the main window drives it, its notifications kept for the test.
class Harness {
 public:
  Harness() {
    window_ = createWindow([this](WindowHandle, std::uint32_t id, WParam w, LParam l) -> LResult {
      if (lag) lag(id);
      notes.push_back({window_, id, w, l});
      if (id == WM_TEST_EXTRA_ADDRESS) coordinator->onExtraAddress(w, dottedAddress(static_cast<std::uint32_t>(l)));
      if (id == WM_TEST_ALL_DONE) allDone = true;
      if (id == WM_TEST_ASK_ERROR) {
        asked.push_back(static_cast<int>(w));
        const int reply = answers.empty() ? kAnswerContinue : answers.front();
        if (!answers.empty()) answers.erase(answers.begin());
        return reply;
      }
      return 0;
    });
    coordinator = std::make_unique<TestCoordinator>(window_, observer);
  }
  ~Harness() {
    coordinator.reset();
    destroyWindow(window_);
  }
  Provider& add(const std::string& name, const std::string& host, std::uint32_t checks) {
    Provider& p = providers.addBack();
    p.name = name;
    p.host = host;
    p.formats = p.checks = checks | catalogue::CHK_SELF;
    return p;
  }
  // Pumps until `done` holds; false after the watchdog.
  bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
      if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(timeoutMs)) return false;
      Message m;
      if (test::nextMessage(m, 50)) dispatchMessage(m);
    }
    return true;
  }
  bool sawProgress(std::int32_t guid, int stage, int percent) const {
    for (const auto& m : notes)
      if (m.id == WM_TEST_PROGRESS &&
          static_cast<std::uint32_t>(m.wParam) == ((static_cast<std::uint32_t>(stage) << 16) | (guid & 0xFFFF)) &&
          m.lParam == percent)
        return true;
    return false;
  }
  bool saw(std::uint32_t id, WParam first) const {
    for (const auto& m : notes)
      if (m.id == id && m.wParam == first) return true;
    return false;
  }
  const TestJob& job(std::int32_t guid) const { return *coordinator->results()->find(guid); }

  catalogue::ProviderCatalogue providers;
  Recorder observer;
  std::unique_ptr<TestCoordinator> coordinator;
  std::vector<Message> notes;
  std::vector<int> answers, asked;
  bool allDone = false;
  std::function<void(std::uint32_t id)> lag;  // runs before a notification is handled

 private:
  WindowHandle window_ = 0;
};

// The destination listens on 80 and 1935; router 2 sends no time-exceeded messages, so a
// trace spends about three seconds at hop 2: long enough to cancel it.
void runBesideSlowChain() {
  QV_SKIP_WITHOUT_NAMESPACES();
  test::RouterChain chain;
  chain.silenceRouter2();
  chain.network.setHosts(chain.client, "127.0.0.1 localhost\n10.71.3.2 dest.test\n");
  ASSERT_TRUE(chain.network.ok()) << chain.network.error();
  test::NetnsListener web(chain.destination, test::RouterChain::kDestination, 80);
  test::NetnsListener flash(chain.destination, test::RouterChain::kDestination, 1935);
  ASSERT_TRUE(web.ok() && flash.ok()) << web.error() << flash.error();
  test::runCurrentTestIn(chain.client);
}

TEST(TestEngine, CancelOfAProviderNotYetStartedAndOfARunningTrace) {
  if (!test::isNetnsChild()) return runBesideSlowChain();
  Harness h;
  const auto a = h.add("first", "dest.test", catalogue::CHK_DTYPE_FLASH).guid;
  const auto b = h.add("second", "dest.test", catalogue::CHK_DTYPE_FLASH).guid;
  ASSERT_TRUE(h.coordinator->beginRun(h.providers, nullptr));
  ASSERT_TRUE(h.pumpUntil([&] { return h.sawProgress(a, STAGE_BANDWIDTH, 2); })) << "the first trace did not start";
  h.coordinator->cancelTest(b);  // never started: ended as it is
  h.coordinator->cancelTest(a);  // running its trace
  ASSERT_TRUE(h.pumpUntil([&] { return h.allDone; }));

  EXPECT_EQ(h.coordinator->workerExitCode(a), kWorkerCancelled);
  EXPECT_EQ(h.coordinator->workerExitCode(b), kWorkerNeverRan);
  EXPECT_TRUE(h.saw(WM_TEST_STAGE_CANCELLED, static_cast<WParam>(a)));
  EXPECT_EQ(h.job(a).pingStatus, RES_OK);
  EXPECT_EQ(h.job(a).traceStatus, RES_CANCELLED);
  EXPECT_EQ(h.job(a).bandwidthStatus, RES_NOT_PERFORMED);
  EXPECT_EQ(h.job(a).portsStatus, RES_NOT_PERFORMED);
  EXPECT_TRUE(h.saw(WM_TEST_PROVIDER_DONE, static_cast<WParam>(b))) << "its turn still comes";
  const auto rows = resultsRows(*h.coordinator->results(), h.providers, false, 0);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].latency, RES_NOT_PERFORMED);
  EXPECT_EQ(rows[1].bandwidth, RES_NOT_PERFORMED);
  EXPECT_EQ(rows[1].ports, RES_NOT_PERFORMED);
  EXPECT_EQ(rows[0].bandwidth, RES_CANCELLED);
}

TEST(TestEngine, CancelAllWhileTheFirstOfThreeRuns) {
  if (!test::isNetnsChild()) return runBesideSlowChain();
  Harness h;
  std::vector<std::int32_t> guids;
  for (const char* name : {"one", "two", "three"})
    guids.push_back(h.add(name, "dest.test", catalogue::CHK_DTYPE_FLASH).guid);
  ASSERT_TRUE(h.coordinator->beginRun(h.providers, nullptr));
  ASSERT_TRUE(h.pumpUntil([&] { return h.sawProgress(guids[0], STAGE_BANDWIDTH, 2); }));
  h.coordinator->cancelAll();
  ASSERT_TRUE(h.pumpUntil([&] { return !h.coordinator->running(); }));
  h.pumpUntil([] { return false; }, 300);  // what is still on its way
  EXPECT_FALSE(h.allDone) << "a cancelled run does not end as finished";
  EXPECT_EQ(h.coordinator->workerExitCode(guids[0]), kWorkerCancelled);
  EXPECT_EQ(h.coordinator->workerExitCode(guids[1]), kWorkerNeverRan);
  EXPECT_EQ(h.coordinator->workerExitCode(guids[2]), kWorkerNeverRan);
  EXPECT_EQ(h.observer.cancelDisabled, (std::vector<std::int32_t>{guids[1], guids[2]}));
  EXPECT_TRUE(h.saw(WM_TEST_ENABLE_PARAMS, 1));
  EXPECT_TRUE(h.saw(WM_TEST_ENABLE_CANCELALL, 0));
  EXPECT_TRUE(h.saw(WM_TEST_ENABLE_RESULTS, 1));
}

// client — server; multi.test has the server's three addresses in the client's hosts file, and
// each of them listens on 80 and 1935, so that every stage passes at once.
void runBesideThreeAddresses() {
  QV_SKIP_WITHOUT_NAMESPACES();
  test::TestNetwork network;
  const std::string client = network.addHost();
  const std::string server = network.addHost();
  network.link(client, "10.82.0.1/24", server, "10.82.0.2/24");
  network.run(server, "ip addr add 10.82.0.3/24 dev v0b && ip addr add 10.82.0.4/24 dev v0b");
  network.setHosts(client, "127.0.0.1 localhost\n10.82.0.2 multi.test\n10.82.0.3 multi.test\n10.82.0.4 multi.test\n");
  ASSERT_TRUE(network.ok()) << network.error();
  std::vector<std::unique_ptr<test::NetnsListener>> listeners;
  for (const char* address : {"10.82.0.2", "10.82.0.3", "10.82.0.4"})
    for (std::uint16_t port : {80, 1935}) {
      listeners.push_back(std::make_unique<test::NetnsListener>(server, address, port));
      ASSERT_TRUE(listeners.back()->ok()) << listeners.back()->error();
    }
  test::runCurrentTestIn(client);
}

TEST(TestEngine, EveryFurtherAddressIsTestedOrEndedAndTheRunsEndReturns) {
  if (!test::isNetnsChild()) return runBesideThreeAddresses();
  const struct {
    const char* what;
    bool cancelAll;  // handled before the further addresses, as a Ctrl+C during the look-up is
  } cases[] = {
      {"cancel-all before the further addresses", true},
      {"a front end that lags behind the worker", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    const auto first = h.add("multi", "multi.test", catalogue::CHK_DTYPE_FLASH).guid;
    bool lagged = false;
    h.lag = [&](std::uint32_t id) {
      if (id != WM_TEST_PROGRESS || lagged) return;
      lagged = true;
      // The front end's thread is held until the first worker has gone through every stage,
      // so its further addresses are still queued here when that worker ends.
      const auto start = std::chrono::steady_clock::now();
      while (!h.coordinator->workerExitCode(first) &&
             std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
        waitMessage(20);
      if (c.cancelAll) h.coordinator->cancelAll();
    };
    ASSERT_TRUE(h.coordinator->beginRun(h.providers, nullptr));
    // A finished run ends with its done message, a cancelled one when nothing of it goes on.
    ASSERT_TRUE(h.pumpUntil([&] { return c.cancelAll ? !h.coordinator->running() : h.allDone; }, 20000))
        << "the run did not end";
    const auto guids = h.coordinator->testedGuids();
    ASSERT_EQ(guids.size(), 3u);
    ASSERT_TRUE(h.pumpUntil(
        [&] {
          for (const auto guid : guids)
            if (!h.coordinator->workerExitCode(guid)) return false;
          return true;
        },
        5000))
        << "a worker was left neither tested nor ended";
    EXPECT_EQ(h.coordinator->workerExitCode(first), kWorkerDone);
    std::vector<std::string> names;
    for (const auto& [name, guid] : h.observer.rows) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"multi", "multi [IP 2]", "multi [IP 3]"}));
    for (std::size_t i = 1; i < guids.size(); ++i) {
      SCOPED_TRACE(names[i]);
      const TestJob& job = h.job(guids[i]);
      EXPECT_EQ(job.ipText, "10.82.0." + std::to_string(i + 2));
      if (c.cancelAll) {
        EXPECT_EQ(h.coordinator->workerExitCode(guids[i]), kWorkerNeverRan) << "ended, not left waiting";
        EXPECT_EQ(job.pingStatus, RES_NOT_PERFORMED);
        EXPECT_EQ(job.portsStatus, RES_NOT_PERFORMED);
      } else {
        EXPECT_EQ(h.coordinator->workerExitCode(guids[i]), kWorkerDone) << "tested";
        EXPECT_EQ(job.pingStatus, RES_OK);
        EXPECT_EQ(job.portsStatus, RES_OK);
      }
    }
    if (c.cancelAll) {
      EXPECT_EQ(h.observer.cancelDisabled, (std::vector<std::int32_t>{guids[1], guids[2]}));
    }
    test::mustReturnWithin(10000, "the run's release", [&] { h.coordinator->release(); });
  }
}

// A run cancelled while its last worker runs ends as finished; the next run, begun at once,
// must see none of that: only its own provider's done message and its own end.
TEST(TestEngine, ARunBegunAtOnceAfterACancelHearsNothingOfThePreviousOne) {
  if (!test::isNetnsChild()) return runBesideSlowChain();
  Harness h;
  const auto guid = h.add("only", "dest.test", catalogue::CHK_DTYPE_FLASH).guid;
  ASSERT_TRUE(h.coordinator->beginRun(h.providers, nullptr));
  ASSERT_TRUE(h.pumpUntil([&] { return h.sawProgress(guid, STAGE_BANDWIDTH, 2); })) << "the trace did not start";
  h.coordinator->cancelAll();
  const TestRun* first = h.coordinator->results();
  h.notes.clear();
  ASSERT_TRUE(h.coordinator->beginRun(h.providers, nullptr));
  ASSERT_NE(h.coordinator->results(), first);
  // The second run's trace takes its three seconds again; a cancel of it ends it quickly too.
  ASSERT_TRUE(h.pumpUntil([&] { return h.allDone || h.sawProgress(guid, STAGE_BANDWIDTH, 2); }));
  EXPECT_FALSE(h.allDone) << "the first run's end reached the second run";
  EXPECT_FALSE(h.saw(WM_TEST_PROVIDER_DONE, static_cast<WParam>(guid))) << "the first run's done message";
  EXPECT_FALSE(h.saw(WM_TEST_STAGE_CANCELLED, static_cast<WParam>(guid))) << "the first run's cancelled stage";
  EXPECT_FALSE(h.saw(WM_TEST_ENABLE_RESULTS, 1)) << "the first run's cancel-all";
  ASSERT_TRUE(h.pumpUntil([&] { return h.allDone; }));
  std::size_t done = 0;
  for (const auto& m : h.notes) done += m.id == WM_TEST_PROVIDER_DONE ? 1 : 0;
  EXPECT_EQ(done, 1u);
  EXPECT_EQ(h.coordinator->workerExitCode(guid), kWorkerDone);
  EXPECT_EQ(h.job(guid).traceStatus, RES_OK) << "the second run's own trace went on to its end";
}

TEST(TestEngine, UnknownNameAnsweredContinueSkipAndRestart) {
  test::NetnsOptions options;
  options.hosts = "127.0.0.1 localhost\n";
  QV_RUN_IN_NETNS(options);
  const struct {
    const char* what;
    std::vector<int> answers;
    int exitCode;
    std::size_t questions;
  } cases[] = {
      {"continue", {kAnswerContinue}, kWorkerUnresolved, 1},
      {"skip", {kAnswerSkip}, kWorkerSkipped, 1},
      {"restart, then continue", {kAnswerRestart, kAnswerContinue}, kWorkerUnresolved, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    h.answers = c.answers;
    const auto guid = h.add("nowhere", "nowhere.test", catalogue::CHK_DTYPE_FLASH).guid;
    ASSERT_TRUE(h.coordinator->beginRun(h.providers, nullptr));
    ASSERT_TRUE(h.pumpUntil([&] { return h.allDone; }));
    EXPECT_EQ(h.coordinator->workerExitCode(guid), c.exitCode);
    EXPECT_EQ(h.asked, std::vector<int>(c.questions, 11001)) << "host not found, as the resolver said";
    EXPECT_EQ(h.job(guid).pingStatus, RES_FAIL);
    EXPECT_EQ(h.job(guid).traceStatus, RES_NOT_PERFORMED);
    EXPECT_EQ(h.job(guid).portsStatus, RES_NOT_PERFORMED);
    // The end of the stage comes before its question: progress 100, then failed.
    EXPECT_TRUE(h.sawProgress(guid, STAGE_LATENCY, 100));
    EXPECT_TRUE(h.saw(WM_TEST_STAGE_FAILED, static_cast<WParam>(guid)));
  }
}

// A cancel pressed as a stage fails ends the provider: the question that the worker has already
// sent is answered without the user, and no later stage runs. The front end's thread is held
// from the stage's start until the look-up has failed and its question waits, and the cancel
// comes just before the thread takes the question.
TEST(TestEngine, ACancelAsAStageFailsIsNotFollowedByAQuestion) {
  test::NetnsOptions options;
  options.hosts = "127.0.0.1 localhost\n";
  QV_RUN_IN_NETNS(options);
  for (const bool all : {true, false}) {
    SCOPED_TRACE(all ? "cancel all" : "the provider's own cancel");
    Harness h;
    const auto guid = h.add("nowhere", "nowhere.test", catalogue::CHK_DTYPE_FLASH).guid;
    bool cancelled = false;
    h.lag = [&](std::uint32_t id) {
      if (id != WM_TEST_PROGRESS || cancelled) return;
      cancelled = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // an unknown name fails at once
      if (all) h.coordinator->cancelAll();
      else h.coordinator->cancelTest(guid);
    };
    ASSERT_TRUE(h.coordinator->beginRun(h.providers, nullptr));
    ASSERT_TRUE(h.pumpUntil([&] { return h.coordinator->workerExitCode(guid).has_value(); }, 20000));
    h.pumpUntil([] { return false; }, 300);  // what is still on its way
    EXPECT_TRUE(h.asked.empty()) << "asked " << h.asked.size() << " question(s)";
    EXPECT_EQ(h.coordinator->workerExitCode(guid), kWorkerCancelled);
    EXPECT_EQ(h.job(guid).pingStatus, RES_FAIL) << "the look-up had failed before the cancel";
    EXPECT_EQ(h.job(guid).traceStatus, RES_NOT_PERFORMED);
    EXPECT_EQ(h.job(guid).portsStatus, RES_NOT_PERFORMED);
  }
}

TEST(TestEngine, ProviderGivenByAddressStartsWithTheEchoTest) {
  test::NetnsOptions options;
  QV_RUN_IN_NETNS(options);
  Harness h;
  Provider& p = h.providers.addBack();
  p.name = "";
  p.address = htonl(INADDR_LOOPBACK);
  p.checks = catalogue::CHK_SELF;  // no format: port 80 decides
  ASSERT_TRUE(h.coordinator->beginRun(h.providers, nullptr));
  ASSERT_TRUE(h.pumpUntil([&] { return h.allDone; }));
  const TestJob& job = h.job(p.guid);
  EXPECT_EQ(job.displayName, "127.0.0.1");
  EXPECT_EQ(job.pingStatus, RES_OK);
  EXPECT_EQ(job.traceStatus, RES_OK);
  EXPECT_EQ(job.bandwidthStatus, RES_OK);
  EXPECT_EQ(job.portsStatus, RES_OK);
  EXPECT_EQ(h.asked, std::vector<int>{kErrorNoFormat}) << "port 80 is closed on this loopback";
  EXPECT_EQ(h.coordinator->workerExitCode(p.guid), kWorkerDone);
  ASSERT_EQ(job.ports.size(), 1u);
  EXPECT_EQ(job.ports.begin()->second.port, 80);
}

// client — emulated 10 Mbit/s link, 1 ms each way — server listening on 80 and 1935.
void runThroughTenMegabitLink() {
  QV_SKIP_WITHOUT_NAMESPACES();
  test::EmulatedLink link({10e6, 1000}, {10e6, 1000});
  ASSERT_TRUE(link.ok()) << link.error();
  test::NetnsListener web(link.server(), test::EmulatedLink::kServer, 80);
  test::NetnsListener flash(link.server(), test::EmulatedLink::kServer, 1935);
  ASSERT_TRUE(web.ok() && flash.ok()) << web.error() << flash.error();
  test::runCurrentTestIn(link.client());
}

// The verdict rests on the path's capacity: 3,000 kbit/s is within what a 10 Mbit/s line
// carries, 20,000 is not; whichever length of series measured it.
TEST(TestEngine, BandwidthVerdictOnATenMegabitLink) {
  if (!test::isNetnsChild()) return runThroughTenMegabitLink();
  const struct {
    std::int32_t required;
    bool shortSeries;
    StageStatus verdict;
  } cases[] = {
      {3000, false, RES_OK},
      {20000, true, RES_LFAIL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.required) + " kbit/s required");
    Harness h;
    h.answers = {kAnswerContinue};  // the shortfall's question
    h.providers.setBandwidth(c.required);
    const auto guid = h.add("linked", test::EmulatedLink::kServer, catalogue::CHK_DTYPE_FLASH).guid;
    h.coordinator->overrideOverlappedProbes(c.shortSeries);
    ASSERT_TRUE(h.coordinator->beginRun(h.providers, nullptr));
    ASSERT_TRUE(h.pumpUntil([&] { return h.allDone; }, 60000)) << "the run did not end";
    const TestJob& job = h.job(guid);
    EXPECT_EQ(job.bandwidthStatus, RES_OK);
    EXPECT_GE(job.measuredBandwidth, 8000);
    EXPECT_LE(job.measuredBandwidth, 12000);
    EXPECT_FALSE(job.bandwidthBasis.atLeast);
    EXPECT_GE(job.bandwidthBasis.sizes, 40);
    EXPECT_EQ(job.bandwidthResult(), c.verdict);
    EXPECT_EQ(h.asked, c.verdict == RES_OK ? std::vector<int>{} : std::vector<int>{kErrorBandwidthTooLow});
    test::mustReturnWithin(10000, "the run's release", [&] { h.coordinator->release(); });
  }
}

// The dual-stack router chain; dual.test has the destination's address of each family, and the
// destination listens on 1935 over both.
void runBesideDualStackChain() {
  QV_SKIP_WITHOUT_NAMESPACES();
  test::RouterChain chain;
  chain.network.setHosts(chain.client, "127.0.0.1 localhost\n10.71.3.2 dual.test\nfd71:3::2 dual.test\n");
  ASSERT_TRUE(chain.network.ok()) << chain.network.error();
  test::NetnsListener flash4(chain.destination, test::RouterChain::kDestination, 1935);
  test::NetnsListener flash6(chain.destination, test::RouterChain::kDestination6, 1935);
  ASSERT_TRUE(flash4.ok() && flash6.ok()) << flash4.error() << flash6.error();
  test::runCurrentTestIn(chain.client);
}

TEST(TestEngine, DualStackHostIsTestedOverBothFamiliesOrTheOneChosen) {
  if (!test::isNetnsChild()) return runBesideDualStackChain();
  const struct {
    ResolveFamilies families;
    std::vector<std::string> addresses;
  } cases[] = {
      {ResolveFamilies::Any, {"10.71.3.2", "fd71:3::2"}},
      {ResolveFamilies::Ipv6, {"fd71:3::2"}},
      {ResolveFamilies::Ipv4, {"10.71.3.2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.addresses.size() == 2 ? "any" : c.addresses[0]);
    Harness h;
    h.add("dual", "dual.test", catalogue::CHK_DTYPE_FLASH);
    h.coordinator->overrideAddressFamilies(c.families);
    ASSERT_TRUE(h.coordinator->beginRun(h.providers, nullptr));
    ASSERT_TRUE(h.pumpUntil([&] { return h.allDone; })) << "the run did not end";
    const auto guids = h.coordinator->testedGuids();
    ASSERT_EQ(guids.size(), c.addresses.size());
    std::vector<std::string> names, addresses;
    for (const auto& [name, guid] : h.observer.rows) names.push_back(name);
    EXPECT_EQ(names[0], "dual");
    if (names.size() == 2) {
      EXPECT_EQ(names[1], "dual [IP 2]");
    }
    for (const auto guid : guids) {
      const TestJob& job = h.job(guid);
      SCOPED_TRACE(job.ipText);
      addresses.push_back(job.ipText);
      EXPECT_EQ(job.pingStatus, RES_OK);
      EXPECT_EQ(job.traceStatus, RES_OK);
      EXPECT_EQ(job.bandwidthStatus, RES_OK);
      EXPECT_EQ(job.portsStatus, RES_OK);
      EXPECT_EQ(h.coordinator->workerExitCode(guid), kWorkerDone);
      std::vector<std::string> responders;
      for (const auto& [ttl, hop] : job.hops) responders.push_back(hop.responder);
      const bool v6 = job.ipText.find(':') != std::string::npos;
      const std::vector<std::string> want6 = {"fd71:1::1", "fd71:2::2", "fd71:3::2"};
      const std::vector<std::string> want4 = {"10.71.1.1", "10.71.2.2", "10.71.3.2"};
      EXPECT_EQ(responders, v6 ? want6 : want4);
    }
    std::sort(addresses.begin(), addresses.end());
    EXPECT_EQ(addresses, c.addresses);
    EXPECT_TRUE(h.asked.empty()) << "asked about error " << h.asked.front();
  }
}

TEST(TestEngine, RunsLeaveNoProbeHandlesBehind) {
  // Every probe's handle names its thread until it is given back; a worker that kept them grew
  // the program by each run's probes, and the handle table would in the end fill up.
  test::NetnsOptions options;
  QV_RUN_IN_NETNS(options);
  std::size_t afterFirst = 0;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Harness h;
    Provider& p = h.providers.addBack();
    p.address = htonl(INADDR_LOOPBACK);
    p.checks = catalogue::CHK_SELF;
    ASSERT_TRUE(h.coordinator->beginRun(h.providers, nullptr));
    ASSERT_TRUE(h.pumpUntil([&] { return h.allDone; }));
    EXPECT_EQ(h.job(p.guid).portsStatus, RES_OK) << "every probe ran";
    h.coordinator->release();
    if (round == 0) afterFirst = openThreadHandleCount();
    EXPECT_EQ(openThreadHandleCount(), afterFirst) << "the run's threads are still held";
  }
  EXPECT_EQ(afterFirst, 0u);
}

// With service checks, the port stage greets the open ports after the probe; a listener that
// never speaks keeps its check waiting for the port's time-out, which a cancel cuts short.
TEST(TestEngine, ServiceChecksCountOnlyAnsweringPortsAndACancelEndsThem) {
  test::NetnsOptions options;
  QV_RUN_IN_NETNS(options);
  const int silent = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(1935);
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(listen(silent, 8), 0);
  for (const bool cancel : {false, true}) {
    Harness h;
    h.coordinator->overrideServiceChecks(true);
    Provider& p = h.providers.addBack();
    p.address = htonl(INADDR_LOOPBACK);
    p.checks = catalogue::CHK_SELF | catalogue::CHK_DTYPE_FLASH;
    ASSERT_TRUE(h.coordinator->beginRun(h.providers, nullptr));
    if (cancel) {
      ASSERT_TRUE(h.pumpUntil([&] { return h.sawProgress(p.guid, STAGE_PORTS, 100); }));
      h.coordinator->cancelTest(p.guid);
    }
    ASSERT_TRUE(h.pumpUntil([&] { return h.allDone; }));
    const TestJob& job = h.job(p.guid);
    ASSERT_EQ(job.ports.size(), 1u);
    EXPECT_EQ(job.ports.begin()->second.state, PORT_OPEN);
    if (cancel) {
      EXPECT_EQ(job.portsStatus, RES_CANCELLED) << "cancelled while the service check waited";
      EXPECT_EQ(h.coordinator->workerExitCode(p.guid), kWorkerCancelled);
      continue;
    }
    EXPECT_EQ(job.portsStatus, RES_OK);
    EXPECT_TRUE(job.servicesChecked);
    EXPECT_EQ(job.ports.begin()->second.service, stream::ServiceAnswer::Silent);
    EXPECT_EQ(h.asked, std::vector<int>{kErrorNoFormat}) << "an open but silent 1935 makes no Flash MX";
  }
  close(silent);
}

}  // namespace
