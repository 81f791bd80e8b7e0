#include "firmware/Updata.h"

#include "firmware/ProgressBar.h"
#include "firmware/StatusLine.h"
#include "firmware/UpperCaseEdit.h"
#include "firmware/platform/FirmwareFile.h"
#include "firmware/protocol/TransferTexts.h"
#include "firmware/protocol/UpdataControlTexts.h"
#include "firmware/protocol/UpdateCommands.h"
#include "ui/DialogUnits.h"
#include "ui/MessageBoxes.h"
#include "ui/PageControls.h"

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace {
// Template 149, in dialog units: the page's size on its own. In the window the
// tab area decides its size, and the layout fits the controls into that.
constexpr int PAGE_WIDTH = 458;
constexpr int PAGE_HEIGHT = 317;
constexpr int MARGIN = 6;
constexpr int SPACING = 6;
constexpr int BUTTON_HEIGHT = 14;
constexpr int PROGRESS_HEIGHT = 10;
constexpr int STATUS_LINES = 2;

// These stay Chinese whatever the interface language.
const char* const NO_PORT_TEXT = "请打开串口";
const char* const NO_IMAGE_TEXT = "请先读取固件文件";
const char* const READ_OK_FORMAT = "读取固件成功:[%1]";
const char* const CHECK_VERSION_TEXT = "请注意查看输出中的版本号!\r\n";

QString ChooseBinFile(QWidget* parent)
{
    return QFileDialog::getOpenFileName(parent, QString(), QString(),
                                        QStringLiteral("Bin File (*.bin)"));
}

// Wide enough for every text the percentage label is given, so that the bar
// keeps its length while the numbers and the language change.
int PercentTextWidth(const QFontMetrics& metrics)
{
    int width = metrics.horizontalAdvance(QStringLiteral("100%"));
    const SControlText& entry = ControlText(UpdataControlTexts(), "1108");
    for (const char* text : {entry.templateText, entry.text.zh, entry.text.en})
        width = std::max(width, metrics.horizontalAdvance(QString::fromUtf8(text)));
    return width;
}
}  // namespace

CUpdata::CUpdata(const SPageState& state, SFirmwareImage& image, QWidget* parent)
    : QWidget(parent),
      m_state(state),
      m_image(image),
      m_chooseFile(ChooseBinFile),
      m_engine(state.nRxState, image, state.writer, *this)
{
    setFont(MainDialogFont());
    BuildControls();
    m_progressFallback.setSingleShot(true);
    m_progressFallback.setInterval(CProgressPacing::FALLBACK);
    connect(&m_progressFallback, &QTimer::timeout, this, &CUpdata::RefreshProgress);
}

// From top to bottom: the five command buttons side by side, the progress bar
// with its percentage, the status line, and the free text box in what is left.
// The layouts place every control, so the controls' own rectangles stay empty.
void CUpdata::BuildControls()
{
    const CDialogUnits du(font());
    resize(du.Size(PAGE_WIDTH, PAGE_HEIGHT));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(du.X(MARGIN), du.Y(MARGIN), du.X(MARGIN), du.Y(MARGIN));
    page->setSpacing(du.Y(SPACING));
    AddCommandButtons(page, du);
    AddProgressRow(page, du);

    m_stStatus = new CStatusLine(QString::fromUtf8(ControlText(UpdataControlTexts(), "1147").templateText),
                                 STATUS_LINES, this);
    m_stStatus->setObjectName(QStringLiteral("1147"));
    m_stStatus->setAccessibleDescription(QStringLiteral("Update page status"));
    page->addWidget(m_stStatus);

    auto* freeText = new CUpperCaseEdit(this);
    freeText->setObjectName(QStringLiteral("1044"));
    freeText->setAccessibleName(QStringLiteral("Notes"));
    freeText->setAccessibleDescription(QStringLiteral("Free text; letters are typed in upper case"));
    page->addWidget(freeText, 1);
}

// Equal shares of the row, none narrower than its text.
void CUpdata::AddCommandButtons(QBoxLayout* page, const CDialogUnits& du)
{
    // A button without a text here has its row in the language table; the
    // last two read the same in both languages.
    const struct {
        const char* id;
        const char* text;
        void (CUpdata::*handler)();
    } commands[] = {
        {"1103", nullptr, &CUpdata::OnReadFirmware},
        {"1006", nullptr, &CUpdata::OnStartUpgrade},
        {"1203", nullptr, &CUpdata::OnReadVersion},
        {"1104", "传输文件", &CUpdata::OnTransferFile},
        {"1150", "生产测试", &CUpdata::OnProductionTest},
    };
    auto* row = new QHBoxLayout;
    row->setSpacing(du.X(SPACING));
    page->addLayout(row);
    for (const auto& command : commands) {
        const char* text =
            command.text ? command.text : ControlText(UpdataControlTexts(), command.id).templateText;
        QPushButton* button = AddButton(this, command.id, text, QRect());
        button->setFixedHeight(du.Y(BUTTON_HEIGHT));
        row->addWidget(button, 1);
        connect(button, &QPushButton::clicked, this, command.handler);
    }
}

