#include "terminal/Parset.h"

#include "app/DialogUnits.h"
#include "app/MessageBoxes.h"
#include "app/ProgramState.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstring>

namespace {
// Template 152, in dialog units.
constexpr int PAGE_WIDTH = 401;
constexpr int PAGE_HEIGHT = 178;

constexpr STextPair SHOW_PASSWORD = {"显示密码", "Show password"};

QString FromUtf8(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string_view SettingsText()
{
    return {g_szPterInit, strnlen(g_szPterInit, sizeof g_szPterInit)};
}
}  // namespace

CParset::CParset(QWidget* parent)
    : QWidget(parent),
      m_requests(*this, g_serialPort, g_bPortOpen, g_nRxState, g_nLanguage),
      m_parser(*this, g_nLanguage, m_codec)
{
    LoadParamDefaults(m_members, SettingsText());
    BuildControls();
    UpdateControls();
}

CParset::~CParset() = default;

void CParset::BuildControls()
{
    setFont(ShellDialogFont());
    const CDialogUnits du(font());
    resize(du.Size(PAGE_WIDTH, PAGE_HEIGHT));

    // Server settings, upper left.
    AddEdit("1183", &SParsetMembers::m_strIP, "labelIP", "IP",
            du.Rect(6, 12, 26, 8), du.Rect(34, 10, 64, 12));
    AddEdit("1185", &SParsetMembers::m_strPort, "1188", "端口",
            du.Rect(102, 12, 30, 8), du.Rect(134, 10, 44, 12));
    AddEdit("1184", &SParsetMembers::m_strAPN, "labelAPN", "APN",
            du.Rect(6, 30, 26, 8), du.Rect(34, 28, 64, 12));
    AddEdit("1050", &SParsetMembers::m_strInterval, "1191", "间隔",
            du.Rect(102, 30, 30, 8), du.Rect(134, 28, 44, 12));
    AddEdit("1047", &SParsetMembers::m_strUser, "1189", "用户名",
            du.Rect(6, 48, 26, 8), du.Rect(34, 46, 64, 12));
    QLineEdit* password = AddEdit("1186", &SParsetMembers::m_strPassword, "1190", "密码",
                                  du.Rect(102, 48, 30, 8), du.Rect(134, 46, 44, 12));
    AddShowPassword("showPassword1186", password, du.Rect(102, 61, 76, 10));

    // Thresholds, middle.
    AddEdit("1008", &SParsetMembers::m_strOverSpeed, "1201", "超速速度",
            du.Rect(186, 12, 44, 8), du.Rect(232, 10, 30, 12));
    AddEdit("1197", &SParsetMembers::m_strOverSpeedTime, "1202", "超速持续时间",
            du.Rect(266, 12, 44, 8), du.Rect(312, 10, 28, 12));
    AddEdit("1196", &SParsetMembers::m_strTurnAngle, "1200", "拐角角度",
            du.Rect(186, 30, 44, 8), du.Rect(232, 28, 30, 12));
    AddEdit("1051", &SParsetMembers::m_strRPM, "1198", "转数",
            du.Rect(186, 48, 44, 8), du.Rect(232, 46, 30, 12));
    AddEdit("1195", &SParsetMembers::m_strTemperature, "1199", "温度",
            du.Rect(266, 48, 44, 8), du.Rect(312, 46, 28, 12));

    // Parameter buttons, upper right; the note line under the thresholds.
    auto addButton = [this](const char* id, const char* text, const QRect& rect,
                            void (CParamRequests::*handler)()) {
        auto* button = new QPushButton(QString::fromUtf8(text), this);
        button->setObjectName(id);
        button->setGeometry(rect);
        connect(button, &QPushButton::clicked, this, [this, handler] { (m_requests.*handler)(); });
    };
    addButton("1006", "读取", du.Rect(348, 9, 46, 14), &CParamRequests::OnReadParams);
    addButton("1049", "设置", du.Rect(348, 27, 46, 14), &CParamRequests::OnSetParams);

    m_staticNote = new QLabel(QString::fromUtf8("提示："), this);
    m_staticNote->setObjectName("1187");
    m_staticNote->setGeometry(du.Rect(186, 64, 208, 10));
    m_staticNote->setAccessibleDescription(QStringLiteral("Parameter request status"));

    // Wi-Fi part, lower.
    auto* group = new QGroupBox(QStringLiteral("WIFI"), this);
    group->setObjectName("groupWifi");
    group->setGeometry(du.Rect(6, 80, 389, 92));
    group->lower();

    AddEdit("1044", &SParsetMembers::m_strSSID, "labelSSID", "SSID",
            du.Rect(14, 96, 30, 8), du.Rect(46, 94, 100, 12));
    QLineEdit* wifiPassword = AddEdit("1045", &SParsetMembers::m_strWifiPassword,
                                      "labelWifiPassword", "PassWord",
                                      du.Rect(154, 96, 36, 8), du.Rect(192, 94, 96, 12));
    AddShowPassword("showPassword1045", wifiPassword, du.Rect(192, 109, 96, 10));

    addButton("1097", "读取", du.Rect(298, 93, 44, 14), &CParamRequests::OnReadWifi);
    addButton("1096", "设定", du.Rect(346, 93, 44, 14), &CParamRequests::OnSetWifi);

    m_staticWifiStatus = new QLabel(QStringLiteral("Static"), this);
    m_staticWifiStatus->setObjectName("1204");
    m_staticWifiStatus->setGeometry(du.Rect(14, 130, 376, 10));
    m_staticWifiStatus->setAccessibleDescription(QStringLiteral("Wi-Fi request status"));

    for (int id = TIMER_PARAM_READ; id <= TIMER_WIFI_SET; ++id) {
        auto* timer = new QTimer(this);
        timer->setInterval(PARAM_TIMER_PERIOD_MS);
        connect(timer, &QTimer::timeout, this, [this, id] { m_requests.OnTimer(id); });
        m_timers[static_cast<std::size_t>(id - TIMER_PARAM_READ)] = timer;
    }
}

QLineEdit* CParset::AddEdit(const char* id, ParamField member, const char* labelName,
                            const char* labelText, const QRect& labelRect, const QRect& editRect)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(id);
    edit->setGeometry(editRect);
    auto* label = new QLabel(QString::fromUtf8(labelText), this);
    label->setObjectName(labelName);
    label->setGeometry(labelRect);
    label->setBuddy(edit);
    m_exchanged.emplace_back(edit, member);
    return edit;
}

