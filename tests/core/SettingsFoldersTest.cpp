// The choice of the settings and log folders: UsrFiles/ of the working
// directory first, then the per-user folder made from the installed
// defaults, and the log folder beside the executable or in the data folder.

#include "core/platform/SettingsFolders.h"
#include "tests/support/PermissionChecks.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
const std::string INIT_DEFAULT = "defaults init\r\n";
const std::string PTERINIT_DEFAULT = "m_BAUD=\"1\"\r\n";

// The working directory, the program's folder, the XDG folders and the
// installed defaults, all inside one temporary folder.
class SettingsFoldersTest : public testing::Test {
protected:
    void SetUp() override
    {
        // With an empty root the paths below would become relative, and the folders would be made
        // in whatever directory the tests run from.
        ASSERT_FALSE(m_root.Path().empty());
        for (const char* folder : {"work", "bin", "share/marvane", "home/.config", "home/.local/share"})
            fs::create_directories(m_root.Path() / folder);
        WriteBytes(m_root.Path() / "share/marvane/init.text", INIT_DEFAULT);
        WriteBytes(m_root.Path() / "share/marvane/PTERinit.text", PTERINIT_DEFAULT);
        // Saved before the change, so that TearDown can go back. From here on a relative path such
        // as "UsrFiles" means a folder inside work/.
        m_previous = fs::current_path();
        fs::current_path(m_root.Path() / "work");
        // The pieces are joined without a separator, so these strings must end in a slash. bin/
        // starts without UsrFiles/log/, which makes the data folder the first choice for logs.
        m_inputs.strExeDir = m_root.Dir() + "bin/";
        m_inputs.strConfigHome = m_root.Dir() + "home/.config/";
        m_inputs.strDataHome = m_root.Dir() + "home/.local/share/";
        m_inputs.strDefaultsDir = m_root.Dir() + "share/marvane/";
    }
    // The working directory belongs to the whole process, so it is put back before m_root is
    // destroyed and the next test starts.
    void TearDown() override { fs::current_path(m_previous); }

    // Worked out anew on each call, so a test that changes strConfigHome gets the folder that
    // matches the change.
    std::string UserFolder() const { return m_inputs.strConfigHome + "marvane/"; }

    CTempDir m_root;
    fs::path m_previous;
    SFolderInputs m_inputs;
};
}  // namespace

TEST_F(SettingsFoldersTest, UsrFilesOfTheWorkingDirectoryWinsAndNothingIsCreated)
{
    fs::create_directories("UsrFiles");
    // Taken after UsrFiles/ is made and over the whole root, so a per-user folder created
    // needlessly under home/ would show as a difference.
    const auto before = TreeOf(m_root.Path());

    const SFolderChoice choice = ChooseFolders(m_inputs);

    EXPECT_FALSE(choice.error);
    EXPECT_EQ(choice.strSettingsDir, "UsrFiles/");
    EXPECT_EQ(TreeOf(m_root.Path()), before);
}

TEST_F(SettingsFoldersTest, FirstStartElsewhereMakesThePerUserFolderFromTheDefaults)
{
    const SFolderChoice choice = ChooseFolders(m_inputs);

    ASSERT_FALSE(choice.error) << choice.strErrorPath;
    EXPECT_EQ(choice.strSettingsDir, UserFolder());
    EXPECT_EQ(ReadBytes(UserFolder() + "init.text"), INIT_DEFAULT);
    EXPECT_EQ(ReadBytes(UserFolder() + "PTERinit.text"), PTERINIT_DEFAULT);
    // A UsrFiles/ left in the working directory would win over the per-user folder on the next
    // start.
    EXPECT_FALSE(fs::exists("UsrFiles"));
}

TEST_F(SettingsFoldersTest, ConfigHomeThatDoesNotExistYetIsCreatedWithIt)
{
    // fresh/, home/ and .config/ are all missing here, so three levels have to be made before
    // marvane/ itself.
    m_inputs.strConfigHome = m_root.Dir() + "fresh/home/.config/";
    const SFolderChoice choice = ChooseFolders(m_inputs);
    ASSERT_FALSE(choice.error) << choice.strErrorPath;
    EXPECT_EQ(ReadBytes(UserFolder() + "init.text"), INIT_DEFAULT);
}

// The operator's settings are never replaced, and a file lost from the
// per-user folder is reported there rather than quietly restored.
TEST_F(SettingsFoldersTest, ExistingPerUserFolderIsUsedAsItIs)
{
    fs::create_directories(UserFolder());
    // Only one of the two files is present, and its digit is 0 where the default has 1. Both an
    // overwrite and a restored init.text would therefore be noticed.
    WriteBytes(UserFolder() + "PTERinit.text", "m_BAUD=\"0\"\r\n");

    const SFolderChoice choice = ChooseFolders(m_inputs);

    EXPECT_FALSE(choice.error);
    EXPECT_EQ(choice.strSettingsDir, UserFolder());
    EXPECT_EQ(ReadBytes(UserFolder() + "PTERinit.text"), "m_BAUD=\"0\"\r\n");
    EXPECT_FALSE(fs::exists(UserFolder() + "init.text"));
}

