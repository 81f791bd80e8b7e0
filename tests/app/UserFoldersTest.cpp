// The window started where the working directory has no UsrFiles/: it reads
// and writes the per-user settings folder, captures into the per-user log
// folder, and stops with the file-error box when that folder cannot be made.

#include "WindowFixture.h"

#include "capture/CaptureControl.h"
#include "core/platform/SettingsFolders.h"
#include "sim/TerminalSimulator.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <QPushButton>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace {
// Gives each test a home folder of its own and points XDG_CONFIG_HOME and XDG_DATA_HOME into it,
// so the window resolves its per-user folders there instead of in the account that runs the tests.
class UserFoldersTest : public CWindowTest {
protected:
    void SetUp() override
    {
        CWindowTest::SetUp();
        // The path is relative, so this has to follow CWindowTest::SetUp(), which has just moved
        // into the fresh temporary directory; run earlier it would delete a UsrFiles/ wherever the
        // test program was started.
        fs::remove_all("UsrFiles");
        ASSERT_FALSE(m_home.Path().empty());
    }

    std::string ConfigHome() const { return m_home.Dir() + "config/"; }
    std::string UserFile(const char* name) const { return ConfigHome() + "marvane/" + name; }
    void WriteUserSettings(char languageDigit)
    {
        // Makes config/ along with marvane/, as neither exists yet. Tests call this before
        // StartWindow(), since the window reads the settings during its start-up.
        fs::create_directories(ConfigHome() + "marvane");
        WriteBytes(UserFile("init.text"), "init\r\n");
        WriteBytes(UserFile("PTERinit.text"), PterInitWithDigit(languageDigit));
    }

    // Members are built in the order they are declared, and both overrides take their value from
    // m_home.Dir(), so m_home has to stay above them.
    CTempDir m_home;
    CScopedEnv m_config{"XDG_CONFIG_HOME", m_home.Dir() + "config"};
    CScopedEnv m_data{"XDG_DATA_HOME", m_home.Dir() + "data"};
};
}  // namespace

TEST_F(UserFoldersTest, SettingsAreReadAndTheLanguageWrittenInThePerUserFolder)
{
    WriteUserSettings('1');
    StartWindow();
    ASSERT_TRUE(boxes.Boxes().empty()) << boxes.Boxes()[0].text.toStdString();
    EXPECT_TRUE(window->HasPages());
    EXPECT_EQ(window->m_nLanguage, 1);

    // Switching from '1' to '0' must rewrite that one digit in the per-user file. The whole
    // content is compared, so a change anywhere else in the file fails as well.
    window->OnLanguageChinese();
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(ReadBytes(UserFile("PTERinit.text")), PterInitWithDigit('0'));
    EXPECT_FALSE(fs::exists("UsrFiles"));
}

TEST_F(UserFoldersTest, FileMissingInThePerUserFolderIsReportedThere)
{
    WriteUserSettings('0');
    fs::remove(UserFile("init.text"));
    StartWindow();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].icon, EBoxIcon::Critical);
    EXPECT_EQ(boxes.Boxes()[0].text, QString::fromStdString(UserFile("init.text")) + "\n" +
                                         QString::fromLocal8Bit(std::strerror(ENOENT)) + ".");
    EXPECT_FALSE(window->HasPages());
}

TEST_F(UserFoldersTest, PerUserFolderThatCannotBeMadeGivesTheFileErrorAndWritesNothing)
{
    // With a plain file at config, creating config/marvane/ fails with ENOTDIR, which is the cause
    // the box is expected to give. The snapshots below are taken after this write, so the planted
    // file belongs to both sides of the comparison.
    WriteBytes(m_home.Path() / "config", "a file where the folder belongs");
    const auto homeBefore = TreeOf(m_home.Path());
    const auto workBefore = TreeOf(fs::current_path());

    StartWindow();

    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].icon, EBoxIcon::Critical);
    EXPECT_EQ(boxes.Boxes()[0].text, QString::fromStdString(ConfigHome() + "marvane/") + "\n" +
                                         QString::fromLocal8Bit(std::strerror(ENOTDIR)) + ".");
    EXPECT_FALSE(window->HasPages());
    EXPECT_EQ(TreeOf(m_home.Path()), homeBefore);
    EXPECT_EQ(TreeOf(fs::current_path()), workBefore);
}

// The test program's folder has no UsrFiles/log/, as an installed one has
// none: the first capture makes the per-user log folder, and the box names
// the file that was written.
TEST_F(UserFoldersTest, CaptureGoesToThePerUserLogFolderAndTheBoxNamesTheFile)
{
    WriteUserSettings('1');
    CTerminalSimulator sim;
    SStartOptions options;
    options.commandLinePorts = {sim.Start()};
    sim.Set(&SSimSettings::loadText, {"abc\r\n", "Z\r\n"});
    StartWindow(options);
    ASSERT_FALSE(fs::exists(ExeDirectory() + "UsrFiles/log"));
    window->OnOpenPort();
    ASSERT_TRUE(window->Line().PortOpen());

    window->m_btCapture->click();
    ASSERT_TRUE(WaitFor([&] { return !boxes.Boxes().empty(); }));

    const fs::path logDir = m_home.Path() / "data/marvane/log";
    ASSERT_TRUE(fs::is_directory(logDir));
    // The test does not know the log's name beforehand. It lists the folder, insists on exactly
    // one entry and then expects the box to end with that path.
    std::vector<fs::path> logs;
    for (const auto& entry : fs::directory_iterator(logDir))
        logs.push_back(entry.path());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Save Success\r\n") + QString::fromStdString(logs[0].string()));
    EXPECT_NE(ReadBytes(logs[0]).find("abc"), std::string::npos);
}
