// libmodbus_slave: an independent Modbus slave for the benchmarks, written on libmodbus alone, so a
// row can be measured against a peer that shares no code with ours. Slave ID 1 with 200 holding
// and input registers, 200 coils and discrete inputs, all 0.
//
//   libmodbus_slave rtu DEVICE     RTU on a serial device (a socat pty end); prints "ready"
//   libmodbus_slave tcp            Modbus TCP on 127.0.0.1, a free port; prints "127.0.0.1:PORT"
//   libmodbus_slave rtu-over-tcp   RTU frames over TCP on 127.0.0.1, a free port; prints the same
//
// One master at a time on TCP; the next one is accepted when it goes. SIGUSR1 prints "replies N"
// (replies sent so far) on stdout, so a benchmark can count the transactions of a master it cannot
// see into (the command-line tool). SIGTERM ends it.
#include <arpa/inet.h>
#include <errno.h>
#include <modbus.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kRegisters = 200;

// Read by the signal handler: a lock-free atomic is safe there.
std::atomic<long> g_replies{0};
static_assert(std::atomic<long>::is_always_lock_free);

// Async-signal-safe: no stdio, only write(2).
void OnCountRequest(int) {
  char text[32] = "replies ";
  char digits[16];
  int n = 0;
  long v = g_replies.load();
  do {
    digits[n++] = char('0' + v % 10);
    v /= 10;
  } while (v > 0);
  int len = 8;
  while (n > 0) text[len++] = digits[--n];
  text[len++] = '\n';
  const int saved = errno;
  [[maybe_unused]] ssize_t w = write(STDOUT_FILENO, text, size_t(len));
  errno = saved;
}

int Fail(const char* what) {
  std::fprintf(stderr, "libmodbus_slave: %s: %s\n", what, modbus_strerror(errno));
  return 1;
}

// Serves requests on ctx until its connection fails; protocol errors (a bad CRC, a request for
// another slave) are skipped as a device would.
void Serve(modbus_t* ctx, modbus_mapping_t* map, bool stream) {
  uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
  for (;;) {
    const int rc = modbus_receive(ctx, query);
    if (rc > 0) {
      if (modbus_reply(ctx, query, rc, map) > 0) ++g_replies;
    } else if (rc < 0) {
      // A serial line has no end: only a stream (TCP) closes.
      if (stream && errno < MODBUS_ENOBASE) return;
      if (!stream && errno != EMBBADCRC && errno != EMBBADDATA && errno != EMBMDATA &&
          errno != EMBBADSLAVE && errno != ETIMEDOUT)
        return;
    }
  }
}

int Listen(uint16_t& port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return -1;
  const int on = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  socklen_t len = sizeof a;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 4) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    close(s);
    return -1;
  }
  port = ntohs(a.sin_port);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (!(mode == "rtu" && argc == 3) && !((mode == "tcp" || mode == "rtu-over-tcp") && argc == 2)) {
    std::fprintf(stderr, "usage: libmodbus_slave rtu DEVICE | tcp | rtu-over-tcp\n");
    return 2;
  }
  struct sigaction sa{};
  sa.sa_handler = OnCountRequest;
  sa.sa_flags = SA_RESTART;  // reads and writes resume; libmodbus retries its select itself
  sigemptyset(&sa.sa_mask);
  sigaction(SIGUSR1, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);  // a master that goes mid-reply ends that connection, not the slave

  modbus_mapping_t* map = modbus_mapping_new(kRegisters, kRegisters, kRegisters, kRegisters);
  if (!map) return Fail("mapping");

  if (mode == "rtu") {
    modbus_t* ctx = modbus_new_rtu(argv[2], 115200, 'N', 8, 1);
    if (!ctx || modbus_set_slave(ctx, 1) != 0 || modbus_connect(ctx) != 0) return Fail(argv[2]);
    std::printf("ready\n");
    std::fflush(stdout);
    Serve(ctx, map, false);
    return Fail("serial line");
  }

  uint16_t port = 0;
  const int server = Listen(port);
  if (server < 0) return Fail("listen");
  std::printf("127.0.0.1:%u\n", unsigned(port));
  std::fflush(stdout);
  // RTU over TCP is libmodbus's RTU framing on the accepted socket: its RTU backend reads and
  // writes whatever descriptor it is given.
  modbus_t* ctx = mode == "tcp" ? modbus_new_tcp("127.0.0.1", port)
                                : modbus_new_rtu("/dev/null", 115200, 'N', 8, 1);
  if (!ctx || modbus_set_slave(ctx, 1) != 0) return Fail("context");
  for (;;) {
    const int s = accept(server, nullptr, nullptr);
    if (s < 0) {
      if (errno == EINTR) continue;
      return Fail("accept");
    }
    const int on = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    modbus_set_socket(ctx, s);
    Serve(ctx, map, true);
    close(s);
  }
}