TEST_F(SettingsFoldersTest, PerUserFolderThatCannotBeCreatedIsReportedAndNothingIsWritten)
{
    CPermissionChecks permissions;
    if (!permissions.Active())
        GTEST_SKIP() << "permission bits cannot be made to count";
    WriteBytes(m_root.Path() / "plain-file", "");
    fs::create_directories(m_root.Path() / "locked");
    // Read and search without write: names below locked/ can be looked up, but .config/ cannot be
    // made there, which gives EACCES.
    fs::permissions(m_root.Path() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    const struct {
        std::string configHome;
        int nError;
    } cases[] = {
        {m_root.Dir() + "plain-file/", ENOTDIR},     // a file where a folder belongs
        {m_root.Dir() + "locked/.config/", EACCES},  // a parent that cannot be written
    };
    for (const auto& c : cases) {
        m_inputs.strConfigHome = c.configHome;
        // Taken anew for each case, so that a half-made folder is blamed on the case that left it.
        const auto before = TreeOf(m_root.Path());

        const SFolderChoice choice = ChooseFolders(m_inputs);

        EXPECT_EQ(choice.error.nError, c.nError) << c.configHome;
        // The path reported is the per-user folder in full, not the level that failed: for the
        // second case locked/.config/marvane/, although .config/ already cannot be made.
        EXPECT_EQ(choice.strErrorPath, c.configHome + "marvane/");
        EXPECT_EQ(TreeOf(m_root.Path()), before) << c.configHome;
    }
}

TEST_F(SettingsFoldersTest, MissingDefaultIsReportedByName)
{
    fs::remove(m_root.Path() / "share/marvane/PTERinit.text");

    const SFolderChoice choice = ChooseFolders(m_inputs);

    EXPECT_EQ(choice.error.nError, ENOENT);
    EXPECT_EQ(choice.strErrorPath, m_inputs.strDefaultsDir + "PTERinit.text");
    // A failed copy does not undo the one before it: init.text stays in the new folder, and the
    // error names the source file that was not found.
    EXPECT_EQ(ReadBytes(UserFolder() + "init.text"), INIT_DEFAULT);
    EXPECT_FALSE(fs::exists(UserFolder() + "PTERinit.text"));
}

TEST_F(SettingsFoldersTest, LogsGoBesideTheProgramWhereThatFolderCanBeWritten)
{
    CPermissionChecks permissions;
    const std::string beside = m_inputs.strExeDir + "UsrFiles/log/";
    const std::string perUser = m_inputs.strDataHome + "marvane/log/";
    // Fixes the settings folder for all three calls below, so that they differ only in the state
    // of the log folder.
    fs::create_directories("UsrFiles");

    // No log folder beside the program (an installed one in /usr/bin).
    SFolderChoice choice = ChooseFolders(m_inputs);
    EXPECT_EQ(choice.strLogDir, perUser);
    // The flag tells the caller that the chosen folder may still have to be made; choosing it
    // creates nothing.
    EXPECT_TRUE(choice.bMakeLogDir);
    EXPECT_FALSE(fs::exists(perUser)) << "made by the first capture, not at start-up";

    fs::create_directories(beside);
    choice = ChooseFolders(m_inputs);
    EXPECT_EQ(choice.strLogDir, beside);
    EXPECT_FALSE(choice.bMakeLogDir);

    // Skipped only at this point, so that the two choices above are checked even where permission
    // bits have no effect.
    if (!permissions.Active())
        GTEST_SKIP() << "permission bits cannot be made to count";
    // The folder still exists but cannot be written, so existence alone must not decide: the
    // choice falls back to the data folder.
    fs::permissions(beside, fs::perms::owner_read | fs::perms::owner_exec);
    choice = ChooseFolders(m_inputs);
    EXPECT_EQ(choice.strLogDir, perUser);
    EXPECT_TRUE(choice.bMakeLogDir);
}

TEST_F(SettingsFoldersTest, MakeFoldersCreatesTheMissingLevelsOnly)
{
    const std::string deep = m_root.Dir() + "a/b/c/";
    EXPECT_FALSE(MakeFolders(deep));
    EXPECT_TRUE(fs::is_directory(deep));
    // A folder that is already there counts as success, so the call can be repeated.
    EXPECT_FALSE(MakeFolders(deep));
    WriteBytes(m_root.Path() / "a/file", "");
    // An existing last level is accepted only if it is a folder; a plain file there is an error,
    // just as it is further up the path.
    EXPECT_EQ(MakeFolders(m_root.Dir() + "a/file").nError, ENOTDIR);
    EXPECT_EQ(MakeFolders(m_root.Dir() + "a/file/below/").nError, ENOTDIR);
}

// Relative XDG folders are to be ignored; unset ones fall back below HOME.
TEST(FolderInputsTest, XdgFoldersComeFromTheEnvironmentOrBelowHome)
{
    const struct {
        const char* configHome;
        const char* dataHome;
        std::string wantConfig;
        std::string wantData;
    } cases[] = {
        {"/x/config", "/x/data/", "/x/config/", "/x/data/"},
        {nullptr, nullptr, "/home/tech/.config/", "/home/tech/.local/share/"},
        {"relative", "", "/home/tech/.config/", "/home/tech/.local/share/"},
    };
    // Keeps an unset variable (nullptr) apart from one set to an empty string; the third case
    // shows that the empty one falls back below HOME too.
    const auto valueOf = [](const char* value) { return value ? std::optional<std::string>(value) : std::nullopt; };
    for (const auto& c : cases) {
        // These three objects must outlive the call to FolderInputsOfProcess, which reads the
        // environment they set for this round.
        const CScopedEnv home("HOME", "/home/tech");
        const CScopedEnv configHome("XDG_CONFIG_HOME", valueOf(c.configHome));
        const CScopedEnv dataHome("XDG_DATA_HOME", valueOf(c.dataHome));
        const SFolderInputs inputs = FolderInputsOfProcess();
        EXPECT_EQ(inputs.strConfigHome, c.wantConfig);
        EXPECT_EQ(inputs.strDataHome, c.wantData);
        // strExeDir ends in a slash, so a program in /usr/bin/ gets /usr/bin/../share/marvane/,
        // which is /usr/share/marvane/.
        EXPECT_EQ(inputs.strDefaultsDir, inputs.strExeDir + "../share/marvane/");
    }
}
