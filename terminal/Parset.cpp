/*
 * Builds the parameter page from tables of places and carries text between its edit boxes and
 * m_members. The constructor loads the defaults into the members, creates the controls and then
 * fills the boxes. From then on button clicks and timer ticks go to m_requests, and results come
 * back through the IParamPage and IParamView overrides, which write the note, the status line and
 * the message boxes. m_exchanged pairs each edit box with its member and drives the copy in both
 * directions, so a box missing from it would be neither read nor refreshed.
 */
#include "terminal/Parset.h"

#include "terminal/protocol/ParamFields.h"
#include "terminal/protocol/ParamOutcomeText.h"
#include "terminal/protocol/ParsetControlTexts.h"
#include "ui/DialogUnits.h"
#include "ui/MessageBoxes.h"
#include "ui/PageControls.h"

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

// Where a value's edit box and its label sit, in dialog units; a password box
// has its "Show password" box under it. The rest of the value (ids, texts)
// is its row of the field tables.
struct SEditPlace {
    // The key that joins a place to its row in the field tables.
    ParamField member;
    QRect labelRect;
    QRect editRect;
    // Stays empty for a value that isn't secret; it is read only when the field's row names a
    // "Show password" box.
    QRect showPasswordRect = {};
};

// Server settings on the left, thresholds in the middle; the order of
// creation is the order of the keyboard focus.
const SEditPlace PARAM_EDITS[] = {
    {&SParsetMembers::m_strIP, {6, 12, 26, 8}, {34, 10, 64, 12}},
    {&SParsetMembers::m_strPort, {102, 12, 30, 8}, {134, 10, 44, 12}},
    {&SParsetMembers::m_strAPN, {6, 30, 26, 8}, {34, 28, 64, 12}},
    {&SParsetMembers::m_strInterval, {102, 30, 30, 8}, {134, 28, 44, 12}},
    {&SParsetMembers::m_strUser, {6, 48, 26, 8}, {34, 46, 64, 12}},
    {&SParsetMembers::m_strPassword, {102, 48, 30, 8}, {134, 46, 44, 12}, {102, 61, 76, 10}},
    {&SParsetMembers::m_strOverSpeed, {186, 12, 44, 8}, {232, 10, 30, 12}},
    {&SParsetMembers::m_strOverSpeedTime, {266, 12, 47, 8}, {315, 10, 28, 12}},
    {&SParsetMembers::m_strTurnAngle, {186, 30, 44, 8}, {232, 28, 30, 12}},
    {&SParsetMembers::m_strRPM, {186, 48, 44, 8}, {232, 46, 30, 12}},
    {&SParsetMembers::m_strTemperature, {266, 48, 47, 8}, {315, 46, 28, 12}},
};

const SEditPlace WIFI_EDITS[] = {
    {&SParsetMembers::m_strSSID, {14, 96, 30, 8}, {46, 94, 100, 12}},
    {&SParsetMembers::m_strWifiPassword, {154, 96, 36, 8}, {192, 94, 96, 12}, {192, 109, 96, 10}},
};

// Passes the length along, so the view needs no terminating zero.
QString FromUtf8(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The box shows its text while checked.
void AddShowPassword(QWidget* page, const SParamField& field, QLineEdit* edit, const QRect& rect,
                     int nLanguage)
{
    edit->setEchoMode(QLineEdit::Password);
    auto* show = new QCheckBox(
        QString::fromUtf8(BuildText(ParsetControlTexts(), field.showPasswordId, nLanguage)), page);
    show->setObjectName(field.showPasswordId);
    show->setGeometry(rect);
    // With the edit box as context object, Qt drops the connection when the box is destroyed, so
    // the captured pointer is not used after that.
    QObject::connect(show, &QCheckBox::toggled, edit, [edit](bool shown) {
        edit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });
}

QLineEdit* AddLabelledEdit(QWidget* page, const CDialogUnits& du, const SEditPlace& place, int nLanguage)
{
    // The result is dereferenced directly, so each member listed in PARAM_EDITS or WIFI_EDITS must
    // have a row in PARAM_FIELD_TABLE or WIFI_FIELD_TABLE.
    const SParamField& field = *FindParamField(place.member);
    auto* edit = new QLineEdit(page);
    edit->setObjectName(field.editId);
    edit->setGeometry(du.Rect(place.editRect));
    auto* label = new QLabel(QString::fromUtf8(field.label.templateText), page);
    label->setObjectName(field.label.id);
    label->setGeometry(du.Rect(place.labelRect));
    label->setBuddy(edit);
    if (field.showPasswordId)
        AddShowPassword(page, field, edit, du.Rect(place.showPasswordRect), nLanguage);
    return edit;
}

// Built with the language table's text for it.
QPushButton* AddTableButton(QWidget* page, const char* id, const QRect& rect)
{
    return AddButton(page, id, ControlText(ParsetControlTexts(), id).templateText, rect);
}
}  // namespace

