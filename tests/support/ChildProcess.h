#pragma once

// Runs a program as a child process: arguments, standard input, standard
// output and error collected by a reader thread, and how it ended. Every wait
// has a deadline; a child still running at the end is killed.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

struct SChildResult {
    int exitCode = -1;   // -1: ended by a signal or did not end in time
    int signal = 0;      // the signal that ended it, if one did
    std::string out;
    std::string err;
};

class CChildProcess {
public:
    CChildProcess(const std::string& program, const std::vector<std::string>& args,
                  const std::string& stdinText = "");
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    // True once standard output (or error) satisfies the condition, false at
    // the deadline or when the child has closed it without satisfying it.
    bool WaitForOut(const std::function<bool(const std::string&)>& condition,
                    std::chrono::milliseconds timeout);
    bool WaitForErr(const std::function<bool(const std::string&)>& condition,
                    std::chrono::milliseconds timeout);
    void Signal(int signal);
    // Waits for the end; kills the child at the deadline.
    SChildResult Wait(std::chrono::milliseconds timeout = std::chrono::seconds(60));

private:
    void ReadOutput(int outFd, int errFd);
    bool WaitFor(const std::string& text, const std::function<bool(const std::string&)>& condition,
                 std::chrono::milliseconds timeout);

    pid_t m_pid = -1;
    std::thread m_reader;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_out;
    std::string m_err;
    bool m_bOutputClosed = false;
};
