// Collectors on the loopback address for the analytics delivery tests: a real HTTP server
// (cpp-httplib) that keeps every post and answers as a test says, and a raw TCP server that
// answers as no HTTP server would.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace host::test {

// One log record as a collector received it, its attributes by key.
struct ReceivedRecord {
    std::string id;
    std::string event;
    std::string session;
    std::string version;
    std::string installId;
    nlohmann::json record;
    std::vector<std::pair<std::string, nlohmann::json>> attributes;  // in order

    const nlohmann::json* Attribute(const std::string& key) const {
        for (const auto& [k, v] : attributes) {
            if (k == key) {
                return &v;
            }
        }
        return nullptr;
    }
};

inline std::string StringAttribute(const nlohmann::json& attributes, const std::string& key) {
    for (const auto& a : attributes) {
        if (a.value("key", "") == key) {
            return a["value"].value("stringValue", "");
        }
    }
    return {};
}

// Every log record of an OTLP/HTTP JSON body, in order.
inline std::vector<ReceivedRecord> RecordsOf(const nlohmann::json& body) {
    std::vector<ReceivedRecord> records;
    if (!body.is_object() || !body.contains("resourceLogs")) {
        return records;
    }
    for (const auto& resourceLogs : body["resourceLogs"]) {
        const auto& resource = resourceLogs["resource"]["attributes"];
        for (const auto& scopeLogs : resourceLogs["scopeLogs"]) {
            for (const auto& logRecord : scopeLogs["logRecords"]) {
                ReceivedRecord r;
                r.record = logRecord;
                r.version = StringAttribute(resource, "service.version");
                r.installId = StringAttribute(resource, "heapfall.install.id");
                for (const auto& a : logRecord["attributes"]) {
                    r.attributes.emplace_back(a["key"].get<std::string>(), a["value"]);
                }
                r.id = StringAttribute(logRecord["attributes"], "log.record.uid");
                r.event = StringAttribute(logRecord["attributes"], "event.name");
                r.session = StringAttribute(logRecord["attributes"], "session.id");
                records.push_back(std::move(r));
            }
        }
    }
    return records;
}

class LoopbackCollector {
public:
    struct Post {
        std::string path;
        std::string contentType;
        nlohmann::json body;
        int status = 0;
        std::vector<ReceivedRecord> records;
    };
    // Sets the answer to the n-th post (from 0); the default takes everything with 200.
    using Answer = std::function<void(size_t index, const Post& post, httplib::Response& res)>;

    // On a port of its own choosing, or on `port`.
    explicit LoopbackCollector(int port = 0) {
        _server.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
            Post post;
            post.path = req.path;
            post.contentType = req.get_header_value("Content-Type");
            post.body = nlohmann::json::parse(req.body, nullptr, false);
            post.records = RecordsOf(post.body);
            Answer answer;
            size_t index = 0;
            {
                std::lock_guard lock(_mutex);
                answer = _answer;
                index = _posts.size();
            }
            res.status = post.path == "/v1/logs" ? 200 : 404;
            if (res.status == 200) {
                res.set_content("{}", "application/json");
                if (answer) {
                    answer(index, post, res);
                }
            }
            post.status = res.status;
            std::lock_guard lock(_mutex);
            _posts.push_back(std::move(post));
            _changed.notify_all();
        });
        _port = port == 0 ? _server.bind_to_any_port("127.0.0.1")
                          : (_server.bind_to_port("127.0.0.1", port) ? port : -1);
        EXPECT_GT(_port, 0) << "cannot listen on the loopback address";
        _thread = std::thread([this] { _server.listen_after_bind(); });
        while (_port > 0 && !_server.is_running()) {
            std::this_thread::yield();  // stop() before it runs would leave it running
        }
    }
    ~LoopbackCollector() {
        _server.stop();
        _thread.join();
    }
    LoopbackCollector(const LoopbackCollector&) = delete;
    LoopbackCollector& operator=(const LoopbackCollector&) = delete;

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port); }
    int Port() const { return _port; }

    void SetAnswer(Answer answer) {
        std::lock_guard lock(_mutex);
        _answer = std::move(answer);
    }

    std::vector<Post> Posts() const {
        std::lock_guard lock(_mutex);
        return _posts;
    }

    // The records of every post it answered with a 2xx, in order of arrival.
    std::vector<ReceivedRecord> Accepted() const {
        std::vector<ReceivedRecord> records;
        for (const Post& post : Posts()) {
            if (post.status >= 200 && post.status < 300) {
                records.insert(records.end(), post.records.begin(), post.records.end());
            }
        }
        return records;
    }

    // Waits (bounded) until `done` holds for the posts so far.
    bool WaitFor(const std::function<bool(const std::vector<Post>&)>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, timeout, [&] { return done(_posts); });
    }