CParset::CParset(const SPageState& state, std::string_view strPterInit, QWidget* parent)
    : QWidget(parent),
      m_nLanguage(state.nLanguage),
      m_boxes(state.boxes),
      m_pNotes(state.notes),
      m_requests(*this, state.writer, state.bPortOpen, state.nRxState, state.nLanguage),
      m_parser(*this)
{
    // The order matters: UpdateControls writes the loaded members into boxes that exist only after
    // BuildControls.
    LoadParamDefaults(m_members, strPterInit);
    BuildControls(state.nLanguage);
    UpdateControls();
}

CParset::~CParset() = default;

void CParset::BuildControls(int nLanguage)
{
    // The font comes first because the dialog units are worked out from it; every rectangle below
    // is scaled by them.
    setFont(ShellDialogFont());
    const CDialogUnits du(font());
    resize(du.Size(PAGE_WIDTH, PAGE_HEIGHT));

    for (const SEditPlace& place : PARAM_EDITS)
        m_exchanged.emplace_back(AddLabelledEdit(this, du, place, nLanguage), place.member);

    // Parameter buttons, upper right; the note line under the thresholds.
    auto addButton = [this, &du](const char* id, const QRect& rect, ParamTimer request) {
        // The click handler outlives this function, so it takes the request by value and leaves
        // out du, which is a local.
        connect(AddTableButton(this, id, du.Rect(rect)), &QPushButton::clicked, this,
                [this, request] { m_requests.Press(ParamRequestOf(request)); });
    };
    addButton("1006", {348, 9, 46, 14}, TIMER_PARAM_READ);
    addButton("1049", {348, 27, 46, 14}, TIMER_PARAM_SET);

    m_staticNote = AddChangingLabel(this, "1187", ControlText(ParsetControlTexts(), "1187").templateText,
                                    "Parameter request status", du.Rect(186, 64, 208, 10));

    // Wi-Fi part, lower.
    auto* group = new QGroupBox(QStringLiteral("WIFI"), this);
    group->setObjectName("groupWifi");
    group->setGeometry(du.Rect(6, 80, 389, 74));
    // The Wi-Fi controls are children of the page, not of the group, so the frame goes to the
    // bottom of the stack, where it can't cover a sibling or take its clicks.
    group->lower();

    for (const SEditPlace& place : WIFI_EDITS)
        m_exchanged.emplace_back(AddLabelledEdit(this, du, place, nLanguage), place.member);

    addButton("1097", {298, 93, 44, 14}, TIMER_WIFI_READ);
    addButton("1096", {346, 93, 44, 14}, TIMER_WIFI_SET);

    m_staticWifiStatus = AddChangingLabel(this, "1204", "Static", "Wi-Fi request status",
                                          du.Rect(14, 130, 376, 10));

    // Relies on the four timer ids being consecutive, from TIMER_PARAM_READ to TIMER_WIFI_SET: the
    // id less the first one is the index in m_timers. The timers repeat and are not started here;
    // each runs from StartTimer until KillTimer.
    for (int id = TIMER_PARAM_READ; id <= TIMER_WIFI_SET; ++id) {
        auto* timer = new QTimer(this);
        timer->setInterval(PARAM_TIMER_PERIOD_MS);
        connect(timer, &QTimer::timeout, this, [this, id] { m_requests.OnTimer(id); });
        m_timers[static_cast<std::size_t>(id - TIMER_PARAM_READ)] = timer;
    }
}

void CParset::UpdateValues()
{
    for (const auto& [edit, member] : m_exchanged)
        m_members.*member = QStringToGbk(edit->text());
    // The status text stays UTF-8, unlike the boxes' GBK bytes, and UpdateControls decodes it as
    // such.
    m_members.m_strWifiStatus = m_staticWifiStatus->text().toStdString();
}

// Overwrites every box, so text typed since the last UpdateValues is lost.
void CParset::UpdateControls()
{
    for (const auto& [edit, member] : m_exchanged)
        edit->setText(GbkToQString(m_members.*member));
    m_staticWifiStatus->setText(FromUtf8(m_members.m_strWifiStatus));
}

// The page is updated first; the note is an extra for whoever passed a notes object, and is
// skipped when the pointer is null.
void CParset::OnOutcome(const SParamOutcome& outcome)
{
    ShowParamOutcome(*this, m_members, outcome, m_nLanguage, m_codec);
    if (m_pNotes)
        m_pNotes->Note(ParamOutcomeNote(outcome.kind, outcome.request,
                                        ParamOutcomeText(outcome, m_nLanguage, m_codec)));
}

void CParset::SetNote(std::string_view utf8)
{
    m_staticNote->setText(FromUtf8(utf8));
}

void CParset::SetWifiStatus(std::string_view utf8)
{
    m_staticWifiStatus->setText(FromUtf8(utf8));
}

// Gives nullptr for an id outside the four, which turns StartTimer and KillTimer into no-ops for
// it.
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
    ShowMessageBox(m_boxes, this, FromUtf8(utf8));
}
