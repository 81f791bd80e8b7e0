/*
 * Checks that a language switch changes one digit of the settings text and nothing else, first in
 * memory with SetLanguageDigit and then on disk with RewriteLanguageDigit. The disk tests share a
 * fixture with a temporary folder: they put PTERinit.text there, run the rewrite and compare
 * bytes, file attributes and folder entries. After a success the file may be a new one, but
 * content, mode, owner and links must be kept; after a refusal the old file must still be in
 * place. One test covers the removal of temporary files that an interrupted rewrite left behind.
 */
#include "core/platform/SettingsRewrite.h"

#include "core/protocol/SettingsText.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/PermissionChecks.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// 178 bytes in all, with m_BAUD at offset 166, so the language digit lies well inside the part
// that start-up reads.
const std::string SETTINGS_TEXT =
    "m_IP=\"192.168.1.10\"\r\nm_PORT=\"9000\"\r\nm_APN=\"cmnet\"\r\nm_USER=\"user\"\r\n"
    "m_PSW=\"1234\"\r\nm_RPM=\"3000\"\r\nm_TEMP=\"90\"\r\nm_INTERVAL=\"30\"\r\n"
    "m_ANGLE=\"30\"\r\nm_SPEED=\"120\"\r\nm_KEEP=\"10\"\r\nm_BAUD=\"0\"\r\n";

std::size_t DigitAt(const std::string& text)
{
    // 8 is the length of m_BAUD=" including the quote, so SETTINGS_TEXT gives 166 + 8 = 174. The
    // text must contain exactly this spelling, since the result of find is not checked.
    return text.find("m_BAUD=\"") + 8;
}

// Bytes in which `after` differs from `before`.
std::vector<std::size_t> Differences(const std::string& before, const std::string& after)
{
    std::vector<std::size_t> at;
    // Only the common length is compared, so callers check first that both sizes are equal; a lost
    // or added tail would not show here.
    for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i)
        if (before[i] != after[i])
            at.push_back(i);
    return at;
}

class SettingsRewriteTest : public ::testing::Test {
protected:
    fs::path File() const { return m_dir.Path() / "PTERinit.text"; }
    std::vector<std::string> FolderEntries() const
    {
        std::vector<std::string> names;
        // The order of a directory listing is unspecified. Callers compare the result directly
        // only where they expect one name or none.
        for (const auto& entry : fs::directory_iterator(m_dir.Path()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    CTempDir m_dir;
};
}  // namespace

TEST(SetLanguageDigit, FindsTheDigitOnlyWhereStartUpReadsIt)
{
    struct Case {
        const char* name;
        std::string text;
        bool found;
        std::string after;
    };
    // Counted from zero the digit is at 246 + 8 = 254, the last of 255 bytes. One more dash moves
    // it to 255, where it is no longer found.
    const std::string pad(246, '-');  // the digit of pad + "m_BAUD=\"0\"" is byte 255
    const Case cases[] = {
        {"plain", "m_BAUD=\"0\"", true, "m_BAUD=\"1\""},
        {"first m_BAUD and first quote after it", "a\"x\" m_BAUD = \"7\" m_BAUD=\"0\"", true,
         "a\"x\" m_BAUD = \"1\" m_BAUD=\"0\""},
        {"no key", "m_baud=\"0\"", false, "m_baud=\"0\""},
        {"no quote after the key", "\"0\" m_BAUD=0", false, "\"0\" m_BAUD=0"},
        {"quote is the last byte", "m_BAUD=\"", false, "m_BAUD=\""},
        {"digit is the last byte read", pad + "m_BAUD=\"0\"", true, pad + "m_BAUD=\"1\""},
        {"digit is the first byte not read", pad + "-m_BAUD=\"0\"", false, pad + "-m_BAUD=\"0\""},
    };
    for (const Case& c : cases) {
        // SetLanguageDigit edits its argument in place, so it gets a copy; where it returns false,
        // the copy must come back unchanged.
        std::string text = c.text;
        EXPECT_EQ(SetLanguageDigit(text, 1), c.found) << c.name;
        EXPECT_EQ(text, c.after) << c.name;
    }
}

TEST_F(SettingsRewriteTest, SwitchChangesOneByteAndBackAgain)
{
    WriteBytes(File(), SETTINGS_TEXT);
    const SLanguageSaveResult english = RewriteLanguageDigit(File(), 1);
    ASSERT_FALSE(english.error);
    const std::string afterEnglish = ReadBytes(File());
    ASSERT_EQ(afterEnglish.size(), SETTINGS_TEXT.size());
    EXPECT_EQ(Differences(SETTINGS_TEXT, afterEnglish), std::vector<std::size_t>{DigitAt(SETTINGS_TEXT)});
    EXPECT_EQ(afterEnglish[DigitAt(SETTINGS_TEXT)], '1');
    // strHead holds the text after the change, not the text that was read. This file is shorter
    // than the read limit, so the head is the whole file.
    EXPECT_EQ(english.strHead, afterEnglish);
    EXPECT_EQ(ReadLanguage(english.strHead), 1);

    ASSERT_FALSE(RewriteLanguageDigit(File(), 0).error);
    EXPECT_EQ(ReadBytes(File()), SETTINGS_TEXT);
    // A temporary file left behind by either switch would appear as a second entry.
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"PTERinit.text"});
}

