#include "WindowFixture.h"


#include <QDir>
#include <QFile>

#include <filesystem>

std::string PterInitWithDigit(char digit)
{
    std::string text = DEFAULT_PTERINIT;
    text[text.rfind('"') - 1] = digit;
    return text;
}

void CWindowTest::SetUp()
{
    ASSERT_FALSE(m_dir.Path().empty());
    m_previousDir = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(m_dir.Path().string())));
}

void CWindowTest::TearDown()
{
    // Whatever the test pressed or fed, every move of the receive state was one its table has.
    if (window) {
        EXPECT_EQ(window->Line().RxState().RefusedMoves(), 0);
    }
    window.reset();
    QDir::setCurrent(m_previousDir);
}

// Whatever stood under the name (a folder, a FIFO, a link) makes way for a
// regular file.
void CWindowTest::WriteUsrFile(const char* name, const std::string& text)
{
    std::error_code ignored;
    std::filesystem::remove_all(m_dir.UsrFile(name), ignored);
    QFile file(QString::fromStdString(m_dir.UsrFile(name).string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.data(), static_cast<qint64>(text.size()));
}

void CWindowTest::RemoveUsrFile(const char* name)
{
    ASSERT_TRUE(QFile::remove(QString::fromStdString(m_dir.UsrFile(name).string())));
}

CMarvaneDlg& CWindowTest::StartWindow(SStartOptions options)
{
    window.reset();  // a window before it lets go of its line first
    window = std::make_unique<CMarvaneDlg>(boxes, std::move(options));
    window->OnInitDialog();
    return *window;
}

void CWindowTest::Feed(std::string_view bytes)
{
    window->OnSerialBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}
