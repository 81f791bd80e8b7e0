/*
 * Brings the main window from its bare frame to working order. OnInitDialog runs the steps: port
 * list, settings files, language, tabs, then the two pages; a failed settings load stops it before
 * tabs and pages exist. m_szPterInit links these steps: the load fills it, the language is read
 * from it and the parameter page is built on it. Later tab changes arrive in OnPageSwitch, which
 * swaps the pages and rewrites the baud status.
 */
#include "app/MarvaneDlg.h"

#include "app/ButtonTabBar.h"
#include "app/Language.h"
#include "app/ProgramIcon.h"
#include "app/QtTranslations.h"
#include "capture/CaptureControl.h"
#include "core/platform/SettingsFiles.h"
#include "core/platform/SettingsFolders.h"
#include "core/platform/SettingsRewrite.h"
#include "core/protocol/SettingsText.h"
#include "core/protocol/TextPair.h"
#include "firmware/Updata.h"
#include "terminal/Parset.h"
#include "ui/MessageBoxes.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cstring>
#include <vector>

namespace {
const STextPair TAB_PARAMETERS = {"参数设置", "Parameter Set"};
const STextPair TAB_FIRMWARE = {"固件升级", "Firmware update"};
const STextPair BAUD_STATUS = {"当前波特率：%1", "Now Baudrate：%1"};

// Pages sit inside the tab area, below its buttons.
constexpr int PAGE_LEFT = 5;
constexpr int PAGE_TOP = 20;
constexpr int PAGE_WIDTH_LESS = 10;
constexpr int PAGE_HEIGHT_LESS = 25;
}  // namespace

QString CMarvaneDlg::BaudStatusText(int nLanguage, int nBaudRate)
{
    return QString::fromUtf8(PickText(BAUD_STATUS, nLanguage)).arg(nBaudRate);
}

bool CMarvaneDlg::OnInitDialog()
{
    // Qt's own texts are set for the starting language already here, as the load below can show a
    // box before the language has been read.
    UseQtTranslations(m_nLanguage);
    RefreshStatusFromMembers();
    m_edOutput->clear();
    AddAboutItem();
    setWindowIcon(ProgramIcon());
    SetPortButtons();
    FillPortList();
    // A failed load leaves the window without tabs, and m_pParset and m_pUpdata are not created.
    if (!LoadSettingsFiles())
        return true;

    if (const auto language = ReadLanguage(std::string_view(m_szPterInit)))
        m_nLanguage = *language;
    UseQtTranslations(m_nLanguage);
    m_tabPages->addTab(QString::fromUtf8(PickText(TAB_PARAMETERS, m_nLanguage)));
    m_tabPages->addTab(QString::fromUtf8(PickText(TAB_FIRMWARE, m_nLanguage)));
    CreatePages();
    m_pParset->show();
    m_pUpdata->hide();
    m_tabPages->setCurrentIndex(0);
    // Connected only after the tabs are added and the first one is chosen, so these steps do not
    // reach OnPageSwitch; the pages are shown and hidden by hand instead.
    connect(m_tabPages, &CButtonTabBar::currentChanged, this, &CMarvaneDlg::OnPageSwitch);
    m_btStop->setEnabled(false);
    ApplyLanguage({this, m_pParset, m_pUpdata}, m_nLanguage);
    WriteBaudStatus();
    return true;
}

