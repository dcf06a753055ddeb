// The one line opener: a COM name is resolved once, at the deliberate open,
// and every reopen goes to that same path and nowhere else; a failed open
// tells the device and the reason; a closed line can be opened again by a
// user who is not root.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "line_opener.h"
#include "pty_fixture.h"
#include "recording_opener.h"

namespace rq30 {
namespace {

using testing::RecordingOpener;

bool Opens(LineOpener& opener, bool reopen = false) {
  try {
    if (reopen) {
      opener.Reopen();
    } else {
      opener.Open(3);
    }
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

TEST(LineOpener, ComNamesAreResolvedOnceAndReopenedOnTheSamePath) {
  test::TempConfigHome home;
  RecordingOpener recorder({home.Dir()});
  test::RawPty first;
  home.Map(3, first.SlavePath());
  SerialPort port;
  LineOpener opener(port);
  ASSERT_TRUE(Opens(opener));
  EXPECT_EQ(opener.Report().path, home.ComLink(3));
  EXPECT_EQ(opener.Report().leadsTo, first.SlavePath());
  EXPECT_EQ(port.PortNumber(), 3);

  // The adapter goes and its link with it: the reopen tries the link's path
  // and never falls back to the on-board /dev/ttyS2.
  first.Pull();
  std::filesystem::remove(home.ComLink(3));
  for (int attempt = 0; attempt < 3; ++attempt) EXPECT_FALSE(Opens(opener, true));
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(opener.Report().leadsTo, "");
  EXPECT_EQ(opener.Report().error, ENOENT);
  EXPECT_EQ(DescribeLine(opener.Report()),
            "COM3: " + home.ComLink(3) + " leads to no device: " + std::strerror(ENOENT));

  // Back under a new device node, the link made again: found on the reopen.
  test::RawPty second;
  home.Map(3, second.SlavePath());
  ASSERT_TRUE(Opens(opener, true));
  EXPECT_EQ(opener.Report().leadsTo, second.SlavePath());
  EXPECT_EQ(recorder.paths, std::vector<std::string>(5, home.ComLink(3)));
}

// Where the name leads is settled by the operator's open alone.
TEST(LineOpener, TheDeliberateOpenDecidesWhereAComNameLeads) {
  struct Case {
    const char* what;
    bool linkAtOpen;
    const char* expected;  // relative to the config folder, or absolute
  };
  const Case cases[] = {
      {"a link there: the link", true, "QelFW_K47/COM3"},
      {"no link: the on-board port", false, "/dev/ttyS2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempConfigHome home;
    RecordingOpener recorder({home.Dir()});
    test::RawPty pty;
    if (c.linkAtOpen) home.Map(3, pty.SlavePath());
    SerialPort port;
    LineOpener opener(port);
    Opens(opener);
    const std::string expected = c.expected[0] == '/' ? c.expected : home.Dir() + "/" + c.expected;
    EXPECT_EQ(opener.Report().path, expected);
    // A link made (or removed) later changes nothing until the next
    // deliberate open.
    if (c.linkAtOpen) {
      std::filesystem::remove(home.ComLink(3));
    } else {
      home.Map(3, pty.SlavePath());
    }
    Opens(opener, true);
    EXPECT_EQ(recorder.paths, std::vector<std::string>(2, expected));
  }
}

TEST(LineOpener, APathIsTakenAsItIs) {
  test::TempConfigHome home;
  RecordingOpener recorder({home.Dir()});
  test::RawPty pty;
  const std::string alias = home.Dir() + "/adapter";
  std::filesystem::create_symlink(pty.SlavePath(), alias);
  SerialPort port;
  LineOpener opener(port);
  opener.Open(alias);
  EXPECT_EQ(opener.Report().name, alias);
  EXPECT_EQ(DescribeLine(opener.Report()), alias + ": -> " + pty.SlavePath());
  opener.Reopen();
  EXPECT_EQ(recorder.paths, std::vector<std::string>(2, alias));
  EXPECT_EQ(LineOpener::ComNumber("COM12"), 12);
  EXPECT_EQ(LineOpener::ComNumber("COM0"), 0);
  EXPECT_EQ(LineOpener::ComNumber("COM"), -1);
  EXPECT_EQ(LineOpener::ComNumber("COM1x"), -1);
  EXPECT_EQ(LineOpener::ComNumber("/dev/COM1"), -1);
}

// A device the user may not open names its group, the way into it.
TEST(LineOpener, PermissionDeniedNamesTheDevicesGroup) {
  if (geteuid() == 0) GTEST_SKIP() << "root opens any device; CI runs this as a plain user";
  test::TempConfigHome home;
  const std::string device = home.Dir() + "/locked-tty";
  std::ofstream(device) << "";
  ASSERT_EQ(chmod(device.c_str(), 0), 0);
  home.Map(3, device);
  SerialPort port;
  LineOpener opener(port);
  EXPECT_FALSE(Opens(opener));
  const group* g = getgrgid(getegid());
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(opener.Report().error, EACCES);
  EXPECT_EQ(opener.Report().group, g->gr_name);
  EXPECT_EQ(DescribeLine(opener.Report()), "COM3: " + home.ComLink(3) + " -> " + device + ": " +
                                               std::strerror(EACCES) +
                                               "; the device belongs to group " + g->gr_name +
                                               ": add your user to it (sudo "
                                               "usermod -aG " +
                                               g->gr_name + " $USER) and log in again");
}

// Exclusive use ends with the close: on a pty the flag would outlive it and
// lock every user but root out of the line.
TEST(LineOpener, ExclusiveUseIsReleasedAtTheClose) {
  test::TempConfigHome home;
  test::RawPty pty;
  home.Map(3, pty.SlavePath());
  int exclusive = -1;
  {
    SerialPort port;
    LineOpener opener(port);
    ASSERT_TRUE(Opens(opener));
    // RawPty holds the slave open too, so the flag can be read beside ours.
    const int probe = open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (probe >= 0) {  // root passes the flag; anyone else is kept out
      ioctl(probe, TIOCGEXCL, &exclusive);
      close(probe);
      EXPECT_EQ(exclusive, 1);
    } else {
      EXPECT_EQ(errno, EBUSY);
    }
    port.ClosePort();
    ASSERT_TRUE(Opens(opener, true)) << "a closed line opens again";
  }
  const int after = open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(after, 0) << std::strerror(errno);
  ioctl(after, TIOCGEXCL, &exclusive);
  close(after);
  EXPECT_EQ(exclusive, 0);
}

}  // namespace
}  // namespace rq30
