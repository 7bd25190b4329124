// A Modbus TCP device gone wrong, for the benchmarks: a loopback server that, once a master has
// connected, sends valid replies (unit 1, function 3) as fast as the connection takes them and
// never reads. It runs on a thread of its own, so it floods while the program's thread is busy, as
// a real device would. Header-only.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "engine/mbap_codec.h"

namespace vx::bench {

class FloodServer {
 public:
  // Replies of `registers` registers each; Port() is 0 when no port could be had.
  explicit FloodServer(int registers) {
    uint8_t bin[3 + 250] = {1, 3, static_cast<uint8_t>(2 * registers)};
    for (int i = 0; i < 2 * registers; ++i) bin[3 + i] = static_cast<uint8_t>(i);
    // A run of frames with counting transaction IDs, sent over and over: the master matches none
    // of them to its request, but cuts, counts and logs every one.
    uint8_t frame[kMaxMbapFrame];
    for (uint16_t tid = 0; frames_.size() < 64 * 1024; ++tid) {
      const int n = EncodeMbap(tid, bin, 3 + 2 * registers, frame, sizeof frame);
      frames_.insert(frames_.end(), frame, frame + n);
    }
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listen_ < 0 || bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        listen(listen_, 1) != 0 || getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~FloodServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listen_ >= 0) close(listen_);
  }
  FloodServer(const FloodServer&) = delete;
  FloodServer& operator=(const FloodServer&) = delete;

  uint16_t Port() const { return port_; }
  // Stops sending and closes the connection; the destructor does the same.
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  long long BytesSent() const { return sent_; }

 private:
  // Every wait is short, so Stop() is never held up by a master that stopped reading.
  void Serve() {
    pollfd p{listen_, POLLIN, 0};
    int peer = -1;
    while (!stop_ && peer < 0)
      if (poll(&p, 1, 20) > 0) peer = accept(listen_, nullptr, nullptr);
    size_t at = 0;
    p = {peer, POLLOUT, 0};
    while (!stop_ && peer >= 0) {
      if (poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = send(peer, frames_.data() + at, frames_.size() - at, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent_ += n;
      at = (at + size_t(n)) % frames_.size();
    }
    if (peer >= 0) close(peer);
  }

  std::vector<uint8_t> frames_;
  int listen_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<long long> sent_{0};
  std::thread thread_;
};

}  // namespace vx::bench
