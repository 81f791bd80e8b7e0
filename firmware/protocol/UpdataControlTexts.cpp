#include "firmware/protocol/UpdataControlTexts.h"

namespace {
using W = ELanguageWindow;

// The applied note line ends in an ASCII colon where the built one has the
// full-width one.
constexpr SControlText UPDATA_TEXTS[] = {
    {W::Updata, "1103", "读取固件", {"读取固件", "Read File"}},
    {W::Updata, "1006", "开始升级", {"开始升级", "Start"}},
    {W::Updata, "1203", "查看版本号", {"读取版本号", "ReadVer"}},
    {W::Updata, "1108", "进度百分比", {"进度百分比", "Rate of progress"}},
    {W::Updata, "1147", "提示：", {"提示:", "Note:"}},
};
}  // namespace

std::span<const SControlText> UpdataControlTexts()
{
    return UPDATA_TEXTS;
}