// Both files are read in full up to their limits and closed again; the first
// that fails, or a per-user folder that cannot be set up, ends the start-up
// with a file-error box.
bool CMarvaneDlg::LoadSettingsFiles()
{
    const SFolderChoice folders = ChooseFolders(FolderInputsOfProcess());
    if (folders.error) {
        ShowFileErrorBox(m_boxes, this, QString::fromLocal8Bit(folders.strErrorPath), folders.error);
        return false;
    }
    m_strSettingsDir = folders.strSettingsDir;
    m_capture->SetLogFolder(folders.strLogDir, folders.bMakeLogDir);

    // Folder and name are joined as they are, so m_strSettingsDir has to end in a slash.
    const std::string initPath = m_strSettingsDir + INIT_TEXT_NAME;
    const SFileRead init = ReadFileHead(initPath.c_str(), INIT_READ_MAX);
    if (init.problem) {
        ShowFileErrorBox(m_boxes, this, QString::fromLocal8Bit(initPath), init.problem);
        return false;
    }
    const std::string pterInitPath = m_strSettingsDir + PTERINIT_TEXT_NAME;
    const SFileRead pterInit = ReadFileHead(pterInitPath.c_str(), PTERINIT_READ_MAX);
    // Zeroed before the result is checked, so a failed read leaves an empty text, and a text
    // shorter than the array is followed by a zero byte.
    std::memset(m_szPterInit, 0, sizeof m_szPterInit);
    if (pterInit.problem) {
        ShowFileErrorBox(m_boxes, this, QString::fromLocal8Bit(pterInitPath), pterInit.problem);
        return false;
    }
    std::memcpy(m_szPterInit, pterInit.strBytes.data(), pterInit.strBytes.size());
    RemoveRewriteLeftovers(pterInitPath);
    return true;
}

void CMarvaneDlg::CreatePages()
{
    m_pUpdata = new CUpdata(PageState(), m_firmware, m_tabArea);
    // strnlen ends the text at its first zero byte, or at the end of the array if there is none.
    m_pParset = new CParset(PageState(), {m_szPterInit, strnlen(m_szPterInit, sizeof m_szPterInit)}, m_tabArea);
    m_pUpdata->setObjectName("149");
    m_pParset->setObjectName("152");
    m_line.Dispatcher().SetFirmwareHandler(&m_pUpdata->TransferEngine());
    m_line.Dispatcher().SetPterCollector(&m_pParset->ReplyCollector());

    const QRect area = m_tabArea->rect();
    // A tab area of 400 by 300 gives a page at (5, 20) of 390 by 275, which leaves 5 pixels free
    // on the right and at the bottom.
    const QRect page(area.left() + PAGE_LEFT, area.top() + PAGE_TOP,
                     area.width() - PAGE_WIDTH_LESS, area.height() - PAGE_HEIGHT_LESS);
    // The tab area decides a page's size, whatever size the page chose for itself.
    for (QWidget* pageWidget : {static_cast<QWidget*>(m_pUpdata), static_cast<QWidget*>(m_pParset)}) {
        pageWidget->setFixedSize(page.size());
        pageWidget->move(page.topLeft());
    }
    SetTabOrder();
}

// Tab goes through the window as it is laid out: port row, tabs, the page's
// controls, output box, Capture, Stop, Clear. The pages are made after the
// rest of the window and would otherwise come last; Tab passes over the
// hidden page.
void CMarvaneDlg::SetTabOrder()
{
    std::vector<QWidget*> order = {m_cbPort, m_btOpen, m_btClose, m_tabPages};
    for (QWidget* page : {static_cast<QWidget*>(m_pParset), static_cast<QWidget*>(m_pUpdata)}) {
        // The focus chain is a ring through the whole window, so the walk ends on coming back to
        // the page, and widgets outside the page are filtered out. The order is collected in full
        // before setTabOrder relinks that ring.
        for (QWidget* widget = page->nextInFocusChain(); widget != page; widget = widget->nextInFocusChain())
            if (page->isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus))
                order.push_back(widget);
    }
    order.insert(order.end(), {m_edOutput, m_btCapture, m_btStop, m_btClear});
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void CMarvaneDlg::OnPageSwitch(int index)
{
    if (!HasPages())
        return;
    // Index 0 is the parameter page and 1 the firmware page; another index, such as -1 for no tab,
    // hides both.
    m_pParset->setVisible(index == 0);
    m_pUpdata->setVisible(index == 1);
    WriteBaudStatus();
}

void CMarvaneDlg::WriteBaudStatus()
{
    m_strBaud = BaudStatusText(m_nLanguage, m_nBaudRate);
    m_stBaud->setText(m_strBaud);
}

void CMarvaneDlg::RefreshStatusFromMembers()
{
    m_stBaud->setText(m_strBaud);
}
