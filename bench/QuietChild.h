#pragma once

// A program the benchmark starts and times as a whole process: what it
// prints goes to /dev/null, so the terminal it would print to costs nothing.

#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// The child's pid, or -1 when it could not be started. `bQuietErrors` also
// sends its standard error to /dev/null.
inline pid_t SpawnQuiet(std::vector<std::string> args, bool bQuietErrors)
{
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (bQuietErrors)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

struct SChildEnd {
    bool bSucceeded = false;  // ran and exited 0
    double cpuSeconds = 0;    // user + system
    double maxRssMb = 0;
};

inline SChildEnd WaitChild(pid_t pid)
{
    SChildEnd end;
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return end;
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    end.bSucceeded = true;
    end.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    end.maxRssMb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
    return end;
}
