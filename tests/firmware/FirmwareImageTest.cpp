/*
 * Writes small files with a known byte pattern into a temporary directory, loads them through
 * LoadFirmwareFile into one shared SFirmwareImage and compares status, length and bytes. The
 * refusal tests first load a good image with Preload, which also copies it to `before`; after each
 * failed load the image must still equal that copy. The last test checks only the wording of the
 * text for a file that is too large.
 */
#include "firmware/platform/FirmwareFile.h"

#include "tests/support/HostileFiles.h"
#include "tests/support/PermissionChecks.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class FirmwareFiles : public testing::Test {
protected:
    std::string Write(const std::string& name, std::size_t length, uint8_t seed)
    {
        // Byte i is i * 13 + seed modulo 256. As 13 is odd, 256 bytes in a row hold every value
        // once. With seed 0x0A, byte 0 is LF, byte 79 is CR (79 * 13 + 10 = 1037 = 4 * 256 + 13)
        // and byte 80 is 0x1A.
        std::vector<char> bytes(length);
        for (std::size_t i = 0; i < length; ++i)
            bytes[i] = static_cast<char>(i * 13 + seed);
        const fs::path path = dir.Path() / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a load opens the file. Length 0 still creates the file, empty.
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(length));
        return path.string();
    }
    // An image that is already loaded, so a failed load can be seen to keep it.
    void Preload(std::size_t length)
    {
        ASSERT_EQ(LoadFirmwareFile(Write("previous.bin", length, 5), *image).status, EFirmwareLoad::Ok);
        before = *image;
    }

    CTempDir dir;
    std::unique_ptr<SFirmwareImage> image = std::make_unique<SFirmwareImage>();
    SFirmwareImage before;
};

TEST_F(FirmwareFiles, LoadsWholeFileAsBytes)
{
    // CR LF and 0x1A among the bytes must pass untranslated.
    for (std::size_t length : {std::size_t{1}, std::size_t{300}, FW_IMAGE_MAX}) {
        SCOPED_TRACE(length);
        const std::string path = Write("image.bin", length, 0x0A);
        ASSERT_EQ(LoadFirmwareFile(path, *image).status, EFirmwareLoad::Ok);
        ASSERT_EQ(image->nFirmwareLen, static_cast<int>(length));
        for (std::size_t i = 0; i < length; ++i)
            ASSERT_EQ(image->abFirmware[i], static_cast<uint8_t>(i * 13 + 0x0A)) << i;
    }
}

TEST_F(FirmwareFiles, ShorterFileReplacesTheWholeImage)
{
    // The longer image goes in first, so a length left over from it would show as 1000 instead of
    // 10.
    Preload(1000);
    ASSERT_EQ(LoadFirmwareFile(Write("short.bin", 10, 9), *image).status, EFirmwareLoad::Ok);
    EXPECT_EQ(image->nFirmwareLen, 10);
}

TEST_F(FirmwareFiles, EmptyFileLoadsAsNoImage)
{
    // An empty file counts as a successful load, not as a refusal: it replaces the 1000 bytes
    // already there and leaves length 0.
    Preload(1000);
    EXPECT_EQ(LoadFirmwareFile(Write("empty.bin", 0, 0), *image).status, EFirmwareLoad::Ok);
    EXPECT_EQ(image->nFirmwareLen, 0);
}

TEST_F(FirmwareFiles, RefusedFileLeavesTheImageAsItWas)
{
    Preload(700);
    fs::create_directories(dir.Path() / "folder.bin");
    // The content has to be written while the file still has its permissions; they are taken away
    // afterwards.
    const std::string locked = Write("locked.bin", 10, 1);
    fs::permissions(locked, fs::perms::none);
    const CPermissionChecks permissionChecks;
    struct Case {
        std::string path;
        EFirmwareLoad status;
        int nError;
    };
    // A refusal for size carries nError 0, since no system call failed, while an unreadable path
    // carries the errno of its cause. The first case is one byte over the limit, to pin the
    // boundary from above; LoadsWholeFileAsBytes pins it from below with exactly FW_IMAGE_MAX
    // bytes.
    const Case cases[] = {
        {Write("big.bin", FW_IMAGE_MAX + 1, 1), EFirmwareLoad::TooLarge, 0},
        {Write("huge.bin", 3 * FW_IMAGE_MAX, 1), EFirmwareLoad::TooLarge, 0},
        {(dir.Path() / "missing.bin").string(), EFirmwareLoad::CannotRead, ENOENT},
        {(dir.Path() / "folder.bin").string(), EFirmwareLoad::CannotRead, EISDIR},
        {locked, EFirmwareLoad::CannotRead, EACCES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.nError == EACCES && !permissionChecks.Active())
            continue;  // permission bits do not count for this process
        const SFirmwareLoadResult result = LoadFirmwareFile(c.path, *image);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.problem.nError, c.nError);
        EXPECT_EQ(image->nFirmwareLen, before.nFirmwareLen);
        EXPECT_TRUE(image->abFirmware == before.abFirmware);
    }
}

// A FIFO chosen as the image would block the window for good, /dev/zero
// would read until the store is full: both are refused before any read.
TEST_F(FirmwareFiles, AFifoADeviceOrAnOversizedFileIsRefusedAtOnce)
{
    Preload(700);
    for (const EHostileFile kind : HOSTILE_FILES) {
        SCOPED_TRACE(HostileFileName(kind));
        const fs::path path = dir.Path() / "image.bin";
        const std::string cause = MakeHostileFile(kind, path, FW_IMAGE_MAX);
        const SFirmwareLoadResult result = LoadFirmwareFile(path.string(), *image);
        // Just one kind is refused for its size. The others must come back as CannotRead, and in
        // both cases the cause must be the text MakeHostileFile returned.
        EXPECT_EQ(result.status, kind == EHostileFile::OneByteTooLarge ? EFirmwareLoad::TooLarge
                                                                       : EFirmwareLoad::CannotRead);
        EXPECT_EQ(result.problem.Cause(), cause);
        EXPECT_EQ(image->nFirmwareLen, before.nFirmwareLen);
        EXPECT_TRUE(image->abFirmware == before.abFirmware);
    }
}

TEST(FirmwareTooLargeText, NamesTheFileAndTheLimit)
{
    // The limit is written differently by language: plain digits for 0, a thousands comma for 1.
    // The path holds a space and non-ASCII characters and must appear in the text unchanged.
    for (int language : {0, 1}) {
        const std::string text = FirmwareTooLargeText("/home/tech/固件 v2.bin", language);
        EXPECT_NE(text.find("/home/tech/固件 v2.bin"), std::string::npos) << text;
        EXPECT_NE(text.find(language == 0 ? "122880" : "122,880"), std::string::npos) << text;
    }
}

}  // namespace
