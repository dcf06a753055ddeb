// The pty server, talked to through the slave side like a serial line.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "hex.h"
#include "pty_server.h"

namespace rq30::sim {
namespace {

using Clock = std::chrono::steady_clock;
using test::Hex;
using test::ValidDataReply;

// Opens the slave the way a serial client would and makes the client side raw as well, so nothing
// it writes is echoed or line-edited; on an open failure the negative descriptor comes back
// without touching termios.
int OpenRaw(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) return fd;
  termios tio;
  tcgetattr(fd, &tio);
  cfmakeraw(&tio);
  tcsetattr(fd, TCSANOW, &tio);
  return fd;
}

// Reads until `n` bytes came or nothing came for `quietMs`.
std::vector<uint8_t> ReadReply(int fd, std::size_t n, int quietMs = 500) {
  // Collects whatever arrives until `n` bytes are in. A shorter result means the line went quiet
  // for `quietMs`, and an empty one means no answer at all.
  std::vector<uint8_t> bytes;
  uint8_t buffer[256];
  while (bytes.size() < n) {
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, quietMs) <= 0) break;
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  return bytes;
}

void Write(int fd, const std::vector<uint8_t>& bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Wall-clock stepping is switched off before Start, so the serving thread never steps the
    // model between the test's exchanges.
    server.SetRealTime(false);
    server.Start();
    fd = OpenRaw(server.SlavePath());
    ASSERT_GE(fd, 0) << server.SlavePath();
  }
  void TearDown() override {
    if (fd >= 0) close(fd);
  }

  // 0x68 with LE 08 makes 8 + 6 = 14 bytes, exactly what the server's framer waits for before
  // serving; the address is the fifth byte, 05, which the fixture's model serves.
  const std::vector<uint8_t> readLive = Hex("68 08 08 68 05 00 6C 01 0B 11 00 00 CS 16");
  // The model is declared before the server, so the server is destroyed first and its destructor
  // pulls the plug while the model it points to still exists.
  ControllerModel model{Firmware::V3, {5}};
  PtyServer server{model};
  int fd = -1;
};

TEST_F(PtyTest, AnswersAReadRequest) {
  EXPECT_EQ(server.SlavePath().rfind("/dev/pts/", 0), 0u);
  Write(fd, readLive);
  const auto reply = ReadReply(fd, 26);
  ASSERT_EQ(reply.size(), 26u);
  EXPECT_TRUE(ValidDataReply(reply));
  // Nothing more follows: the master does not echo the request back.
  EXPECT_TRUE(ReadReply(fd, 1, 100).empty());
}

TEST_F(PtyTest, FramesTelegramsFromPiecesAndSkipsNoise) {
  // Noise first, then a telegram in two pieces within the quiet gap.
  Write(fd, Hex("FF 00"));
  // The server drops FF and 00 one byte at a time as noise before a start byte. The 10 ms pause
  // that follows stays under the 50 ms quiet gap, so the first 5 bytes are kept until the other 9
  // complete the telegram.
  Write(fd, std::vector<uint8_t>(readLive.begin(), readLive.begin() + 5));
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  Write(fd, std::vector<uint8_t>(readLive.begin() + 5, readLive.end()));
  EXPECT_EQ(ReadReply(fd, 26).size(), 26u);

  // A probe and a read back to back are two telegrams with two answers.
  auto both = Hex("10 05 00 69 CS 16");
  // The 0x10 start fixes the first telegram at 6 bytes, so the framer serves those 6 and then the
  // 14 that follow; the replies come in that order.
  both.insert(both.end(), readLive.begin(), readLive.end());
  Write(fd, both);
  const auto replies = ReadReply(fd, 6 + 26);
  ASSERT_EQ(replies.size(), 32u);
  EXPECT_EQ(std::vector<uint8_t>(replies.begin(), replies.begin() + 6), Hex("10 00 05 00 05 16"));
}

TEST_F(PtyTest, IncompleteTelegramIsForgottenAfterAQuietGap) {
  // Nine bytes of a 14-byte telegram. After 150 ms of quiet the server has cleared them; had it
  // kept them, the next 14 bytes it took would be those 9 plus the first 5 of the new request.
  Write(fd, std::vector<uint8_t>(readLive.begin(), readLive.begin() + 9));
  std::this_thread::sleep_for(std::chrono::milliseconds(kQuietGapMs * 3));
  Write(fd, readLive);
  const auto reply = ReadReply(fd, 26);
  EXPECT_EQ(reply.size(), 26u);
  EXPECT_TRUE(ValidDataReply(reply));
}

