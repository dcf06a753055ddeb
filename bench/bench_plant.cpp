// bench_plant [SECONDS]: one rq30ctl bridge serving 16 controllers on one
// line at 9600 Bd (the simulator on a pty in this process, each controller
// a memory of its own, the wire time of every byte emulated), against a real
// mosquitto on 127.0.0.1, for SECONDS (20). The bridge samples all 16 on each
// second of the grid; each round of reads runs back to back on the line, so
// the rate inside a round (15 reads from the first sample's arrival to the
// last's) is what the line carries, beside the wire limit of a live read:
// 14 request and 26 reply bytes, 11 bits each.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "mqtt_fixture.h"
#include "sim_line.h"

namespace {

using namespace rq30::testing;

constexpr int kBaud = 9600;
constexpr int kControllers = 16;
constexpr int kLiveReadBytes = 14 + 26;
constexpr int kBitsPerByte = 11;  // start, 8 data, even parity, stop

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
  if (seconds < 5) {
    std::cerr << "usage: bench_plant [SECONDS >= 5]\n";
    return 2;
  }

  SimLineOptions options;
  options.addresses = {1};
  for (int a = 2; a <= kControllers; ++a) options.others.push_back(static_cast<uint8_t>(a));
  options.openPort = false;
  options.realTime = true;
  SimLine line(options);
  for (int a = 1; a <= kControllers; ++a) {
    line.WithModelAt(static_cast<uint8_t>(a),
                     [](rq30::sim::ControllerModel& m) { return m.Injected().baud = kBaud; });
  }
  const std::string dir = line.home.Dir();
  MosquittoBroker broker(dir);
  broker.Start();
  MqttSubscriber sub(broker.Port(), "bench/line/+/live");

  std::string das;
  for (int a = 1; a <= kControllers; ++a) das += (a > 1 ? "," : "") + std::to_string(a);
  ChildProcess bridge({RQ30CTL_PATH, "--port", "COM1", "--baud", std::to_string(kBaud), "--da", das,
                       "bridge", "--broker", "mqtt://127.0.0.1:" + std::to_string(broker.Port()),
                       "--topic", "bench/line", "--interval", "1"},
                      dir + "/bridge.out", dir + "/bridge.err");
  if (!sub.WaitFor([](const auto& m) { return m.size() >= 2 * kControllers; },
                   std::chrono::seconds(20))) {
    std::cerr << "bench_plant: the bridge did not publish two rounds in 20 s\n";
    return 1;
  }
  const std::size_t from = sub.Count();
  const MqttClock::time_point start = MqttClock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const std::vector<MqttReceived> all = sub.Messages();
  const double elapsed = std::chrono::duration<double>(MqttClock::now() - start).count();

  // The rounds: the samples of one grid second share their time text.
  std::map<std::string, std::vector<MqttClock::time_point>> rounds;
  for (std::size_t i = from; i < all.size(); ++i) {
    const std::size_t at = all[i].payload.find("\"time\":\"");
    if (at == std::string::npos) continue;
    rounds[all[i].payload.substr(at + 8, 25)].push_back(all[i].at);
  }
  std::vector<double> rates;
  for (const auto& [time, arrivals] : rounds) {
    if (arrivals.size() != kControllers) continue;  // cut by the start or the end
    const auto [first, last] = std::minmax_element(arrivals.begin(), arrivals.end());
    const double span = std::chrono::duration<double>(*last - *first).count();
    if (span > 0) rates.push_back((kControllers - 1) / span);
  }
  if (rates.empty()) {
    std::cerr << "bench_plant: no whole round measured\n";
    return 1;
  }
  std::sort(rates.begin(), rates.end());
  const double median = rates[rates.size() / 2];
  const double wireLimit = static_cast<double>(kBaud) / (kLiveReadBytes * kBitsPerByte);
  std::printf("plant_rounds_measured: %zu rounds\n", rates.size());
  std::printf("plant_reads_per_s_in_round_median: %.2f reads/s\n", median);
  std::printf("plant_reads_per_s_in_round_worst: %.2f reads/s\n", rates.front());
  std::printf("plant_wire_limit_9600: %.2f reads/s\n", wireLimit);
  std::printf("plant_share_of_wire_limit: %.1f %%\n", 100.0 * median / wireLimit);
  std::printf("plant_reads_per_s_overall: %.2f reads/s\n",
              static_cast<double>(all.size() - from) / elapsed);
  bridge.Signal(SIGTERM);
  const int code = bridge.Wait(std::chrono::seconds(10));
  if (code != 0) std::cerr << "bench_plant: bridge exited with " << code << "\n";
  return code == 0 ? 0 : 1;
}
