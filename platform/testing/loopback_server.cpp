#include "platform/testing/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

namespace eng::testing {

namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

int BoundSocket(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        throw std::runtime_error("socket failed");
    }
    sockaddr_in a = Loopback(0);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        throw std::runtime_error("bind failed");
    }
    socklen_t length = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    port = ntohs(a.sin_port);
    return fd;
}

void SendAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return;
        }
        sent += static_cast<std::size_t>(n);
    }
}

std::string Reply(int code, const std::string& reason, const std::string& body, const std::string& extra = {}) {
    std::string r = "HTTP/1.1 " + std::to_string(code) + " " + reason + "\r\n";
    r += "Connection: close\r\n" + extra;
    if (code != 204) {
        r += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    r += "\r\n";
    return r + (code == 204 ? std::string() : body);
}

} // namespace

LoopbackServer::LoopbackServer() {
    listener_ = BoundSocket(port_);
    ::listen(listener_, 16);
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

LoopbackServer::~LoopbackServer() {
    stopping_ = true;
    stopped_.notify_all();
    acceptor_.join();
    for (auto& w : workers_) {
        w.join();
    }
    ::close(listener_);
}

std::string LoopbackServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> LoopbackServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

int LoopbackServer::Hits(const std::string& path) const {
    int n = 0;
    for (const std::string& r : Requests()) {
        const std::size_t space = r.find(' ');
        if (space != std::string::npos && r.compare(space + 1, path.size() + 1, path + " ") == 0) {
            ++n;
        }
    }
    return n;
}

int LoopbackServer::ClosedPort() {
    int port = 0;
    const int fd = BoundSocket(port);
    ::close(fd); // bound but never listening, then released: connections are refused
    return port;
}

void LoopbackServer::AcceptLoop() {
    while (!stopping_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) {
            continue;
        }
        const int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0) {
            continue;
        }
        std::lock_guard lock(mutex_);
        workers_.emplace_back([this, fd] { Serve(fd); });
    }
}

void LoopbackServer::Serve(int fd) {
    std::string request;
    std::size_t headEnd = std::string::npos;
    std::size_t expected = 0;
    char buffer[4096];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!stopping_ && std::chrono::steady_clock::now() < deadline) {
        if (headEnd != std::string::npos && request.size() >= headEnd + 4 + expected) {
            break;
        }
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) {
            continue;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            break;
        }
        request.append(buffer, static_cast<std::size_t>(n));
        if (headEnd == std::string::npos && (headEnd = request.find("\r\n\r\n")) != std::string::npos) {
            const std::size_t cl = request.find("Content-Length: ");
            if (cl != std::string::npos && cl < headEnd) {
                expected = std::stoul(request.substr(cl + 16));
            }
        }
    }
    std::string path;
    bool firstFlaky = false;
    {
        std::lock_guard lock(mutex_);
        const std::size_t a = request.find(' ');
        const std::size_t b = a == std::string::npos ? a : request.find(' ', a + 1);
        if (b != std::string::npos) {
            path = request.substr(a + 1, b - a - 1);
            path = path.substr(0, path.find('?'));
        }
        if (path == "/flaky") {
            firstFlaky = true;
            for (const std::string& r : requests_) {
                firstFlaky = firstFlaky && r.find(" /flaky ") == std::string::npos;
            }
        }
        requests_.push_back(request);
    }
    if (path == "/ok") {
        SendAll(fd, Reply(200, "OK", "hello", "X-Api-Key: hunter2\r\nSet-Cookie: session=abc\r\n"));
    } else if (path == "/bom") {
        SendAll(fd, Reply(200, "OK", "\xEF\xBB\xBFtext"));
    } else if (path == "/empty") {
        SendAll(fd, Reply(204, "No Content", ""));
    } else if (path == "/404") {
        SendAll(fd, Reply(404, "Not Found", "missing"));
    } else if (path == "/500") {
        SendAll(fd, Reply(500, "Internal Server Error", "broken"));
    } else if (path == "/flaky") {
        SendAll(fd, firstFlaky ? Reply(500, "Internal Server Error", "broken") : Reply(200, "OK", "recovered"));
    } else if (path == "/echo") {
        SendAll(fd, Reply(200, "OK", request));
    } else if (path == "/redirect") {
        SendAll(fd, Reply(302, "Found", "", "Location: /ok\r\n"));
    } else if (path == "/slow") {
        std::unique_lock lock(mutex_);
        stopped_.wait(lock, [this] { return stopping_.load(); });
    } else {
        SendAll(fd, Reply(404, "Not Found", ""));
    }
    ::close(fd);
}

} // namespace eng::testing
