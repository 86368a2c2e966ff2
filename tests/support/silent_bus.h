// A stand-in session bus that accepts a connection, completes the
// authentication, and then never answers: what a hung bus daemon looks like
// to a client.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace trackwise::test {

// Serves on its own thread from a successful construction until Close or destruction.
class SilentBus {
 public:
  explicit SilentBus(std::string path) : path_(std::move(path)) {
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The zero-initialized address keeps sun_path terminated, and a longer path is cut to fit. The
    // stale socket file is unlinked before bind.
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    ::unlink(path_.c_str());
    // On failure listener_ stays -1 and no thread starts, so Close only unlinks the path.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 8) != 0) {
      ::close(listener_);
      listener_ = -1;
      return;
    }
    thread_ = std::thread([this] { Serve(); });
  }
  ~SilentBus() { Close(); }

  // Ends every connection and stops listening: clients see the bus gone.
  void Close() {
    // Serve checks stop_ at least once per 50 ms poll timeout, so the join returns about that
    // soon. A second Close finds nothing to join or close.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
    ::unlink(path_.c_str());
  }
  bool authenticated() const { return authenticated_; }

 private:
  void Serve() {
    std::vector<int> clients;
    std::vector<std::string> pending;
    std::vector<bool> begun;
    while (!stop_) {
      std::vector<pollfd> fds{{listener_, POLLIN, 0}};
      for (int fd : clients) fds.push_back({fd, POLLIN, 0});
      // Timeouts and errors simply loop again, which keeps stop_ being checked.
      if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
          clients.push_back(fd);
          pending.emplace_back();
          begun.push_back(false);
        }
      }
      for (std::size_t i = 0; i < clients.size(); ++i) {
        if (!(fds[i + 1].revents & (POLLIN | POLLHUP))) continue;
        char buffer[4096];
        const ssize_t n = ::read(clients[i], buffer, sizeof buffer);
        // After BEGIN, whatever the client sends is read and dropped, so its requests never get a
        // reply.
        if (n <= 0 || begun[i]) continue;  // after BEGIN, everything is swallowed
        pending[i].append(buffer, static_cast<std::size_t>(n));
        // Answers every complete CRLF line; a partial line waits in pending for more bytes. The
        // loop stops at BEGIN, so bytes after it are not answered.
        for (std::size_t end; !begun[i] && (end = pending[i].find("\r\n")) != std::string::npos;) {
          std::string line = pending[i].substr(0, end);
          pending[i].erase(0, end + 2);
          // The single NUL byte a client sends before its first command arrives at the start of
          // that line.
          if (!line.empty() && line[0] == '\0') line.erase(0, 1);
          std::string reply;
          // AUTH and DATA both succeed at once, so any mechanism passes.
          if (line.rfind("AUTH", 0) == 0 || line.rfind("DATA", 0) == 0) {
            reply = "OK 0123456789abcdef0123456789abcdef\r\n";
          } else if (line.rfind("NEGOTIATE_UNIX_FD", 0) == 0) {
            reply = "AGREE_UNIX_FD\r\n";
          } else if (line.rfind("BEGIN", 0) == 0) {
            begun[i] = true;
            authenticated_ = true;
          } else {
            reply = "ERROR\r\n";
          }
          // A failed write abandons this client's remaining lines for this round.
          if (!reply.empty() && ::write(clients[i], reply.data(), reply.size()) < 0) break;
        }
      }
    }
    // Clients are closed only here, once stopping.
    for (int fd : clients) ::close(fd);
  }

  std::string path_;
  int listener_ = -1;
  std::thread thread_;
  // Close writes stop_ on the test thread while Serve reads it, and the reverse holds for
  // authenticated_, so both are atomic.
  std::atomic<bool> stop_{false};
  std::atomic<bool> authenticated_{false};
};

}  // namespace trackwise::test
