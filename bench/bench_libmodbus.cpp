// libmodbus masters for the anchors.
#include "bench_libmodbus.h"

#include <arpa/inet.h>
#include <modbus.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <map>
#include <utility>

namespace vx::bench {
namespace {

// Returns a connected descriptor that the caller must close, or -1. A failed connect closes its
// own socket first, so no descriptor is left open on failure.
int ConnectLoopback(uint16_t port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(s);
    return -1;
  }
  // As libmodbus's own TCP master does: each request goes out as it is written.
  const int on = 1;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return s;
}

}  // namespace

// Only the first successful full read starts the window. If no context, no connection or no slave
// id, r stays all zero with a note. After the window, the context and descriptor are released on
// every path.
Rate MeasureLibmodbus(Peer& peer, int registers, double window_s) {
  Rate r;
  modbus_t* ctx = nullptr;
  // Opened here rather than by libmodbus, so it is closed directly at the end instead of through
  // modbus_close.
  int socket = -1;  // RTU over TCP: our socket under libmodbus's RTU framing
  bool connected = false;
  switch (PeerProtocol(peer.Kind())) {
    case mtTCP:
      ctx = modbus_new_tcp("127.0.0.1", peer.TcpPort());
      connected = ctx && modbus_connect(ctx) == 0;
      break;
    case mtRTUoverTCP:
      // libmodbus's RTU backend reads and writes the descriptor it is given.
      ctx = modbus_new_rtu("/dev/null", 115200, 'N', 8, 1);
      socket = ConnectLoopback(peer.TcpPort());
      connected = ctx && socket >= 0 && modbus_set_socket(ctx, socket) == 0;
      break;
    default:
      ctx = modbus_new_rtu(peer.DevicePath().toLocal8Bit().constData(), 115200, 'N', 8, 1);
      connected = ctx && modbus_connect(ctx) == 0;
      break;
  }
  if (!ctx || !connected || modbus_set_slave(ctx, 1) != 0) {
    r.note = "libmodbus could not connect";
  } else {
    // 125 is the most holding registers one Modbus read may return, so `registers` must not exceed
    // it.
    uint16_t values[125];
    QElapsedTimer clock;
    clock.start();
    // The first answer shows the slave is there.
    while (modbus_read_registers(ctx, 0, registers, values) != registers &&
           clock.elapsed() < 3000) {
    }
    // Decided by the clock, not by the last read: a read that succeeded just as 3 s passed is
    // still reported as no answer.
    if (clock.elapsed() >= 3000) {
      r.note = "libmodbus got no answer within 3 s";
    } else {
      long done = 0;
      const qint64 t0 = clock.nsecsElapsed();
      // This is the whole process's CPU time, taken after the wait so the connection and first
      // answer are left out.
      const double cpu0 = ProcessCpuNs();
      const qint64 end = t0 + qint64(window_s * 1e9);
      while (clock.nsecsElapsed() < end) {
        // A short or failed read counts in r.failed instead of done, and the window carries on.
        if (modbus_read_registers(ctx, 0, registers, values) == registers)
          ++done;
        else
          ++r.failed;
      }
      Finish(r, done, double(clock.nsecsElapsed() - t0) / 1e9, ProcessCpuNs() - cpu0);
    }
  }
  // modbus_close only runs after a successful connect, and free runs whenever a context was made.
  if (socket >= 0)
    close(socket);
  else if (ctx && connected)
    modbus_close(ctx);
  if (ctx) modbus_free(ctx);
  return r;
}

// A Rate is cached per kind and register count in this static map. A std::map node does not move
// on later inserts, so the returned reference stays valid for the run. A failed peer start is
// cached with its error as the note and is not retried. The Peer is stopped on return.
const Rate& LibmodbusAnchor(PeerKind kind, int registers) {
  static std::map<std::pair<PeerKind, int>, Rate> measured;
  const auto key = std::make_pair(kind, registers);
  auto it = measured.find(key);
  if (it != measured.end()) return it->second;
  Peer peer;
  Rate r;
  if (peer.Start(kind))
    r.note = peer.Error();
  else
    r = MeasureLibmodbus(peer, registers, WindowSeconds());
  return measured.emplace(key, r).first->second;
}

}  // namespace vx::bench
