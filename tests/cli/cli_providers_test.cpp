// quorvane-cli providers on a data folder of the test's own.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "run_command.h"
#include "temp_folder.h"

namespace {

using namespace qv::test;

const std::string kCli = QV_CLI_PATH;

class CliProviders : public ::testing::Test {
 protected:
  CommandResult run(std::vector<std::string> args) {
    args.insert(args.begin(), kCli);
    args.insert(args.begin() + 1, "providers");
    return runCommand(args, 30000, {"QUORVANE_HOME=" + home_.path().string()});
  }
  std::string file() const {
    std::ifstream in(home_.path() / "data.xml");
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  TempFolder home_;
};

TEST_F(CliProviders, FirstStartSeedsTheShippedCatalogueNumberedFromOne) {
  const CommandResult r = run({"--json"});
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(r.out.rfind("{\"bandwidth\":128,\"providers\":[{\"guid\":1,\"name\":\"This computer\",\"host\":\"localhost\","
                        "\"address\":\"\",\"formats\":15,\"checks\":31,\"editable\":false},{\"guid\":2,",
                        0),
            0u)
      << r.out;
  EXPECT_NE(file().find("ip=\"localhost\""), std::string::npos) << "the working copy was made";
}

TEST_F(CliProviders, AddSelectBandwidthAndRemoveReachTheFile) {
  ASSERT_EQ(run({}).exitStatus, 0);
  CommandResult r = run({"add", "  My relay ", "10.20.30.40"});
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_NE(r.out.find("6. My relay (10.20.30.40): flash* qt* real* winmedia*; selected; your own"), std::string::npos)
      << r.out;
  EXPECT_NE(file().find("<provider name=\"My relay\" ip=\"10.20.30.40\" flash=\"1\" qt=\"1\" real=\"1\" winmedia=\"1\" "
                        "chk_flash=\"1\" chk_qt=\"1\" chk_real=\"1\" chk_winmedia=\"1\" chk_self=\"1\" editable=\"1\"/>"),
            std::string::npos)
      << file();

  ASSERT_EQ(run({"select", "1", "off"}).exitStatus, 0);
  ASSERT_EQ(run({"bandwidth", "512"}).exitStatus, 0);
  r = run({"--json"});
  EXPECT_NE(r.out.find("{\"bandwidth\":512,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"name\":\"This computer\",\"host\":\"localhost\",\"address\":\"\",\"formats\":15,\"checks\":15"),
            std::string::npos)
      << r.out;
  // After a restart the dotted address is the provider's host.
  EXPECT_NE(r.out.find("{\"guid\":6,\"name\":\"My relay\",\"host\":\"10.20.30.40\",\"address\":\"\""), std::string::npos)
      << r.out;

  r = run({"remove", "1"});
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_NE(r.err.find("\"This computer\" is a predefined provider; only your own can be removed"), std::string::npos)
      << r.err;
  EXPECT_NE(file().find("This computer"), std::string::npos);
  ASSERT_EQ(run({"remove", "6"}).exitStatus, 0);
  EXPECT_EQ(file().find("My relay"), std::string::npos);
}

TEST_F(CliProviders, BadInputIsRefusedAndChangesNothing) {
  ASSERT_EQ(run({}).exitStatus, 0);
  const std::string before = file();
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"add", "   ", "example.org"}, "Enter valid provider's name."},
      {{"add", "a \"b\"", "example.org"}, "Provider's name cannot contain double quotes."},
      {{"add", "a", "bad host"}, "Enter valid provider's DNS or IP"},
      {{"add", "a"}, "wrong number of arguments"},
      {{"remove", "0"}, "INDEX must be a number from 1 to 5"},
      {{"remove", "six"}, "INDEX must be a number from 1 to 5"},
      {{"select", "1", "maybe"}, "select takes on or off"},
      {{"bandwidth", "2000001"}, "Bandwidth must be an integer value in range from 1 to 2000000"},
      {{"bandwidth", "0"}, "Bandwidth must be an integer value in range from 1 to 2000000"},
      {{"rename", "1"}, "unknown action 'rename'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    const CommandResult r = run(c.args);
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  EXPECT_EQ(file(), before);
  EXPECT_EQ(run({"bandwidth", "2000000"}).exitStatus, 0);
}

}  // namespace
