/*
 * Checks that ReadRegularFile returns a regular file's bytes up to a given limit, and otherwise a
 * problem that names its cause. Ordinary files, special files made by a support helper, a missing
 * name, a folder and a /proc file are tried, the made ones inside a temporary directory.
 */
#include "core/platform/RegularFile.h"

#include "tests/support/HostileFiles.h"
#include "tests/support/TempDir.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {
constexpr std::size_t LIMIT = 100;

class RegularFileTest : public ::testing::Test {
protected:
    fs::path Name(const char* name) const { return m_dir.Path() / name; }
    CTempDir m_dir;
};
}  // namespace

TEST_F(RegularFileTest, ARegularFileWithinTheBoundIsReadWhole)
{
    // The limit is inclusive: a file of exactly 100 bytes is still read.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, LIMIT}) {
        std::string bytes(size, '\0');
        // The pattern begins with a zero byte and goes past 127, so a read that treats the content
        // as C text would show.
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(i * 7);
        WriteBytes(Name("file"), bytes);
        const SFileRead file = ReadRegularFile(Name("file"), LIMIT);
        EXPECT_FALSE(file.problem) << size << ": " << file.problem.Cause();
        EXPECT_EQ(file.strBytes, bytes) << size;
        EXPECT_TRUE(S_ISREG(file.info.st_mode));
    }
}

TEST_F(RegularFileTest, AnythingElseIsRefusedAtOnceWithItsReason)
{
    for (const EHostileFile kind : HOSTILE_FILES) {
        SCOPED_TRACE(HostileFileName(kind));
        const std::string cause = MakeHostileFile(kind, Name("file"), LIMIT);
        // The refusal and its cause must not depend on whether read-only or read-write access is
        // asked for.
        for (const int access : {O_RDONLY, O_RDWR}) {
            const SFileRead file = ReadRegularFile(Name("file"), LIMIT, access);
            EXPECT_TRUE(file.problem);
            EXPECT_EQ(file.problem.Cause(), cause);
            EXPECT_TRUE(file.strBytes.empty());
        }
    }
    fs::create_directory(Name("folder"));
    const struct {
        const char* name;
        int nError;
    } failures[] = {{"missing", ENOENT}, {"folder", EISDIR}};
    for (const auto& c : failures) {
        const SFileRead file = ReadRegularFile(Name(c.name), LIMIT);
        // Errors of the system keep their errno, and the cause is its strerror text.
        EXPECT_EQ(file.problem.kind, ESysError::System) << c.name;
        EXPECT_EQ(file.problem.nError, c.nError) << c.name;
        EXPECT_EQ(file.problem.Cause(), std::strerror(c.nError)) << c.name;
    }
}

// A /proc file says it is empty and then gives more than that: the bound
// holds while reading, not only against the size fstat reported.
TEST_F(RegularFileTest, TheBoundHoldsForAFileLargerThanItsReportedSize)
{
    const SFileRead small = ReadRegularFile("/proc/self/status", LIMIT);
    ASSERT_EQ(small.problem.kind, ESysError::TooLarge);
    EXPECT_EQ(small.problem.Cause(), "larger than 100 bytes");

    // 1 << 20 is 1048576 bytes, ample for this file; the "Name:" start and the final line break
    // show that neither end was cut.
    const SFileRead whole = ReadRegularFile("/proc/self/status", std::size_t{1} << 20);
    ASSERT_FALSE(whole.problem) << whole.problem.Cause();
    EXPECT_EQ(whole.strBytes.rfind("Name:", 0), 0u);
    EXPECT_EQ(whole.strBytes.back(), '\n');
}
