// A hostile leaderboard server on loopback, for the tests that check the game
// survives whatever a server (or something posing as one) answers.
//
// Usage: HostileLeaderboard server(HostileLeaderboard::Mode::drip);
//        server.base() is "http://127.0.0.1:<port>"; append the query or
//        insert path. Every GET is answered the same way for the mode. The
//        server runs on its own thread from construction to destruction.
// Modes: garbage bytes, a 64 MiB body, a body dripped one byte a second, far
// more rows than asked, 300-byte names, names of invalid UTF-8, and scores
// that are negative, huge or no numbers.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <random>
#include <string>
#include <thread>

class HostileLeaderboard {
public:
    enum class Mode { garbage, huge_body, drip, many_rows, long_names, invalid_utf8, odd_scores };

    static constexpr Mode modes[] = {Mode::garbage,    Mode::huge_body,    Mode::drip,      Mode::many_rows,
                                     Mode::long_names, Mode::invalid_utf8, Mode::odd_scores};
    static constexpr std::size_t huge_body_size = 64u << 20;
    static constexpr int many_rows = 1000;

    static const char *name(Mode mode)
    {
        switch (mode) {
        case Mode::garbage:
            return "garbage";
        case Mode::huge_body:
            return "64 MiB body";
        case Mode::drip:
            return "one byte a second";
        case Mode::many_rows:
            return "more rows than asked";
        case Mode::long_names:
            return "300-byte names";
        case Mode::invalid_utf8:
            return "invalid UTF-8 names";
        case Mode::odd_scores:
            return "negative and huge scores";
        }
        return "?";
    }

    explicit HostileLeaderboard(Mode mode) : mode_(mode)
    {
        server_.Get(".*",
                    [this](const httplib::Request &, httplib::Response &response) { answer(response); });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~HostileLeaderboard()
    {
        stopping_ = true;
        server_.stop();
        thread_.join();
    }
    HostileLeaderboard(const HostileLeaderboard &) = delete;
    HostileLeaderboard &operator=(const HostileLeaderboard &) = delete;

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // The answer text of a table: header, empty line, one entry per row.
    static std::string table(int rows, const std::string &name, const std::string &score)
    {
        std::string text = "Top scores\r\n\r\n";
        for (int i = 0; i < rows; i++) {
            text += " name: " + name + "\r\n score: " + score + "\r\n extra: \r\n\r\n";
        }
        return text;
    }

private:
    void answer(httplib::Response &response)
    {
        switch (mode_) {
        case Mode::garbage: {
            std::mt19937 random(19);
            std::string bytes(4096, '\0');
            for (char &c : bytes) {
                c = static_cast<char>(random());
            }
            response.set_content(bytes + "\r\n\r\n\r\n", "text/plain");
            break;
        }
        case Mode::huge_body: {
            std::string body = table(3, "Big", "100");
            body.resize(huge_body_size, 'x');
            response.set_content(body, "text/plain");
            break;
        }
        case Mode::drip:
            response.set_chunked_content_provider(
                "text/plain", [this](std::size_t offset, httplib::DataSink &sink) {
                    const std::string text = table(1, "Slow", "1");
                    for (int tenth = 0; tenth < 10 && !stopping_; tenth++) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    }
                    if (stopping_ || offset >= text.size()) {
                        sink.done();
                        return true;
                    }
                    return sink.write(text.data() + offset, 1);
                });
            break;
        case Mode::many_rows:
            response.set_content(table(many_rows, "Crowd", "5"), "text/plain");
            break;
        case Mode::long_names:
            response.set_content(table(12, std::string(300, 'N'), "25"), "text/plain");
            break;
        case Mode::invalid_utf8:
            response.set_content(table(4, "\xff\xfe\xc0\x80\x80 \xed\xa0\x80 \xf8\x88\x80\x80\x80", "25"),
                                 "text/plain");
            break;
        case Mode::odd_scores: {
            std::string text = "Top scores\r\n\r\n";
            for (const char *score :
                 {"-1", "-2147483649", "4294967296", "99999999999999999999999", "1e9", "", "25x"}) {
                text += std::string(" name: Odd\r\n score: ") + score + "\r\n extra: \r\n\r\n";
            }
            response.set_content(text, "text/plain");
            break;
        }
        }
    }

    Mode mode_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<bool> stopping_ = false;
};
