#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 with an ephemeral port, for the client's tests. Each
// connection gets its own thread; every reply closes the connection. Routes:
//   /ok       200 "hello"                 /bom    200 UTF-8 byte order mark + "text"
//   /empty    204                          /404    404 "missing"      /500   500 "broken"
//   /flaky    500 on the first request, 200 "recovered" afterwards
//   /echo     200 with the raw request (head and body) as the body
//   /slow     answers nothing until the server stops
//   /redirect 302 to /ok

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace eng::testing {

class LoopbackServer {
public:
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int Port() const { return port_; }
    std::string Url(const std::string& path) const;
    // Raw requests received so far (head and body).
    std::vector<std::string> Requests() const;
    int Hits(const std::string& path) const;

    // A port on 127.0.0.1 that nothing listens on.
    static int ClosedPort();

private:
    void AcceptLoop();
    void Serve(int fd);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    std::vector<std::thread> workers_;
    std::vector<std::string> requests_;
};

} // namespace eng::testing
