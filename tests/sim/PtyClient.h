#pragma once

// The PC's end of the simulator's pty for the simulator's own tests: a raw,
// non-blocking descriptor on the slave with reads that wait for a condition
// on everything received so far, under a deadline.

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <utility>

class CPtyClient {
public:
    explicit CPtyClient(const std::string& path) : m_fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK))
    {
        if (m_fd < 0)
            throw std::runtime_error("cannot open " + path);
        termios raw{};
        ::tcgetattr(m_fd, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(m_fd, TCSANOW, &raw);
        ::tcflush(m_fd, TCIOFLUSH);
    }
    ~CPtyClient() { ::close(m_fd); }
    CPtyClient(const CPtyClient&) = delete;
    CPtyClient& operator=(const CPtyClient&) = delete;

    void Write(const std::string& bytes) const
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
            if (n > 0)
                done += static_cast<std::size_t>(n);
            else
                Poll(POLLOUT, 1000);
        }
    }

    // Reads until `done(received)` holds; returns whether it did before the deadline.
    bool ReadUntil(const std::function<bool(const std::string&)>& done,
                   std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done(m_received)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !Poll(POLLIN, static_cast<int>(left.count())))
                return false;
            char buffer[4096];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                return false;  // hung up
            m_received.append(buffer, static_cast<std::size_t>(n));
            m_totalRead += static_cast<std::size_t>(n);
        }
        return true;
    }
    bool ReadUntilContains(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        return ReadUntil([&](const std::string& r) { return r.find(text) != std::string::npos; }, timeout);
    }
    // Everything received so far, and forget it.
    std::string Take() { return std::exchange(m_received, {}); }
    const std::string& Received() const { return m_received; }
    std::size_t TotalRead() const { return m_totalRead; }
    int Fd() const { return m_fd; }

private:
    bool Poll(short events, int timeoutMs) const
    {
        pollfd p{m_fd, events, 0};
        return ::poll(&p, 1, timeoutMs) > 0;
    }

    int m_fd;
    std::string m_received;
    std::size_t m_totalRead = 0;
};
