#pragma once

// What a process costs while it waits for the line: its wake-ups (voluntary
// context switches, each one a sleep that something had to end, summed over
// every thread the process has) and its CPU time, read from /proc before and
// after a measured span. Wake-ups are counted, so the figure holds on a busy
// machine, where times do not.

#include <dirent.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>

// Voluntary context switches of every thread of `pid` that runs now, but the
// threads in `skip` (a simulator's, sharing the process with what is measured);
// with `named`, only of the threads of that name ("Thread (pooled)": the
// threads Qt paints large areas with).
inline long long WakeUps(pid_t pid, const std::set<long>& skip = {}, const std::string& named = "")
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr)
        return 0;
    long long total = 0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.' || skip.count(std::strtol(entry->d_name, nullptr, 10)) != 0)
            continue;
        if (!named.empty()) {
            std::ifstream comm(tasks + "/" + entry->d_name + "/comm");
            std::string name;
            if (!std::getline(comm, name) || name != named)
                continue;
        }
        std::ifstream status(tasks + "/" + entry->d_name + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                total += std::stoll(line.substr(line.find(':') + 1));
    }
    closedir(dir);
    return total;
}

// The thread ids `pid` has now: taken before a simulator starts its thread
// and after, the difference is the simulator's.
inline std::set<long> ThreadIds(pid_t pid)
{
    std::set<long> ids;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* dir = opendir(tasks.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                ids.insert(std::strtol(entry->d_name, nullptr, 10));
        closedir(dir);
    }
    return ids;
}

// User and system time of `pid` in seconds: the calling process's from
// getrusage (microseconds), another's from /proc/PID/stat (clock ticks).
inline double CpuSecondsOf(pid_t pid)
{
    if (pid == ::getpid()) {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
        return seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name may hold spaces; the fields after it start past its ')'.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    unsigned long long utime = 0, stime = 0;
    std::sscanf(text.c_str() + close + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime,
                &stime);
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Wake-ups and CPU time of one process over a span: Start, then Stop.
class CProcessCost {
public:
    explicit CProcessCost(pid_t pid, std::set<long> skip = {}) : m_pid(pid), m_skip(std::move(skip)) {}
    void Start()
    {
        m_wakeUps = WakeUps(m_pid, m_skip);
        m_cpu = CpuSecondsOf(m_pid);
    }
    void Stop()
    {
        m_wakeUps = WakeUps(m_pid, m_skip) - m_wakeUps;
        m_cpu = CpuSecondsOf(m_pid) - m_cpu;
    }
    long long WakeUpsSpent() const { return m_wakeUps; }
    double CpuSpent() const { return m_cpu; }

private:
    pid_t m_pid;
    std::set<long> m_skip;
    long long m_wakeUps = 0;
    double m_cpu = 0;
};