TEST_F(SettingsRewriteTest, BytesBeyondTheReadLimitAreKept)
{
    // Blanks fill the text up to the read limit: 300 - 178 - 45 = 77 of them, and 178 + 77 = 255.
    // The 45 letters that follow occupy bytes 255 to 299, so a rewrite that saved only the part it
    // had read would lose them.
    std::string text = SETTINGS_TEXT + std::string(300 - SETTINGS_TEXT.size() - 45, ' ');
    for (int i = 0; i < 45; ++i)
        text.push_back(static_cast<char>('A' + i % 26));
    ASSERT_EQ(text.size(), 300u);
    WriteBytes(File(), text);

    const SLanguageSaveResult result = RewriteLanguageDigit(File(), 1);
    ASSERT_FALSE(result.error);
    const std::string after = ReadBytes(File());
    ASSERT_EQ(after.size(), 300u);
    EXPECT_EQ(after.substr(255), text.substr(255));
    EXPECT_EQ(Differences(text, after), std::vector<std::size_t>{DigitAt(text)});
    EXPECT_EQ(result.strHead, after.substr(0, PTERINIT_READ_MAX));
}

TEST_F(SettingsRewriteTest, FileWithoutLanguageEntryIsLeftUntouched)
{
    const std::string text = "m_IP=\"192.168.1.10\"\r\nm_LANG=\"0\"\r\n";
    WriteBytes(File(), text);
    struct stat before {};
    ::stat(File().c_str(), &before);

    const SLanguageSaveResult result = RewriteLanguageDigit(File(), 1);
    EXPECT_FALSE(result.error);
    EXPECT_TRUE(result.bNoLanguageEntry);
    EXPECT_EQ(result.strHead, text);
    struct stat after {};
    ::stat(File().c_str(), &after);
    // The same inode proves that no new file was renamed over the old one; equal bytes alone would
    // not show that.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(ReadBytes(File()), text);
}

