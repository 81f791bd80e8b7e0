/*
 * Starts a program with its three standard streams on pipes, feeds it the input text and collects
 * both outputs on a reader thread. The reader appends to m_out and m_err under m_mutex and signals
 * m_changed, which the waiting methods sleep on. Wait() reaps the child and clears m_pid, after
 * which Signal() and further waits do nothing.
 */
#include "tests/support/ChildProcess.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Continues after partial writes and gives up quietly on an error, such as EPIPE from a child that
// has closed its input.
void WriteAllTo(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}
}  // namespace

CChildProcess::CChildProcess(const std::string& program, const std::vector<std::string>& args,
                             const std::string& stdinText)
{
    // A child that ends before it reads its input must not kill the test.
    std::signal(SIGPIPE, SIG_IGN);
    int in[2], out[2], err[2];
    // Close-on-exec keeps the child from holding spare pipe ends; with a copy of in[1] it would
    // never see the end of its own input. The dup2() copies below do not carry the flag and stay
    // open.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        return;
    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    // Points into the strings of `words`, which must not change before execv(). Built before the
    // fork so that the child need not allocate.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    m_pid = fork();
    if (m_pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        execv(argv[0], argv.data());
        // Reached only when execv() fails. The parent sees exit code 127, while Started() is still
        // true.
        _exit(127);
    }
    // The parent must give up the child's ends: read() reports the end of output only when the
    // last write end is closed.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    WriteAllTo(in[1], stdinText);
    close(in[1]);
    m_reader = std::thread([this, outFd = out[0], errFd = err[0]] { ReadOutput(outFd, errFd); });
}

CChildProcess::~CChildProcess()
{
    // A zero timeout kills the child unless its output has already ended.
    if (m_pid > 0)
        Wait(std::chrono::milliseconds(0));
    if (m_reader.joinable())
        m_reader.join();
}

void CChildProcess::ReadOutput(int outFd, int errFd)
{
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    int open = 2;
    while (open > 0 && poll(fds, 2, -1) >= 0) {
        for (pollfd& fd : fds) {
            // A hang-up without data also sets revents; the read then returns 0 and closes that
            // pipe.
            if (fd.fd < 0 || fd.revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = read(fd.fd, buffer, sizeof buffer);
            std::lock_guard lock(m_mutex);
            if (n > 0) {
                (fd.fd == outFd ? m_out : m_err).append(buffer, static_cast<std::size_t>(n));
            } else {
                close(fd.fd);
                // poll() skips negative descriptors, so the other pipe is still served.
                fd.fd = -1;
                --open;
            }
            m_changed.notify_all();
        }
    }
    std::lock_guard lock(m_mutex);
    // Set only after both pipes have ended, not the first of them.
    m_bOutputClosed = true;
    m_changed.notify_all();
}

bool CChildProcess::WaitForOut(const std::function<bool(const std::string&)>& condition,
                             std::chrono::milliseconds timeout)
{
    return WaitFor(m_out, condition, timeout);
}

bool CChildProcess::WaitForErr(const std::function<bool(const std::string&)>& condition,
                             std::chrono::milliseconds timeout)
{
    return WaitFor(m_err, condition, timeout);
}

bool CChildProcess::WaitFor(const std::string& text,
                          const std::function<bool(const std::string&)>& condition,
                          std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // Checked again because closed output also ends the wait. The condition runs under m_mutex and
    // must not call back into this object.
    return m_changed.wait_for(lock, timeout, [&] { return condition(text) || m_bOutputClosed; }) &&
           condition(text);
}

void CChildProcess::Signal(int signal)
{
    if (m_pid > 0)
        kill(m_pid, signal);
}

SChildResult CChildProcess::Wait(std::chrono::milliseconds timeout)
{
    SChildResult result;
    if (m_pid <= 0)
        return result;
    {
        std::unique_lock lock(m_mutex);
        if (!m_changed.wait_for(lock, timeout, [&] { return m_bOutputClosed; }))
            kill(m_pid, SIGKILL);
    }
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    if (m_reader.joinable())
        m_reader.join();
    // A child killed at the deadline gives exitCode -1 and signal 9; one that returns 3 gives 3
    // and 0.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result.out = m_out;
    result.err = m_err;
    return result;
}
