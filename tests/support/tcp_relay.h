/*
 * Serves a loopback port chosen by the system: an acceptor thread takes each client, connects a
 * new socket to the target port and starts two pump threads, one per direction, of which only the
 * client-to-server one adds to the shared byte count. Cut, called by the pump that passes the
 * limit or by the destructor, sets cut_ and shuts down the listener and every recorded socket
 * under mutex_, which wakes the blocked accept and recv calls. The destructor then joins every
 * thread before closing any descriptor.
 */
#pragma once
// A server that goes away in the middle of a transfer: a loopback relay in front of
// the fixture server that passes every connection through until its clients have
// sent `cut_after` bytes in all, then ends every connection and takes no more.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace halvora::test {

class TcpRelay {
public:
    TcpRelay(int target_port, int64_t cut_after) : target_port_(target_port), cut_after_(cut_after)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = loopback(0);
        socklen_t length = sizeof address;
        // port_ stays 0 when binding or listening fails; binding port 0 lets the system pick a
        // free port, which getsockname reads back.
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(listener_, 16) == 0 &&
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { Accept(); });
    }
    ~TcpRelay()
    {
        Cut();
        // The acceptor is joined first, so no pump is added while the destructor walks pumps_.
        acceptor_.join();
        for (auto& pump : pumps_) pump.join();
        // Descriptors close only after all threads ended, so none of them can touch a reused
        // number.
        for (int fd : sockets_) ::close(fd);
        ::close(listener_);
    }
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    int port() const { return port_; }
    // Whether the clients' bytes reached the cut.
    bool cut() const { return cut_.load(); }

private:
    static sockaddr_in loopback(int port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        return address;
    }

    void Cut()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cut_ = true;
        // Wakes the accept and every pump; the peers see their connection end.
        ::shutdown(listener_, SHUT_RDWR);
        // Shutdown, not close, keeps the numbers valid for threads still blocked on them.
        for (int fd : sockets_) ::shutdown(fd, SHUT_RDWR);
    }

    void Accept()
    {
        for (;;) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) return;
            const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_in address = loopback(target_port_);
            const bool connected = ::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
            // Recording the pair and reading cut_ under the lock means either Cut shuts these
            // sockets down or this check sees cut_.
            std::lock_guard<std::mutex> lock(mutex_);
            sockets_.push_back(client);
            sockets_.push_back(server);
            // A failed connect drops only that client; after the cut the acceptor stops.
            if (cut_ || !connected) {
                ::shutdown(client, SHUT_RDWR);
                if (cut_) return;
                continue;
            }
            pumps_.emplace_back([this, client, server] { Pump(client, server, true); });
            pumps_.emplace_back([this, client, server] { Pump(server, client, false); });
        }
    }

    void Pump(int from, int to, bool counted)
    {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            // The chunk that crosses the limit is not forwarded: with cut_after 1000 and 900 sent,
            // a 200-byte chunk makes 1100 and cuts, while reaching exactly 1000 still passes.
            if (counted && (sent_ += n) > cut_after_) {
                Cut();
                return;
            }
            for (ssize_t done = 0; done < n;) {
                const ssize_t m = ::send(to, buffer + done, static_cast<size_t>(n - done), MSG_NOSIGNAL);
                if (m <= 0) return;
                done += m;
            }
        }
        ::shutdown(to, SHUT_WR);
    }

    int target_port_;
    int64_t cut_after_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<int64_t> sent_{0};
    std::atomic<bool> cut_{false};
    std::mutex mutex_;
    std::vector<int> sockets_;
    std::vector<std::thread> pumps_;
    std::thread acceptor_;
};

}  // namespace halvora::test
