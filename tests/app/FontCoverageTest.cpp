// Every character the window can show must be in the font the window asks
// for, not left to a fallback font (or drawn as a box where there is none):
// the texts are gathered from the string literals of the window's sources,
// so a new text in a character the font lacks fails here.

#include "app/AppSetup.h"
#include "app/LanguageTable.h"
#include "ui/DialogUnits.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace {

// The folders whose texts reach the window: its own, the pages', the shared
// ones below them (messages, the port list, the capture), and the demo
// terminal's, whose output the window shows.
const char* const WINDOW_SOURCE_FOLDERS[] = {"app",    "terminal", "firmware", "core", "text", "ui",
                                             "ports", "serial",   "capture",  "sim"};

// The contents of the string literals of one C++ source, comments skipped.
std::string StringLiterals(const std::string& source)
{
    std::string literals;
    std::size_t at = 0;
    while (at < source.size()) {
        if (source.compare(at, 2, "//") == 0) {
            at = source.find('\n', at);
        } else if (source.compare(at, 2, "/*") == 0) {
            at = source.find("*/", at);
            at = at == std::string::npos ? at : at + 2;
        } else if (source[at] == '"' || source[at] == '\'') {
            const char quote = source[at++];
            while (at < source.size() && source[at] != quote) {
                if (source[at] == '\\')
                    ++at;
                literals += source[at++];
            }
            ++at;
            literals += '\n';
        } else {
            ++at;
        }
        if (at == std::string::npos)
            break;
    }
    return literals;
}

// Every character beyond ASCII in the window's texts.
std::set<char32_t> WindowCharacters()
{
    std::set<char32_t> characters;
    for (const char* folder : WINDOW_SOURCE_FOLDERS) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(MARVANE_SOURCE_DIR) / folder)) {
            const auto extension = entry.path().extension();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h"))
                continue;
            std::ifstream file(entry.path(), std::ios::binary);
            const std::string source{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
            for (const char32_t c : QString::fromUtf8(StringLiterals(source)).toUcs4())
                if (c > 0x7F)
                    characters.insert(c);
        }
    }
    return characters;
}

void ExpectFontHas(const QFont& font, const std::set<char32_t>& characters)
{
    const QFontMetrics metrics(font);
    QString missing;
    for (const char32_t c : characters)
        if (!metrics.inFontUcs4(c))
            missing += QString::fromUcs4(&c, 1);
    EXPECT_TRUE(missing.isEmpty()) << QFontInfo(font).family().toStdString() << " lacks "
                                   << missing.toStdString();
}

TEST(FontCoverageTest, TheWindowsFontsHaveEveryCharacterOfEveryText)
{
    const std::set<char32_t> characters = WindowCharacters();
    // The gathering sees the texts: the language table's are among them.
    for (const SControlText& entry : ControlTexts()) {
        for (const char32_t c : QString::fromUtf8(entry.text.zh).toUcs4()) {
            ASSERT_TRUE(c <= 0x7F || characters.count(c)) << entry.id << " " << entry.text.zh;
        }
    }

    // The family the layout was drawn with, which the package depends on.
    EXPECT_EQ(QFontInfo(MainDialogFont()).family(), "WenQuanYi Micro Hei");
    ExpectFontHas(MainDialogFont(), characters);
    ExpectFontHas(ShellDialogFont(), characters);

    // Message boxes, menus and Qt's dialogs take the application's font.
    const QFont before = QApplication::font();
    SetUpApplication(*qApp);
    const QFont application = QApplication::font();
    QApplication::setFont(before);
    EXPECT_EQ(QFontInfo(application).family(), QFontInfo(MainDialogFont()).family());
    ExpectFontHas(application, characters);
}

}  // namespace
