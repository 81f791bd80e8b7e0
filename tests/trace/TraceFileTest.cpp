/*
 * Tests CTraceRecorder against the real file system: which paths it refuses, what mode and content
 * a trace gets, when records reach the file and how a failed write is reported. Open returns null
 * and fills the SSysError for a refused path. Otherwise the tests hand records to the recorder,
 * whose own thread writes them, and call Stop, which ends the recording and returns the write
 * error if there was one.
 */
#include "trace/platform/TraceRecorder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;

// lstat looks at the name itself, so a symbolic link would report its own mode and not its
// target's. The mask drops the file type bits.
mode_t ModeOf(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

std::unique_ptr<CTraceRecorder> Open(const fs::path& path, SSysError& problem, std::uint64_t max = 1 << 20)
{
    STraceSettings settings;
    settings.path = path.string();
    settings.maxBytes = max;
    settings.program = "marvane-cli";
    return CTraceRecorder::Open(settings, problem);
}

TEST(TraceFileTest, PlantedNamesAreRefusedAndLeftAsTheyWere)
{
    CTempDir dir;
    const fs::path target = dir.Path() / "target";
    WriteBytes(target, "keep me");
    fs::permissions(target, fs::perms(0644));
    const fs::path link = dir.Path() / "link.trace";
    fs::create_symlink(target, link);
    const fs::path dangling = dir.Path() / "dangling.trace";
    // Opening this name with creation allowed would follow the link and make nowhere, which is
    // checked for at the end.
    fs::create_symlink(dir.Path() / "nowhere", dangling);
    const fs::path fifo = dir.Path() / "fifo.trace";
    // Opening a FIFO for writing normally blocks until there is a reader, so a recorder that did
    // so would hang here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path folder = dir.Path() / "folder.trace";
    fs::create_directory(folder);

    for (const fs::path& path : {link, dangling, fifo, folder}) {
        SSysError problem;
        EXPECT_EQ(Open(path, problem), nullptr) << path;
        EXPECT_TRUE(problem) << path;
    }
    EXPECT_EQ(ReadBytes(target), "keep me");
    EXPECT_EQ(ModeOf(target), 0644u);
    EXPECT_FALSE(fs::exists(dir.Path() / "nowhere"));
    EXPECT_TRUE(fs::is_symlink(link));
}

TEST(TraceFileTest, TraceIsTheUsersAloneAndReplacesAnOldOne)
{
    CTempDir dir;
    const fs::path fresh = dir.Path() / "fresh.trace";
    const fs::path old = dir.Path() / "old.trace";
    WriteBytes(old, std::string(5000, 'x'));
    fs::permissions(old, fs::perms(0666));
    const mode_t mask = umask(0);  // the mode must not depend on the umask
    for (const fs::path& path : {fresh, old}) {
        SSysError problem;
        auto recorder = Open(path, problem);
        ASSERT_NE(recorder, nullptr) << path << ": " << problem.Cause();
        recorder->Note("hello");
        EXPECT_FALSE(recorder->Stop());
        EXPECT_EQ(ModeOf(path), 0600u) << path;
        const std::string text = ReadBytes(path);
        EXPECT_TRUE(text.starts_with("# marvane trace 1 marvane-cli ")) << text;
        EXPECT_EQ(text.find('x'), std::string::npos) << path;
        EXPECT_NE(text.find(" # hello\n"), std::string::npos) << text;
        EXPECT_TRUE(text.ends_with(" # end\n")) << text;
    }
    umask(mask);
}

// The recorder's thread writes at least every flush period without being
// asked: what the line handed over shows in the file while the line runs.
TEST(TraceFileTest, RecordsReachTheFileWhileTheLineRuns)
{
    CTempDir dir;
    const fs::path path = dir.Path() / "live.trace";
    SSysError problem;
    auto recorder = Open(path, problem);
    ASSERT_NE(recorder, nullptr);
    const uint8_t ack = 0x06;
    recorder->OnRead({&ack, 1}, std::chrono::system_clock::now());
    bool seen = false;
    // Waits up to 40 flush periods, in steps of a fifth, before giving up. Stop comes only
    // afterwards, so it cannot be what brought the record to the file.
    for (int i = 0; i < 200 && !seen; ++i) {
        seen = ReadBytes(path).find(" < 06 ") != std::string::npos;
        if (!seen)
            std::this_thread::sleep_for(CTraceRecorder::FLUSH_PERIOD / 5);
    }
    EXPECT_TRUE(seen);
    EXPECT_FALSE(recorder->Stop());
}
// A disk that fills up: the recording ends, and Stop tells why.
TEST(TraceFileTest, WriteThatFailsEndsTheRecordingAndIsReturned)
{
    CTempDir dir;
    const fs::path path = dir.Path() / "full.trace";
    SSysError problem;
    auto recorder = Open(path, problem);
    ASSERT_NE(recorder, nullptr);
    // A write beyond the file size limit raises SIGXFSZ, which by default kills the process.
    // Ignored, it leaves the write to fail with EFBIG, so this has to come before the limit is
    // lowered.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    rlimit small = limit;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // Formatted, these bytes make 256 lines of 97 characters, about 24 KB, well over the limit of
    // 4096.
    const std::vector<uint8_t> chunk(4096, 0x55);
    recorder->OnRead(chunk, std::chrono::system_clock::now());
    const SSysError failed = recorder->Stop();
    // The limit holds for the whole process, so it is lifted before the checks, which may write
    // output of their own.
    setrlimit(RLIMIT_FSIZE, &limit);
    EXPECT_TRUE(failed);
    EXPECT_EQ(failed.nError, EFBIG) << failed.Cause();
    EXPECT_LE(fs::file_size(path), 4096u);
}
}  // namespace
