// What "veltrapax-cli bridge" costs and whether it keeps up, with verdicts:
// - BM_BridgeSixteenPorts/<baud>: one bridge polls 16 simulators (processes of their own on pseudo
//   terminals, paced like a line at <baud>) of 100 holding registers each at their full rate
//   (scan delay 0) and publishes to Debian's mosquitto on loopback; a subscriber counts what
//   arrives. Goals: (a) received == the new readings the bridge polled (anchor: its own count,
//   printed on exit): no sample lost between the poll and the broker; (b) the CPU the bridge spends
//   on publishing at that rate, worked out from a run of the same polling with --no-publish (CPU
//   per reading with publishing minus without, times the readings per second), at most 10 % of a
//   core.
#include <benchmark/benchmark.h>
#include <mosquitto.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <memory>
#include <vector>

#include "bench_goal.h"
#include "bench_peers.h"
#include "config/qcf_file.h"
#include "mqtt_broker.h"
#include "run_until.h"

namespace {

using vx::bench::Goal;
using vx::bench::ReportGoals;
using vx::bench::RunUntil;

constexpr int kPorts = 16;
constexpr int kRows = 100;
constexpr int kRunMs = 6000;          // each of the two runs
constexpr double kPublishCorePct = 10;  // of one core, at most, for publishing
const QString kPrefix = QStringLiteral("bench");

// CPU seconds (user + system) a running process has used so far, or -1.
double CpuSeconds(qint64 pid) {
  QFile f(QString("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray stat = f.readAll();
  const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 13) return -1;
  return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// Counts the value messages under the prefix (not the status), on libmosquitto's own thread.
class Counter {
 public:
  explicit Counter(int port) {
    mosquitto_lib_init();
    mosq_ = mosquitto_new(nullptr, true, this);
    mosquitto_connect_callback_set(mosq_, [](mosquitto* m, void*, int rc) {
      if (rc == 0) mosquitto_subscribe(m, nullptr, "bench/+/+/+/+", 0);
    });
    mosquitto_subscribe_callback_set(mosq_, [](mosquitto*, void* self, int, int, const int*) {
      static_cast<Counter*>(self)->subscribed_ = true;
    });
    mosquitto_message_callback_set(mosq_, [](mosquitto*, void* self, const mosquitto_message*) {
      ++static_cast<Counter*>(self)->count_;
    });
    mosquitto_connect_async(mosq_, "127.0.0.1", port, 60);
    mosquitto_loop_start(mosq_);
  }
  ~Counter() {
    mosquitto_disconnect(mosq_);
    mosquitto_loop_stop(mosq_, false);
    mosquitto_destroy(mosq_);
    mosquitto_lib_cleanup();
  }
  bool Subscribed() const { return subscribed_; }
  long Count() const { return count_; }

 private:
  mosquitto* mosq_ = nullptr;
  std::atomic<bool> subscribed_{false};
  std::atomic<long> count_{0};
};

bool WriteFile(const QString& path, const std::vector<std::unique_ptr<vx::bench::Peer>>& peers) {
  vx::TQcfFile f;
  f.Version = "1.0.0.1";
  f.SavedAt = "20260101000000";
  f.Form = {10, 10, 300, 400};
  for (const auto& peer : peers) {
    vx::TQcfPort p;
    p.SerialPort = peer->PortName();
    p.NickName = "sim";
    p.SerialSpeed = 9600;
    p.SerialBits = 8;
    p.SerialStops = 1;
    p.HistoryRecSize = 10;
    p.ScanDelay = 10;
    p.RxTimeOut = 1000;  // 100 registers take 0.2 s on a 9600 baud line
    f.Ports.push_back(p);
    for (int a = 0; a < kRows; ++a) {
      vx::TQcfReg r;
      r.ID = 1;
      r.FC = 3;
      r.Addr = uint32_t(a);
      r.RegType = 3;  // Dec16
      r.NickName = QString("r%1").arg(a);
      r.PortName = peer->PortName();
      r.MultiRd = r.MultiWr = 1;
      f.Regs.push_back(r);
    }
  }
  QFile out(path);
  return out.open(QIODevice::WriteOnly) && out.write(vx::FormatQcf(f)) > 0;
}

struct Run {
  bool ok = false;
  double cpu = 0;   // seconds
  double wall = 0;  // seconds
  long readings = 0;
};

// Runs the bridge for kRunMs and ends it with SIGTERM; its CPU just before the end and the
// readings it counted.
Run RunBridge(const QString& file, const QString& url, bool publish) {
  QProcess bridge;
  QStringList args = {"bridge", file, "--scan-delay", "0", "--topic-prefix", kPrefix};
  if (publish) args << "--mqtt" << url << "--client-id" << "bench-bridge";
  else args << "--no-publish";
  QElapsedTimer wall;
  wall.start();
  bridge.start(VELTRAPAX_CLI_EXE, args);
  Run r;
  if (!bridge.waitForStarted(5000)) return r;
  RunUntil([] { return false; }, kRunMs);
  r.cpu = CpuSeconds(bridge.processId());
  r.wall = double(wall.nsecsElapsed()) / 1e9;
  ::kill(pid_t(bridge.processId()), SIGTERM);
  RunUntil([&] { return bridge.state() == QProcess::NotRunning; }, 30000);
  static const QRegularExpression count(R"((\d+) new readings)");
  const auto m = count.match(QString::fromUtf8(bridge.readAllStandardError()));
  r.readings = m.hasMatch() ? m.captured(1).toLong() : 0;
  r.ok = m.hasMatch() && r.cpu > 0;
  return r;
}

void BM_BridgeSixteenPorts(benchmark::State& state) {
  const auto pace = uint32_t(state.range(0));
  vx::test::MosquittoBroker broker;
  QString error;
  std::vector<std::unique_ptr<vx::bench::Peer>> peers;
  bool failed = broker.Start(error);
  for (int k = 0; k < kPorts && !failed; ++k) {
    peers.push_back(std::make_unique<vx::bench::Peer>());
    if (peers.back()->Start(vx::bench::PeerKind::SimPty, pace)) {
      error = QString::fromStdString(peers.back()->Error());
      failed = true;
    }
  }
  QTemporaryDir dir;
  const QString file = dir.filePath("bridge.qcf");
  if (failed || !WriteFile(file, peers)) {
    for (auto _ : state) {}
    return ReportGoals(state, ("no broker, simulators or file: " + error).toStdString(), {});
  }

  Run off, on;
  long received = 0;
  for (auto _ : state) {
    off = RunBridge(file, broker.Url(), false);
    Counter counter(broker.Port());
    RunUntil([&] { return counter.Subscribed(); }, 10000);
    on = RunBridge(file, broker.Url(), true);
    // What the broker still holds for the subscriber arrives after the bridge ended.
    long last = -1;
    while (counter.Count() != last && counter.Count() < on.readings) {
      last = counter.Count();
      RunUntil([&] { return counter.Count() >= on.readings; }, 2000);
    }
    received = counter.Count();
  }
  if (!off.ok || !on.ok || off.readings == 0 || on.readings == 0)
    return ReportGoals(state, "the bridge did not run or count", {});

  const double rateOn = double(on.readings) / on.wall;
  const double publishPct = (on.cpu / double(on.readings) - off.cpu / double(off.readings)) * rateOn * 100;
  state.counters["readings_per_s"] = rateOn;
  state.counters["readings_per_s_no_publish"] = double(off.readings) / off.wall;
  state.counters["cpu_pct"] = on.cpu / on.wall * 100;
  state.counters["cpu_pct_no_publish"] = off.cpu / off.wall * 100;
  state.counters["lost"] = double(on.readings - received);
  std::printf("bridge %d ports x %d rows, line paced at %u baud: %.0f readings/s published "
              "(%.0f/s without publishing), cpu %.1f %% of a core (%.1f %% without), "
              "publishing %.2f %% of a core, %ld polled, %ld received\n",
              kPorts, kRows, pace, rateOn, double(off.readings) / off.wall, on.cpu / on.wall * 100,
              off.cpu / off.wall * 100, publishPct, on.readings, received);
  ReportGoals(state, "16 ports x 100 rows to mosquitto",
              {Goal{"received", double(received), "polled", double(on.readings), 1.0},
               Goal{"publish_core_pct", publishPct, "10% of a core", kPublishCorePct, 1.0, true}});
}
BENCHMARK(BM_BridgeSixteenPorts)->Arg(9600)->Arg(115200)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
