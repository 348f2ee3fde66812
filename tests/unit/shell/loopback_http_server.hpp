/*
 * The constructor binds a listening socket to a free loopback port, reads the port back and starts
 * a thread that answers one connection at a time. route and trickle fill the routes map, and
 * answer records each request in seen_, both under the same mutex. Tests can therefore add routes
 * and read requests from their own thread while the server runs. The destructor sets stopping_ and
 * shuts the listener down, so that the blocked accept returns and the thread can be joined.
 */
#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for updater tests: canned answers by path, and a record of
// the requests it saw. One connection at a time, "Connection: close". A trickling path announces a
// large body and sends one byte of it per interval until the client gives up.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace shell::testing {

// Paths with no route get a response of 404 with body "not found".
struct CannedResponse {
    int status = 200;
    std::string body;
    std::map<std::string, std::string> headers;
    std::chrono::milliseconds trickle{0};  // > 0: the body is never finished
};

struct SeenRequest {
    std::string path;
    std::map<std::string, std::string> headers;  // names in lower case
};

class LoopbackHttpServer {
  public:
    LoopbackHttpServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Binding with port 0 lets the kernel choose a free port, and getsockname reads that port
        // back.
        socklen_t length = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 16);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // shutdown wakes the accept blocked in serve, and serve then sees stopping_ and ends. A
    // trickling answer may sleep one more interval before join returns.
    ~LoopbackHttpServer() {
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }

    std::uint16_t port() const { return port_; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Replaces any earlier route for the same path. It does not trickle.
    void route(const std::string& path, int status, std::string body,
               std::map<std::string, std::string> headers = {}) {
        std::lock_guard lock(mutex_);
        routes_[path] = CannedResponse{status, std::move(body), std::move(headers)};
    }
    // Answers 200 with an empty body but announces 1000000000 bytes, then sends one byte per
    // interval.
    void trickle(const std::string& path, std::chrono::milliseconds interval) {
        std::lock_guard lock(mutex_);
        routes_[path] = CannedResponse{200, {}, {}, interval};
    }
    // Returns a copy taken under the lock, so the caller never sees seen_ change underneath.
    std::vector<SeenRequest> requests() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    std::vector<std::string> paths() const {
        std::vector<std::string> out;
        for (const auto& r : requests()) out.push_back(r.path);
        return out;
    }

  private:
    // Answers connections one after another. A failed accept is retried until stopping_ is set.
    void serve() {
        while (!stopping_) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            answer(client);
            ::close(client);
        }
    }

    // Reads only until the blank line that ends the head, and any request body is ignored. If the
    // client closes first, nothing is recorded.
    void answer(int client) {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            head.append(buffer, static_cast<std::size_t>(n));
        }
        SeenRequest request;
        // The path lies between the first and second spaces. For example, "GET /latest.json
        // HTTP/1.1" gives "/latest.json".
        const auto first_space = head.find(' ');
        request.path =
            head.substr(first_space + 1, head.find(' ', first_space + 1) - first_space - 1);
        // Parses each line after the request line. Lines without a colon, such as the closing
        // empty line, are skipped, and a repeated header name keeps its last value.
        for (std::size_t at = head.find("\r\n") + 2; at < head.size();) {
            const auto end = head.find("\r\n", at);
            const std::string line = head.substr(at, end - at);
            at = end + 2;
            const auto colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::string name = line.substr(0, colon);
            for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            request.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
        }
        CannedResponse response{404, "not found", {}};
        {
            std::lock_guard lock(mutex_);
            seen_.push_back(request);
            // The route is copied out under the lock, so the slow send below runs unlocked.
            if (auto it = routes_.find(request.path); it != routes_.end()) response = it->second;
        }
        const bool trickling = response.trickle.count() > 0;
        // The reason phrase is always "X", since only the status code varies.
        std::string out = "HTTP/1.1 " + std::to_string(response.status) + " X\r\n";
        out += "Content-Length: " +
               (trickling ? std::string("1000000000") : std::to_string(response.body.size())) +
               "\r\n";
        out += "Connection: close\r\n";
        for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
        out += "\r\n" + response.body;
        // Loops over partial sends. MSG_NOSIGNAL turns a closed client into a failed send rather
        // than SIGPIPE.
        for (std::size_t sent = 0; sent < out.size();) {
            const ssize_t n = ::send(client, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
        // Sends one byte per interval until a send fails, because the client gave up, or the
        // server is stopping.
        while (trickling && !stopping_) {
            if (::send(client, "x", 1, MSG_NOSIGNAL) != 1) return;
            std::this_thread::sleep_for(response.trickle);
        }
    }

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    // The mutex is mutable so that the const requests() can lock it.
    mutable std::mutex mutex_;
    std::map<std::string, CannedResponse> routes_;
    std::vector<SeenRequest> seen_;
    std::thread thread_;
};

}  // namespace shell::testing