private:
    httplib::Server _server;
    int _port = -1;
    std::thread _thread;
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<Post> _posts;
    Answer _answer;
};

// Binds a TCP socket to a free port of the loopback address; returns the port, 0 on failure.
inline int BindToLoopback(int fd) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    const int reuse = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return 0;
    }
    return ntohs(address.sin_port);
}

// Holds a loopback port no one listens on, so connections to it are refused, until Release()
// frees it for a server.
class ClosedPort {
public:
    ClosedPort() : _fd(socket(AF_INET, SOCK_STREAM, 0)), _port(BindToLoopback(_fd)) {
        EXPECT_NE(_port, 0) << "cannot bind on the loopback address";
    }
    ~ClosedPort() { Release(); }
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;
    int Port() const { return _port; }
    void Release() {
        if (_fd >= 0) {
            close(_fd);
            _fd = -1;
        }
    }

private:
    int _fd;
    int _port;
};

// A TCP server that reads a request and then closes at once, answers garbage bytes, answers a
// 2xx status line and closes inside the headers that follow it, or never answers at all (until
// it goes).
class RawLoopbackServer {
public:
    enum class Mode { kClose, kGarbage, kCutHeaders, kSilent };

    explicit RawLoopbackServer(Mode mode) : _mode(mode) {
        _listen = socket(AF_INET, SOCK_STREAM, 0);
        _port = BindToLoopback(_listen);
        if (_port == 0 || listen(_listen, 16) != 0) {
            ADD_FAILURE() << "cannot listen on the loopback address";
        }
        _thread = std::thread([this] { Serve(); });
    }
    ~RawLoopbackServer() {
        shutdown(_listen, SHUT_RDWR);  // ends the accept below
        _thread.join();
        close(_listen);
        for (int fd : _held) {
            close(fd);
        }
    }
    RawLoopbackServer(const RawLoopbackServer&) = delete;
    RawLoopbackServer& operator=(const RawLoopbackServer&) = delete;

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port); }

    bool WaitForConnections(size_t count,
                            std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, timeout, [&] { return _connections >= count; });
    }

private:
    void Serve() {
        for (;;) {
            const int fd = accept(_listen, nullptr, nullptr);
            if (fd < 0) {
                return;
            }
            char buffer[4096];
            if (_mode != Mode::kSilent) {
                [[maybe_unused]] const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
            }
            static constexpr char kGarbage[] = "\x00\xff\x13 not a status line\r\n\x7f\x80\r\n\r\n";
            // libcurl takes an answer cut off here for a whole one.
            static constexpr char kCutHeaders[] = "HTTP/1.1 200 OK\r\nContent-Type: appli";
            if (_mode == Mode::kGarbage || _mode == Mode::kCutHeaders) {
                const std::string_view answer =
                    _mode == Mode::kGarbage ? std::string_view(kGarbage, sizeof(kGarbage) - 1)
                                            : std::string_view(kCutHeaders);
                [[maybe_unused]] const ssize_t sent =
                    send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
            }
            if (_mode == Mode::kSilent) {
                _held.push_back(fd);
            } else {
                close(fd);
            }
            std::lock_guard lock(_mutex);
            ++_connections;
            _changed.notify_all();
        }
    }

    Mode _mode;
    int _listen = -1;
    int _port = 0;
    std::vector<int> _held;
    std::thread _thread;
    std::mutex _mutex;
    std::condition_variable _changed;
    size_t _connections = 0;
};

}  // namespace host::test
