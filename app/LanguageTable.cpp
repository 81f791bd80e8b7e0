#include "app/LanguageTable.h"

#include "terminal/protocol/ParamFields.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
using W = ELanguageWindow;

// Every space and colon belongs to the text: the applied note lines end in an
// ASCII colon where the built ones have the full-width one.
constexpr SControlText MAIN_TEXTS[] = {
    {W::Main, "1000", "打开", {"打开", "Open"}},
    {W::Main, "1001", "关闭", {"关闭", "Close"}},
    {W::Main, "1192", "输出", {"输出", "Output"}},
    {W::Main, "1049", "捕获", {"捕获", "Capture"}},
    {W::Main, "1024", "停止", {"停止", "Stop"}},
    {W::Main, "1006", "清空", {"清空", "Clear"}},
    {W::Main, "1147", "BOD", {"波特率", "Baudrate"}},
};

// The value labels come between the parameter buttons and note line and the
// Wi-Fi buttons, the "Show password" boxes after them.
constexpr SControlText PARSET_TEXTS_BEFORE_LABELS[] = {
    {W::Parset, "1006", "读取", {"读取", "Read"}},
    {W::Parset, "1049", "设置", {"设置", "Set"}},
    {W::Parset, "1187", "提示：", {"提示:", "Note:"}},
};

constexpr SControlText PARSET_TEXTS_AFTER_LABELS[] = {
    {W::Parset, "1097", "读取", {"读取", "Read"}},
    {W::Parset, "1096", "设定", {"设定", "Set"}},
};

// Under each secret's box; built in the start-up language.
constexpr STextPair SHOW_PASSWORD = {"显示密码", "Show password"};

constexpr SControlText UPDATA_TEXTS[] = {
    {W::Updata, "1103", "读取固件", {"读取固件", "Read File"}},
    {W::Updata, "1006", "开始升级", {"开始升级", "Start"}},
    {W::Updata, "1203", "查看版本号", {"读取版本号", "ReadVer"}},
    {W::Updata, "1108", "进度百分比", {"进度百分比", "Rate of progress"}},
    {W::Updata, "1147", "提示：", {"提示:", "Note:"}},
};

std::vector<SControlText> BuildTable()
{
    std::vector<SControlText> table(std::begin(MAIN_TEXTS), std::end(MAIN_TEXTS));
    table.insert(table.end(), std::begin(PARSET_TEXTS_BEFORE_LABELS), std::end(PARSET_TEXTS_BEFORE_LABELS));
    for (const auto& fields : {std::span<const SParamField>(PARAM_FIELD_TABLE),
                               std::span<const SParamField>(WIFI_FIELD_TABLE)})
        for (const SParamField& field : fields)
            if (field.label.applied)
                table.push_back({W::Parset, field.label.id, field.label.templateText, *field.label.applied});
    table.insert(table.end(), std::begin(PARSET_TEXTS_AFTER_LABELS), std::end(PARSET_TEXTS_AFTER_LABELS));
    for (const auto& fields : {std::span<const SParamField>(PARAM_FIELD_TABLE),
                               std::span<const SParamField>(WIFI_FIELD_TABLE)})
        for (const SParamField& field : fields)
            if (field.showPasswordId)
                table.push_back({W::Parset, field.showPasswordId, nullptr, SHOW_PASSWORD});
    table.insert(table.end(), std::begin(UPDATA_TEXTS), std::end(UPDATA_TEXTS));
    return table;
}
}  // namespace

std::span<const SControlText> ControlTexts()
{
    static const std::vector<SControlText> table = BuildTable();
    return table;
}

const SControlText& ControlText(ELanguageWindow window, const char* id)
{
    for (const SControlText& entry : ControlTexts())
        if (entry.window == window && std::strcmp(entry.id, id) == 0)
            return entry;
    // A page asking for a control the table lacks is a fault in the program.
    throw std::logic_error(std::string("no language table row for control ") + id);
}

const char* BuildText(ELanguageWindow window, const char* id, int nLanguage)
{
    const SControlText& entry = ControlText(window, id);
    return entry.templateText ? entry.templateText : PickText(entry.text, nLanguage);
}
