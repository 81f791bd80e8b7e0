#include "app/LanguageTable.h"

namespace {
using W = ELanguageWindow;

// Every space and colon belongs to the text: the temperature label is pushed
// right by ten spaces, "keepTime" by three, and both note lines end in an
// ASCII colon.
constexpr SControlText CONTROL_TEXTS[] = {
    {W::Main, "1000", {"打开", "Open"}},
    {W::Main, "1001", {"关闭", "Close"}},
    {W::Main, "1192", {"输出", "Output"}},
    {W::Main, "1049", {"捕获", "Capture"}},
    {W::Main, "1024", {"停止", "Stop"}},
    {W::Main, "1006", {"清空", "Clear"}},
    {W::Main, "1147", {"波特率", "Baudrate"}},
    {W::Parset, "1006", {"读取", "Read"}},
    {W::Parset, "1049", {"设置", "Set"}},
    {W::Parset, "1187", {"提示:", "Note:"}},
    {W::Parset, "1188", {"端口", "PORT"}},
    {W::Parset, "1189", {"用户名", "User"}},
    {W::Parset, "1190", {"密码", "Psw"}},
    {W::Parset, "1191", {"间隔", "Interval"}},
    {W::Parset, "1198", {"转数", "RPM"}},
    {W::Parset, "1199", {"          温度", "Temperature"}},
    {W::Parset, "1200", {"拐弯角度", "Angle"}},
    {W::Parset, "1201", {"超速速度", "OverSpeed"}},
    {W::Parset, "1202", {"超速持续时间", "   keepTime"}},
    {W::Parset, "1097", {"读取", "Read"}},
    {W::Parset, "1096", {"设定", "Set"}},
    {W::Parset, "showPassword1186", {"显示密码", "Show password"}},
    {W::Parset, "showPassword1045", {"显示密码", "Show password"}},
    {W::Updata, "1103", {"读取固件", "Read File"}},
    {W::Updata, "1006", {"开始升级", "Start"}},
    {W::Updata, "1203", {"读取版本号", "ReadVer"}},
    {W::Updata, "1108", {"进度百分比", "Rate of progress"}},
    {W::Updata, "1147", {"提示:", "Note:"}},
};
}  // namespace

std::span<const SControlText> ControlTexts()
{
    return CONTROL_TEXTS;
}