void CUpdata::AddProgressRow(QBoxLayout* page, const CDialogUnits& du)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(du.X(SPACING));
    page->addLayout(row);
    m_ctlProgress = new CProgressBar(this);
    m_ctlProgress->setObjectName(QStringLiteral("1107"));
    m_ctlProgress->setRange(0, 100);
    m_ctlProgress->setValue(0);
    m_ctlProgress->setTextVisible(false);
    m_ctlProgress->setAccessibleName(QStringLiteral("Firmware transfer progress"));
    m_ctlProgress->setFixedHeight(du.Y(PROGRESS_HEIGHT));
    row->addWidget(m_ctlProgress, 1);

    m_stPercent = AddChangingLabel(this, "1108", ControlText(UpdataControlTexts(), "1108").templateText,
                                   "Transfer percentage", QRect());
    m_stPercent->setFixedWidth(PercentTextWidth(m_stPercent->fontMetrics()));
    row->addWidget(m_stPercent);
}

bool CUpdata::CheckPortOpen()
{
    if (m_state.bPortOpen)
        return true;
    ShowMessageBox(m_state.boxes, this, QString::fromUtf8(NO_PORT_TEXT));
    return false;
}

void CUpdata::OnReadFirmware()
{
    const QString path = m_chooseFile(this);
    if (path.isEmpty())
        return;
    m_strFilePath = path;

    m_engine.ImageWillChange();
    const SFirmwareLoadResult result =
        LoadFirmwareFile(QFile::encodeName(path).toStdString(), m_image);
    switch (result.status) {
    case EFirmwareLoad::CannotRead:
        ShowFileErrorBox(m_state.boxes, this, path, result.problem.Cause());
        return;
    case EFirmwareLoad::TooLarge:
        ShowMessageBox(m_state.boxes, this,
                       QString::fromStdString(FirmwareTooLargeText(path.toStdString(), m_state.nLanguage)));
        return;
    case EFirmwareLoad::Ok:
        break;
    }
    ShowProgressNow(0, QStringLiteral("0%"));
    m_stStatus->setText(QString::fromUtf8(READ_OK_FORMAT).arg(m_strFilePath));
}

void CUpdata::OnStartUpgrade()
{
    if (!CheckPortOpen())
        return;
    if (m_image.nFirmwareLen == 0) {
        ShowMessageBox(m_state.boxes, this, QString::fromUtf8(NO_IMAGE_TEXT));
        return;
    }
    BeginUpgrade(m_state.nRxState, m_state.writer);
}

void CUpdata::OnReadVersion()
{
    if (!CheckPortOpen())
        return;
    MostComman::Send(m_state.writer, FW_CMD_VERSION);
    m_stStatus->setText(QString::fromUtf8(CHECK_VERSION_TEXT));
}

void CUpdata::OnProductionTest()
{
    if (CheckPortOpen())
        MostComman::Send(m_state.writer, FW_CMD_PRODUCTION_TEST);
}

void CUpdata::OnTransferFile()
{
    m_engine.SetFwBlock(1);
}

void CUpdata::OnTransferEvent(const STransferEvent& event)
{
    ShowTransferEvent(*this, event, m_state.nLanguage);
    // The update's end, in the words the page shows.
    const bool bEnded = event.kind == ETransferEvent::Done || event.kind == ETransferEvent::RestartWaitExhausted ||
                        event.kind == ETransferEvent::ReadyWaitExhausted;
    if (bEnded && m_state.notes)
        m_state.notes->Note("outcome " + m_stStatus->text().toStdString());
}

void CUpdata::SetStatus(const std::string& utf8)
{
    m_stStatus->setText(QString::fromStdString(utf8));
}

void CUpdata::SetProgress(int percent)
{
    m_nPendingProgress = percent;
    PlanProgressRefresh();
}

void CUpdata::SetPercentText(const std::string& utf8)
{
    m_strPendingPercent = QString::fromStdString(utf8);
    PlanProgressRefresh();
}

void CUpdata::ShowProgressNow(int percent, const QString& text)
{
    m_nPendingProgress = percent;
    m_strPendingPercent = text;
    RefreshProgress();
}

// A block sets the bar and then the percentage: the refresh posted for the
// first shows both.
void CUpdata::PlanProgressRefresh()
{
    if (m_bRefreshPosted)
        return;
    if (m_pacing.IsDue(std::chrono::steady_clock::now())) {
        m_bRefreshPosted = true;
        QMetaObject::invokeMethod(this, &CUpdata::RefreshProgress, Qt::QueuedConnection);
    } else if (!m_progressFallback.isActive()) {
        m_progressFallback.start();
    }
}

// Only what the engine has changed: the percentage text, for one, is left
// alone by small images and may meanwhile have been set by a language switch.
void CUpdata::RefreshProgress()
{
    m_bRefreshPosted = false;
    m_progressFallback.stop();
    m_pacing.OnShown(std::chrono::steady_clock::now());
    if (m_nPendingProgress)
        m_ctlProgress->ShowValue(*m_nPendingProgress);
    if (m_strPendingPercent)
        m_stPercent->setText(*m_strPendingPercent);
    m_nPendingProgress.reset();
    m_strPendingPercent.reset();
}
