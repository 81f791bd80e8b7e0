#include "firmware/Updata.h"

#include "app/DialogUnits.h"
#include "app/MessageBoxes.h"
#include "app/ProgramState.h"
#include "firmware/UpdateCommands.h"
#include "firmware/UpperCaseEdit.h"
#include "firmware/WindowFirmware.h"

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {
// Template 149, in dialog units.
constexpr int PAGE_WIDTH = 458;
constexpr int PAGE_HEIGHT = 317;
constexpr int PROGRESS_REFRESH_MS = 50;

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

QPushButton* AddButton(QWidget* page, const CDialogUnits& du, const char* id, const char* text,
                       QRect rect)
{
    auto* button = new QPushButton(QString::fromUtf8(text), page);
    button->setObjectName(QString::fromLatin1(id));
    button->setGeometry(du.Rect(rect.x(), rect.y(), rect.width(), rect.height()));
    return button;
}

QLabel* AddChangingLabel(QWidget* page, const CDialogUnits& du, const char* id, const char* text,
                         const char* role, QRect rect)
{
    // No accessible name of its own: the label's text is its name.
    auto* label = new QLabel(QString::fromUtf8(text), page);
    label->setObjectName(QString::fromLatin1(id));
    label->setAccessibleDescription(QString::fromUtf8(role));
    label->setGeometry(du.Rect(rect.x(), rect.y(), rect.width(), rect.height()));
    return label;
}
}  // namespace

CUpdata::CUpdata(QWidget* parent)
    : QWidget(parent),
      m_chooseFile(ChooseBinFile),
      m_engine(g_nRxState, g_nLanguage, g_firmware, g_serialPort, *this)
{
    setFont(MainDialogFont());
    BuildControls();
    m_progressRefresh.setSingleShot(true);
    m_progressRefresh.setInterval(PROGRESS_REFRESH_MS);
    connect(&m_progressRefresh, &QTimer::timeout, this, &CUpdata::RefreshProgress);
}

void CUpdata::BuildControls()
{
    const CDialogUnits du(font());
    setFixedSize(du.Size(PAGE_WIDTH, PAGE_HEIGHT));

    connect(AddButton(this, du, "1103", "读取固件", {10, 10, 70, 16}), &QPushButton::clicked, this,
            &CUpdata::OnReadFirmware);
    connect(AddButton(this, du, "1006", "开始升级", {88, 10, 70, 16}), &QPushButton::clicked, this,
            &CUpdata::OnStartUpgrade);
    connect(AddButton(this, du, "1203", "查看版本号", {166, 10, 70, 16}), &QPushButton::clicked,
            this, &CUpdata::OnReadVersion);
    connect(AddButton(this, du, "1104", "传输文件", {244, 10, 70, 16}), &QPushButton::clicked, this,
            &CUpdata::OnTransferFile);
    connect(AddButton(this, du, "1150", "生产测试", {322, 10, 70, 16}), &QPushButton::clicked, this,
            &CUpdata::OnProductionTest);

    m_ctlProgress = new QProgressBar(this);
    m_ctlProgress->setObjectName(QStringLiteral("1107"));
    m_ctlProgress->setRange(0, 100);
    m_ctlProgress->setValue(0);
    m_ctlProgress->setTextVisible(false);
    m_ctlProgress->setAccessibleName(QStringLiteral("Firmware transfer progress"));
    m_ctlProgress->setGeometry(du.Rect(10, 36, 356, 12));

    m_stPercent = AddChangingLabel(this, du, "1108", "进度百分比", "Transfer percentage",
                                   {374, 36, 74, 12});
    m_stStatus = AddChangingLabel(this, du, "1147", "提示：", "Update page status",
                                  {10, 56, 438, 24});
    m_stStatus->setWordWrap(true);
    m_stStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* freeText = new CUpperCaseEdit(this);
    freeText->setObjectName(QStringLiteral("1044"));
    freeText->setAccessibleName(QStringLiteral("Notes"));
    freeText->setAccessibleDescription(QStringLiteral("Free text; letters are typed in upper case"));
    freeText->setGeometry(du.Rect(10, 86, 438, 221));
}

bool CUpdata::CheckPortOpen()
{
    if (g_bPortOpen)
        return true;
    ShowMessageBox(this, QString::fromUtf8(NO_PORT_TEXT));
    return false;
}

void CUpdata::OnReadFirmware()
{
    const QString path = m_chooseFile(this);
    if (path.isEmpty())
        return;
    m_strFilePath = path;

    const SFirmwareLoadResult result =
        LoadFirmwareFile(QFile::encodeName(path).toStdString(), g_firmware);
    switch (result.status) {
    case EFirmwareLoad::CannotRead:
        ShowFileErrorBox(this, path, result.nError);
        return;
    case EFirmwareLoad::TooLarge:
        ShowMessageBox(this, QString::fromStdString(FirmwareTooLargeText(path.toStdString(), g_nLanguage)));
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
    if (g_firmware.nFirmwareLen == 0) {
        ShowMessageBox(this, QString::fromUtf8(NO_IMAGE_TEXT));
        return;
    }
    BeginUpgrade(g_nRxState, g_serialPort);
}

void CUpdata::OnReadVersion()
{
    if (!CheckPortOpen())
        return;
    MostComman::Send(g_serialPort, FW_CMD_VERSION);
    m_stStatus->setText(QString::fromUtf8(CHECK_VERSION_TEXT));
}

void CUpdata::OnProductionTest()
{
    if (CheckPortOpen())
        MostComman::Send(g_serialPort, FW_CMD_PRODUCTION_TEST);
}

void CUpdata::OnTransferFile()
{
    m_engine.SetFwBlock(1);
}

void CUpdata::SetStatus(const std::string& utf8)
{
    m_stStatus->setText(QString::fromStdString(utf8));
}

void CUpdata::SetProgress(int percent)
{
    m_nPendingProgress = percent;
    if (!m_progressRefresh.isActive())
        m_progressRefresh.start();
}

void CUpdata::SetPercentText(const std::string& utf8)
{
    m_strPendingPercent = QString::fromStdString(utf8);
    if (!m_progressRefresh.isActive())
        m_progressRefresh.start();
}

void CUpdata::ShowProgressNow(int percent, const QString& text)
{
    m_nPendingProgress = percent;
    m_strPendingPercent = text;
    m_progressRefresh.stop();
    RefreshProgress();
}

// Only what the engine has changed: the percentage text, for one, is left
// alone by small images and may meanwhile have been set by a language switch.
void CUpdata::RefreshProgress()
{
    if (m_nPendingProgress)
        m_ctlProgress->setValue(*m_nPendingProgress);
    if (m_strPendingPercent)
        m_stPercent->setText(*m_strPendingPercent);
    m_nPendingProgress.reset();
    m_strPendingPercent.reset();
}