TEST_F(PtyTest, TimingFaultsStretchTheReply) {
  const struct {
    int delayMs, gapMs, baud;
    int atLeastMs;
  } cases[] = {
      {150, 0, 0, 150},
      {0, 10, 0, 25 * 10},                  // 25 gaps between 26 bytes
      {0, 0, 1200, 40 * 11 * 1000 / 1200},  // 14 bytes in, 26 out at 1200 Bd
  };
  // For the baud case, 40 * 11 * 1000 / 1200 = 366 ms in integer arithmetic: about 128 ms for the
  // 14 request bytes and 238 ms for the 26 reply bytes. The extra 1000 ms is only an upper bound
  // for slack.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.delayMs) + " " + std::to_string(c.gapMs) + " " +
                 std::to_string(c.baud));
    // The serving thread reads these faults under the same lock in Serve. Every case sets all
    // three fields, so no value carries over from the previous case.
    server.WithModel([&](ControllerModel& m) {
      m.Injected().delayMs = c.delayMs;
      m.Injected().gapMs = c.gapMs;
      m.Injected().baud = c.baud;
    });
    const auto start = Clock::now();
    Write(fd, readLive);
    const auto reply = ReadReply(fd, 26);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_EQ(reply.size(), 26u);
    EXPECT_TRUE(ValidDataReply(reply));
    EXPECT_GE(ms, c.atLeastMs);
    EXPECT_LT(ms, c.atLeastMs + 1000);
  }
}

TEST_F(PtyTest, FaultsSetWhileServingApplyToTheNextReplies) {
  server.WithModel([](ControllerModel& m) { m.Injected().dropReplies = 1; });
  Write(fd, readLive);
  EXPECT_TRUE(ReadReply(fd, 26, 200).empty());
  Write(fd, readLive);
  EXPECT_EQ(ReadReply(fd, 26).size(), 26u);
  // Both requests reach the model, even though its reply to the first was swallowed.
  EXPECT_EQ(server.WithModel([](ControllerModel& m) { return m.Requests().size(); }), 2u);
}

TEST_F(PtyTest, ClientMayCloseAndReopenTheLine) {
  close(fd);
  // The reopen succeeds because the server keeps its own slave descriptor open.
  fd = OpenRaw(server.SlavePath());
  ASSERT_GE(fd, 0);
  Write(fd, readLive);
  EXPECT_EQ(ReadReply(fd, 26).size(), 26u);
}

TEST_F(PtyTest, StoppedServerLeavesASilentLine) {
  server.Stop();
  Write(fd, readLive);
  EXPECT_TRUE(ReadReply(fd, 26, 200).empty());
  server.Start();
  // Clears the client's own queues so that only the reply to the next request is read.
  tcflush(fd, TCIOFLUSH);
  Write(fd, readLive);
  EXPECT_EQ(ReadReply(fd, 26).size(), 26u);
}

TEST_F(PtyTest, PulledPlugFailsTheClient) {
  const std::string path = server.SlavePath();
  server.PullPlug();
  uint8_t byte;
  pollfd p = {fd, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 1000), 1);
  // PullPlug has closed both ends, so the client's poll reports a hang-up or an error instead of
  // data.
  EXPECT_TRUE(p.revents & (POLLHUP | POLLERR));
  EXPECT_LE(read(fd, &byte, 1), 0);
  EXPECT_NE(access(path.c_str(), F_OK), 0) << "the slave is gone";
}

}  // namespace
}  // namespace rq30::sim

namespace rq30::sim {
namespace {

// Two controllers on one line, each its own memory: each answers only its
// address from that memory, a broadcast write reaches both, an address
// nobody serves stays silent.
TEST(PtyLineTest, SeveralControllersShareTheLine) {
  ControllerModel three{Firmware::V3, {3}};
  ControllerModel four{Firmware::V1, {4}};
  three.Image().live.measured = 100.0f;  // 42 C8 00 00
  four.Image().live.measured = -2.0f;    // C0 00 00 00
  PtyServer server{three};
  server.AddController(four);
  server.SetRealTime(false);
  server.Start();
  const int fd = OpenRaw(server.SlavePath());
  ASSERT_GE(fd, 0);

  // The same read as in the fixture, but addressed to 03; the 04 request below reaches the other
  // model.
  Write(fd, Hex("68 08 08 68 03 00 6C 01 0B 11 00 00 CS 16"));
  std::vector<uint8_t> reply = ReadReply(fd, 26);
  ASSERT_EQ(reply.size(), 26u);
  EXPECT_EQ(std::vector<uint8_t>(reply.begin() + 7, reply.begin() + 11), Hex("42 C8 00 00"));
  Write(fd, Hex("68 08 08 68 04 00 6C 01 0B 11 00 00 CS 16"));
  reply = ReadReply(fd, 26);
  ASSERT_EQ(reply.size(), 26u);
  EXPECT_EQ(std::vector<uint8_t>(reply.begin() + 7, reply.begin() + 11), Hex("C0 00 00 00"));
  // The probe for 5: nobody answers.
  Write(fd, Hex("10 05 00 69 6E 16"));
  EXPECT_TRUE(ReadReply(fd, 6, 200).empty());
  // A broadcast write of table 0 (SP = 100.0): both take it, neither answers.
  Write(fd, Hex("68 0C 0C 68 7F 00 63 02 00 04 00 00 42 C8 00 00 CS 16"));
  EXPECT_TRUE(ReadReply(fd, 6, 200).empty());
  // WithModelAt picks the model that serves the given address.
  EXPECT_EQ(server.WithModelAt(3, [](ControllerModel& m) { return m.Image().sp; }), 100.0f);
  EXPECT_EQ(server.WithModelAt(4, [](ControllerModel& m) { return m.Image().sp; }), 100.0f);
  close(fd);
}

}  // namespace
}  // namespace rq30::sim
