// One contract for every Port: the real line on a pty, the scripted fake of
// the telegram tests, and the wrappers that stand between the link and the
// line (rq30ctl's trace, the bridge's watch, the reliability tests' count).
// A wrapper must pass every operation on as it came: one that turned a
// read with its own first-byte wait into a plain read would change the
// time a controller has to answer.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "counting_line.h"
#include "fake_port.h"
#include "pty_fixture.h"
#include "serial_port.h"
#include "trace_port.h"
#include "watched_port.h"

namespace rq30 {
namespace {

using test::Bytes;
using test::Hex;

// A port under test with the far end of its line: what the controller
// sends, and what reached it.
struct Subject {
  virtual ~Subject() = default;
  virtual Port& Under() = 0;
  // Puts bytes on the far end as the controller would send them, so the port under test can read
  // them.
  virtual void Arrive(const Bytes& bytes) = 0;
  // What the port under test put on the line; for the scripted fake this is only its last write.
  virtual Bytes Sent() = 0;
};

struct PtySubject : Subject {
  PtySubject() { port.OpenPath(pty.SlavePath()); }
  Port& Under() override { return port; }
  void Arrive(const Bytes& bytes) override {
    pty.Send(bytes.data(), bytes.size());
    // The pause gives the pty time to move the bytes into the slave side's input queue, so a read
    // that follows finds them.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // into the queue
  }
  Bytes Sent() override {
    Bytes out;
    uint8_t buffer[256];
    pollfd p{pty.Master(), POLLIN, 0};
    // Drains the master side until it stays silent for 200 ms, so every byte the port wrote is
    // collected, however many reads that takes.
    while (poll(&p, 1, 200) > 0) {
      const ssize_t n = read(pty.Master(), buffer, sizeof buffer);
      if (n <= 0) break;
      out.insert(out.end(), buffer, buffer + n);
    }
    return out;
  }
  test::TempConfigHome home;
  test::RawPty pty;
  SerialPort port;
};

struct FakeSubject : Subject {
  Port& Under() override { return fake; }
  void Arrive(const Bytes& bytes) override { fake.Arrived(bytes); }
  // One write per check is enough here, since each check makes at most one.
  Bytes Sent() override { return fake.writes.empty() ? Bytes() : fake.writes.back(); }
  test::FakePort fake;
};

// A wrapper over the scripted line.
template <typename Wrapper>
struct WrappedSubject : FakeSubject {
  // Builds the wrapper over the fake, with any extra constructor arguments after it, such as the
  // trace stream; Under() then yields the wrapper while Arrive and Sent still reach the fake
  // beneath.
  template <typename... Args>
  explicit WrappedSubject(Args&... args) : wrapper(fake, args...) {}
  Port& Under() override { return wrapper; }
  Wrapper wrapper;
};

struct Implementation {
  const char* name;
  std::function<std::unique_ptr<Subject>()> make;
};

// One stream for every TracePort subject, at namespace scope so it outlives each wrapper that
// writes to it; its content is never checked.
std::ostringstream traceSink;

const std::vector<Implementation>& Implementations() {
  static const std::vector<Implementation> all = {
      {"SerialPort on a pty", [] { return std::make_unique<PtySubject>(); }},
      {"scripted FakePort", [] { return std::make_unique<FakeSubject>(); }},
      {"rq30ctl's TracePort",
       [] { return std::make_unique<WrappedSubject<cli::TracePort>>(traceSink); }},
      {"the bridge's WatchedPort",
       [] { return std::make_unique<WrappedSubject<cli::WatchedPort>>(); }},
      {"the tests' CountingLine",
       [] { return std::make_unique<WrappedSubject<reliability::CountingLine>>(); }},
  };
  return all;
}

Bytes Read(Port& port, int n, bool within = false) {
  uint8_t buffer[256] = {};
  int got = -1;
  // With `within` the first-byte wait is 50 ms; otherwise the plain read is used.
  const bool ok = within ? port.ReadPortWithin(buffer, n, got, 50) : port.ReadPort(buffer, n, got);
  EXPECT_TRUE(ok);
  EXPECT_GE(got, 0);
  // `got` starts at -1, so an implementation that never sets it fails the check above; a negative
  // count is taken as zero so the result stays a valid range.
  return Bytes(buffer, buffer + (got > 0 ? got : 0));
}

TEST(PortContract, EveryImplementationKeepsIt) {
  const Bytes reply = Hex("68 05 05 68 03 05 08 2A 00 3A 16");
  for (const Implementation& impl : Implementations()) {
    SCOPED_TRACE(impl.name);
    {
      SCOPED_TRACE("a read with nothing on the line succeeds with nothing");
      auto s = impl.make();
      EXPECT_EQ(Read(s->Under(), 6), Bytes());
      EXPECT_EQ(Read(s->Under(), 6, true), Bytes());
    }
    {
      SCOPED_TRACE("a read takes at most what it asks for, the rest stays for the next");
      auto s = impl.make();
      s->Arrive(reply);
      EXPECT_EQ(Read(s->Under(), 4), Hex("68 05 05 68"));
      // Asking for 32 when 7 bytes remain must give exactly those 7.
      EXPECT_EQ(Read(s->Under(), 32, true), Hex("03 05 08 2A 00 3A 16"));
    }
    {
      SCOPED_TRACE("a write starts from an empty receive side and reaches the line whole");
      auto s = impl.make();
      s->Arrive(reply);
      const Bytes request = Hex("68 04 04 68 05 03 6C 00 74 16");
      int written = -1;
      EXPECT_TRUE(s->Under().WritePort(request.data(), static_cast<int>(request.size()), written));
      EXPECT_EQ(written, static_cast<int>(request.size()));
      EXPECT_EQ(s->Sent(), request);
      // The reply that arrived before the write must be gone afterwards, so a read after a request
      // sees only what answers it.
      EXPECT_EQ(Read(s->Under(), 16, true), Bytes()) << "a late answer survived the write";
    }
    {
      SCOPED_TRACE("a purge of the receive side drops what came");
      auto s = impl.make();
      s->Arrive(reply);
      s->Under().PurgeTransmit();
      // Both purges are made, but only the receive side is checked: the reply must no longer be
      // readable.
      s->Under().PurgeReceive();
      EXPECT_EQ(Read(s->Under(), 16, true), Bytes());
    }
  }
}

// Records each call as it arrives, to see what a wrapper passes on.
class CallLog : public Port {
 public:
  // Each operation reports success with nothing read and everything written, so a wrapper sees an
  // ordinary outcome and goes on.
  bool ReadPort(uint8_t*, int n, int& got) override {
    calls.push_back("ReadPort " + std::to_string(n));
    got = 0;
    return true;
  }
  bool ReadPortWithin(uint8_t*, int n, int& got, int firstByteMs) override {
    calls.push_back("ReadPortWithin " + std::to_string(n) + " " + std::to_string(firstByteMs));
    got = 0;
    return true;
  }
  bool WritePort(const uint8_t*, int n, int& written) override {
    calls.push_back("WritePort " + std::to_string(n));
    written = n;
    return true;
  }
  void PurgeReceive() override { calls.push_back("PurgeReceive"); }
  void PurgeTransmit() override { calls.push_back("PurgeTransmit"); }
  std::vector<std::string> calls;
};

TEST(PortContract, WrappersPassEveryOperationOnAsItCame) {
  struct Wrapper {
    const char* name;
    std::function<std::unique_ptr<Port>(Port&)> wrap;
  };
  std::ostringstream trace;
  const Wrapper wrappers[] = {
      {"TracePort", [&](Port& p) { return std::make_unique<cli::TracePort>(p, trace); }},
      {"WatchedPort", [](Port& p) { return std::make_unique<cli::WatchedPort>(p); }},
      {"CountingLine", [](Port& p) { return std::make_unique<reliability::CountingLine>(p); }},
  };
  for (const Wrapper& w : wrappers) {
    SCOPED_TRACE(w.name);
    CallLog inner;
    // `inner` is declared first, so `outer` is destroyed before the log it refers to.
    std::unique_ptr<Port> outer = w.wrap(inner);
    uint8_t buffer[16] = {};
    int n = 0;
    outer->ReadPort(buffer, 6, n);
    // 1010 is a distinct value, so a wrapper that swapped in another wait or turned this into a
    // plain ReadPort shows up in the log.
    outer->ReadPortWithin(buffer, 3, n, 1010);
    outer->WritePort(buffer, 10, n);
    outer->PurgeReceive();
    outer->PurgeTransmit();
    // Order and exact arguments must both match, so a dropped, added or reordered call fails.
    EXPECT_EQ(inner.calls,
              (std::vector<std::string>{"ReadPort 6", "ReadPortWithin 3 1010", "WritePort 10",
                                        "PurgeReceive", "PurgeTransmit"}));
  }
}

}  // namespace
}  // namespace rq30
