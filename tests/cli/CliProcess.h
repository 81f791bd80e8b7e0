#pragma once

// Runs the real marvane-cli binary as a child process: arguments, standard
// input, standard output and error collected by a reader thread, the exit
// code. Every wait has a deadline; a child still running at the end is killed.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

struct SCliResult {
    int exitCode = -1;  // -1: killed or did not end in time
    std::string out;
    std::string err;
};

class CCliProcess {
public:
    CCliProcess(const std::vector<std::string>& args, const std::string& stdinText = "");
    ~CCliProcess();
    CCliProcess(const CCliProcess&) = delete;
    CCliProcess& operator=(const CCliProcess&) = delete;

    // True once standard output (or error) satisfies the condition, false at the deadline.
    bool WaitForOut(const std::function<bool(const std::string&)>& condition,
                    std::chrono::milliseconds timeout);
    bool WaitForErr(const std::function<bool(const std::string&)>& condition,
                    std::chrono::milliseconds timeout);
    void Signal(int signal);
    // Waits for the end; kills the child at the deadline.
    SCliResult Wait(std::chrono::milliseconds timeout = std::chrono::seconds(60));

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

// Runs to the end with the given standard input.
SCliResult RunCli(const std::vector<std::string>& args, const std::string& stdinText = "");
