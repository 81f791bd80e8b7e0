#include "terminal/protocol/ParsetControlTexts.h"

#include "terminal/protocol/ParamFields.h"

#include <vector>

namespace {
using W = ELanguageWindow;

// Every space and colon belongs to the text: the applied note line ends in an
// ASCII colon where the built one has the full-width one.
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

std::vector<SControlText> BuildRows()
{
    std::vector<SControlText> rows(std::begin(PARSET_TEXTS_BEFORE_LABELS), std::end(PARSET_TEXTS_BEFORE_LABELS));
    for (const auto& fields : {std::span<const SParamField>(PARAM_FIELD_TABLE),
                               std::span<const SParamField>(WIFI_FIELD_TABLE)})
        for (const SParamField& field : fields)
            if (field.label.applied)
                rows.push_back({W::Parset, field.label.id, field.label.templateText, *field.label.applied});
    rows.insert(rows.end(), std::begin(PARSET_TEXTS_AFTER_LABELS), std::end(PARSET_TEXTS_AFTER_LABELS));
    for (const auto& fields : {std::span<const SParamField>(PARAM_FIELD_TABLE),
                               std::span<const SParamField>(WIFI_FIELD_TABLE)})
        for (const SParamField& field : fields)
            if (field.showPasswordId)
                rows.push_back({W::Parset, field.showPasswordId, nullptr, SHOW_PASSWORD});
    return rows;
}
}  // namespace

std::span<const SControlText> ParsetControlTexts()
{
    static const std::vector<SControlText> rows = BuildRows();
    return rows;
}
