/*
 * Joins the main window's fixed rows and those of the two pages into one table, built on first use
 * and shared by all later callers.
 */
#include "app/LanguageTable.h"

#include "firmware/protocol/UpdataControlTexts.h"
#include "terminal/protocol/ParsetControlTexts.h"

#include <vector>

namespace {
using W = ELanguageWindow;

// Every space and colon belongs to the text.
constexpr SControlText MAIN_TEXTS[] = {
    {W::Main, "1000", "打开", {"打开", "Open"}},
    {W::Main, "1001", "关闭", {"关闭", "Close"}},
    {W::Main, "1192", "输出", {"输出", "Output"}},
    {W::Main, "1049", "捕获", {"捕获", "Capture"}},
    {W::Main, "1024", "停止", {"停止", "Stop"}},
    {W::Main, "1006", "清空", {"清空", "Clear"}},
    {W::Main, "1147", "BOD", {"波特率", "Baudrate"}},
};

std::vector<SControlText> BuildTable()
{
    std::vector<SControlText> table(std::begin(MAIN_TEXTS), std::end(MAIN_TEXTS));
    for (const std::span<const SControlText> rows : {ParsetControlTexts(), UpdataControlTexts()})
        table.insert(table.end(), rows.begin(), rows.end());
    return table;
}
}  // namespace

std::span<const SControlText> MainControlTexts()
{
    return MAIN_TEXTS;
}

std::span<const SControlText> ControlTexts()
{
    // The spans handed out point into this vector, so it must not change once built: growing it
    // could move the rows and leave earlier spans dangling.
    static const std::vector<SControlText> table = BuildTable();
    return table;
}