TEST_F(SettingsRewriteTest, ModeAndSymbolicLinkSurviveTheRename)
{
    const fs::path real = m_dir.Path() / "real.text";
    WriteBytes(real, SETTINGS_TEXT);
    // Mode 0640 differs from the 0600 usual for temporary files, so a mode that was not carried
    // over would be noticed.
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(real, File());

    ASSERT_FALSE(RewriteLanguageDigit(File(), 1).error);
    // Renaming onto the path of the link would replace the link itself, so the rewrite has to
    // follow it and replace real.text.
    EXPECT_TRUE(fs::is_symlink(File()));
    EXPECT_EQ(ReadBytes(real)[DigitAt(SETTINGS_TEXT)], '1');
    EXPECT_EQ(fs::status(real).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(SettingsRewriteTest, OwnerAndGroupSurviveTheRename)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only a privileged process may give a file to another owner";
    WriteBytes(File(), SETTINGS_TEXT);
    // Ids unlike those of the privileged process, so a new file that merely kept its creator's
    // owner and group would fail the checks below.
    ASSERT_EQ(::chown(File().c_str(), 4321, 8765), 0);
    ASSERT_EQ(::chmod(File().c_str(), 0640), 0);

    ASSERT_FALSE(RewriteLanguageDigit(File(), 1).error);
    struct stat after {};
    ASSERT_EQ(::stat(File().c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, 4321u);
    EXPECT_EQ(after.st_gid, 8765u);
    // The mask drops the file type bits of st_mode and leaves the permission bits.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadBytes(File())[DigitAt(SETTINGS_TEXT)], '1');
}

TEST_F(SettingsRewriteTest, AFileThatIsNotARegularOneOrTooLargeIsRefusedUntouched)
{
    for (const EHostileFile kind : HOSTILE_FILES) {
        SCOPED_TRACE(HostileFileName(kind));
        // Returns the cause that the refusal is expected to report for this kind of file.
        const std::string cause = MakeHostileFile(kind, File(), SETTINGS_FILE_MAX);
        struct stat before {};
        // lstat looks at the entry itself, so a link, if the kind is one, is not followed.
        ASSERT_EQ(::lstat(File().c_str(), &before), 0);
        const SLanguageSaveResult result = RewriteLanguageDigit(File(), 1);
        EXPECT_TRUE(result.error);
        EXPECT_EQ(result.error.Cause(), cause);
        struct stat after {};
        ASSERT_EQ(::lstat(File().c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"PTERinit.text"});
    }
}

// Up to SETTINGS_FILE_MAX the rewrite keeps every byte.
TEST_F(SettingsRewriteTest, AFileOfExactlyTheBoundIsRewrittenWhole)
{
    std::string text = SETTINGS_TEXT;
    // Pads the text from 178 bytes to exactly the limit, which must still be accepted.
    text.resize(SETTINGS_FILE_MAX, 'k');
    WriteBytes(File(), text);
    ASSERT_FALSE(RewriteLanguageDigit(File(), 1).error);
    const std::string after = ReadBytes(File());
    ASSERT_EQ(after.size(), SETTINGS_FILE_MAX);
    EXPECT_EQ(Differences(text, after), std::vector<std::size_t>{DigitAt(text)});
}

TEST_F(SettingsRewriteTest, LeftoversOfACutShortRewriteGoBesideTheFileItLeadsTo)
{
    // The link and the real file lie in different folders, so a search beside the link would miss
    // the leftovers.
    const fs::path real = m_dir.Path() / "real";
    fs::create_directory(real);
    WriteBytes(real / "PTERinit.text", SETTINGS_TEXT);
    fs::create_symlink(real / "PTERinit.text", File());
    // A leftover is .PTERinit. followed by six characters. The kept names .PTERinit.text and
    // .PTERinit.abc have only four and three there, so a looser match would delete them.
    const std::vector<std::string> leftovers = {".PTERinit.a1B2c3", ".PTERinit.XXXXXX"};
    const std::vector<std::string> kept = {".PTERinit.text", ".PTERinit.abc", "PTERinit.text", "notes"};
    for (const std::string& name : leftovers)
        WriteBytes(real / name, "half");
    for (const std::string& name : kept)
        if (!fs::exists(real / name))
            WriteBytes(real / name, "keep");

    RemoveRewriteLeftovers(File());

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(real))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(ReadBytes(File()), SETTINGS_TEXT);
}

TEST_F(SettingsRewriteTest, FileErrorsLeaveTheFileAsItWas)
{
    CPermissionChecks checks;
    if (!checks.Active())
        GTEST_SKIP() << "cannot make permission bits count for this process";
    struct Case {
        const char* name;
        fs::perms file;
        fs::perms folder;
        int error;
        bool bFolderNamed;  // the error concerns the folder, where no temporary file can be made
    };
    const Case cases[] = {
        {"read-only file", fs::perms::owner_read, fs::perms::owner_all, EACCES, false},
        {"read-only folder", fs::perms::owner_read | fs::perms::owner_write,
         fs::perms::owner_read | fs::perms::owner_exec, EACCES, true},
    };
    for (const Case& c : cases) {
        WriteBytes(File(), SETTINGS_TEXT);
        fs::permissions(File(), c.file);
        fs::permissions(m_dir.Path(), c.folder);
        const SLanguageSaveResult result = RewriteLanguageDigit(File(), 1);
        // Restored before the checks, so that the next round can write into the folder again.
        fs::permissions(m_dir.Path(), fs::perms::owner_all);
        EXPECT_TRUE(result.error) << c.name;
        EXPECT_EQ(result.error.nError, c.error) << c.name;
        // Both cases give EACCES, so the path is what tells them apart. The folder is reported
        // with links resolved, hence the canonical form.
        EXPECT_EQ(result.strErrorPath, c.bFolderNamed ? fs::canonical(m_dir.Path()).string() + "/" : std::string(File())) << c.name;
        EXPECT_EQ(ReadBytes(File()), SETTINGS_TEXT) << c.name;
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"PTERinit.text"}) << c.name;
        // Without this the next WriteBytes could not open the file that the first case made
        // read-only.
        fs::permissions(File(), fs::perms::owner_all);
    }
}

TEST_F(SettingsRewriteTest, MissingFileIsNotCreated)
{
    const SLanguageSaveResult result = RewriteLanguageDigit(File(), 1);
    EXPECT_TRUE(result.error);
    EXPECT_EQ(result.error.nError, ENOENT);
    // No settings file may appear, and no temporary file may remain either.
    EXPECT_TRUE(FolderEntries().empty());
}