void CParset::AddShowPassword(const char* name, QLineEdit* edit, const QRect& rect)
{
    edit->setEchoMode(QLineEdit::Password);
    auto* show = new QCheckBox(QString::fromUtf8(PickText(SHOW_PASSWORD, g_nLanguage)), this);
    show->setObjectName(name);
    show->setGeometry(rect);
    connect(show, &QCheckBox::toggled, edit, [edit](bool shown) {
        edit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });
}

void CParset::UpdateValues()
{
    for (const auto& [edit, member] : m_exchanged)
        m_members.*member = QStringToGbk(edit->text());
    m_members.m_strWifiStatus = m_staticWifiStatus->text().toStdString();
}

void CParset::UpdateControls()
{
    for (const auto& [edit, member] : m_exchanged)
        edit->setText(GbkToQString(m_members.*member));
    m_staticWifiStatus->setText(FromUtf8(m_members.m_strWifiStatus));
}

void CParset::SetNote(std::string_view utf8)
{
    m_staticNote->setText(FromUtf8(utf8));
}

void CParset::SetWifiStatus(std::string_view utf8)
{
    m_staticWifiStatus->setText(FromUtf8(utf8));
}

QTimer* CParset::Timer(int id) const
{
    if (id < TIMER_PARAM_READ || id > TIMER_WIFI_SET)
        return nullptr;
    return m_timers[static_cast<std::size_t>(id - TIMER_PARAM_READ)];
}

void CParset::StartTimer(int id)
{
    if (QTimer* timer = Timer(id))
        timer->start();
}

void CParset::KillTimer(int id)
{
    if (QTimer* timer = Timer(id))
        timer->stop();
}

void CParset::ShowMessage(std::string_view utf8)
{
    ShowMessageBox(this, FromUtf8(utf8));
}
