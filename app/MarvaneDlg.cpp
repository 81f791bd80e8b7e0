#include "app/MarvaneDlg.h"

#include "app/AboutDlg.h"
#include "app/ButtonTabBar.h"
#include "app/Language.h"
#include "app/LanguageTable.h"
#include "app/OutputView.h"
#include "app/ProgramIcon.h"
#include "capture/CaptureControl.h"
#include "core/platform/SettingsFiles.h"
#include "firmware/Updata.h"
#include "ports/PortComboBox.h"
#include "terminal/Parset.h"
#include "trace/platform/TraceRecorder.h"
#include "ui/DialogUnits.h"
#include "ui/PageControls.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

namespace {
// The text a control that follows the language is built with.
const char* MainTemplateText(const char* id)
{
    return ControlText(MainControlTexts(), id).templateText;
}

// 57 spaces after the title: 64 characters in all.
const QString WINDOW_CAPTION = QStringLiteral("PAR SET") + QString(57, QLatin1Char(' '));
constexpr int CLIENT_WIDTH_DU = 412;
constexpr int CLIENT_HEIGHT_DU = 391;
constexpr int PORT_LIST_HEIGHT_DU = 131;
}  // namespace

CMarvaneDlg::CMarvaneDlg(IBoxRunner& boxes, SStartOptions options, QWidget* parent)
    : QDialog(parent),
      m_boxes(boxes),
      m_options(std::move(options)),
      m_line(*this, [this] { WakeForDelivery(); })
{
    setObjectName("102");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(WINDOW_CAPTION);
    setFont(MainDialogFont());

    CreateMenu();
    auto* client = new QWidget(this);
    client->setObjectName("client");
    CreateControls(client);
    client->resize(CDialogUnits(font()).Size(CLIENT_WIDTH_DU, CLIENT_HEIGHT_DU));
    // Without a frame, and with no scroll bar while the window fits, the
    // scroll area shows the client as it would stand in the window itself.
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName("clientScroll");
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    // Not a Tab stop of its own: the focus moving through the controls scrolls it.
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    m_scrollArea->setWidget(client);
    FitToScreen();
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this,
                           [this](QWidget*, QWidget* now) { ScrollToFocus(now); });

    m_gatherTimer.setSingleShot(true);
    connect(&m_gatherTimer, &QTimer::timeout, this, [this] { ServeGatheredText(); });
    // The operator's next command must find the text that came before it
    // already handled, in the receive state it arrived in.
    qApp->installEventFilter(this);

    m_view = std::make_unique<COutputView>(*m_edOutput, [this] { RefreshStatusFromMembers(); });
    m_line.Dispatcher().SetOutputView(m_view.get());
    m_capture = std::make_unique<CCaptureControl>(*this, *m_btCapture, *m_btStop, PageState());
    m_line.Dispatcher().SetCaptureHooks(m_capture.get());
    // A captured line reaches the disk before it is painted.
    m_view->SetBeforePaint([this] { m_capture->Sync(); });
}

void CMarvaneDlg::SetRecorder(CTraceRecorder& recorder)
{
    m_pTrace = &recorder;
    m_line.SetRecorder(recorder);
}

SPageState CMarvaneDlg::PageState()
{
    return {m_line.Port(), m_line.PortOpen(), m_line.RxState(), m_nLanguage, m_boxes, m_pTrace};
}

CMarvaneDlg::~CMarvaneDlg()
{
    // The window's base class hides it on its way out, which moves the focus.
    disconnect(m_focusWatch);
    qApp->removeEventFilter(this);
    // The monitor delivers to m_handover: it must have ended before that goes.
    m_line.Port().StopMonitor();
}

void CMarvaneDlg::CreateMenu()
{
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName("132");
    m_menuBar->setNativeMenuBar(false);
    QMenu* language = m_menuBar->addMenu(QStringLiteral("Language"));
    m_actChinese = language->addAction(QString::fromUtf8("中文"));
    m_actChinese->setObjectName("32772");
    m_actEnglish = language->addAction(QStringLiteral("EN"));
    m_actEnglish->setObjectName("32773");
    connect(m_actChinese, &QAction::triggered, this, &CMarvaneDlg::OnLanguageChinese);
    connect(m_actEnglish, &QAction::triggered, this, &CMarvaneDlg::OnLanguageEnglish);
}

// Window managers here keep the window menu to themselves: the About item
// goes to the end of the menu bar, after a separator.
void CMarvaneDlg::AddAboutItem()
{
    static const char* const ABOUT_ITEM = "关于 Marvane(&A)...";
    m_menuBar->addSeparator();
    QAction* about = m_menuBar->addAction(QString::fromUtf8(ABOUT_ITEM));
    about->setObjectName("16");
    connect(about, &QAction::triggered, this, &CMarvaneDlg::OnAbout);
}

void CMarvaneDlg::CreateControls(QWidget* client)
{
    const CDialogUnits du(font());

    m_cbPort = new CPortComboBox(client);
    m_cbPort->setObjectName("1003");
    m_cbPort->setEditable(true);
    m_cbPort->setInsertPolicy(QComboBox::NoInsert);
    m_cbPort->setAccessibleName(QStringLiteral("Serial port"));
    m_cbPort->setGeometry(du.Rect(0, 0, 50, 13));
    const int itemHeight = qMax(1, m_cbPort->fontMetrics().height() + 2);
    m_cbPort->setMaxVisibleItems(qMax(1, (du.Y(PORT_LIST_HEIGHT_DU) - du.Y(13)) / itemHeight));
    for (int n = 1; n <= 99; ++n)
        m_cbPort->addItem(QStringLiteral("COM%1").arg(n, 2, 10, QLatin1Char('0')));

    m_btOpen = AddButton(client, "1000", MainTemplateText("1000"), du.Rect(54, 0, 50, 13));
    m_btClose = AddButton(client, "1001", MainTemplateText("1001"), du.Rect(125, 0, 50, 13));

    // The pages go beside the page selector, not inside it: a tab bar offers
    // only its tabs to screen readers and UI automation, so controls inside it
    // could not be reached.
    m_tabArea = new QWidget(client);
    m_tabArea->setObjectName("tabArea");
    m_tabArea->setGeometry(du.Rect(8, 17, 397, 163));
    m_tabPages = new CButtonTabBar(m_tabArea);
    m_tabPages->setObjectName("1100");
    m_tabPages->setGeometry(0, 0, m_tabArea->width(), CButtonTabBar::BUTTON_HEIGHT);

    auto* group = new QGroupBox(QString::fromUtf8(MainTemplateText("1192")), client);
    group->setObjectName("1192");
    group->setGeometry(du.Rect(8, 186, 397, 199));

    m_edOutput = new QPlainTextEdit(client);
    m_edOutput->setObjectName("1005");
    m_edOutput->setAccessibleName(QStringLiteral("Terminal output"));
    m_edOutput->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_edOutput->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_edOutput->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab leaves the box as in any dialog; the terminal's text needs no typed tabs.
    m_edOutput->setTabChangesFocus(true);
    m_edOutput->setGeometry(du.Rect(14, 200, 383, 163));

    m_btCapture = AddButton(client, "1049", MainTemplateText("1049"), du.Rect(21, 367, 50, 14));
    m_btStop = AddButton(client, "1024", MainTemplateText("1024"), du.Rect(92, 367, 50, 14));
    m_btClear = AddButton(client, "1006", MainTemplateText("1006"), du.Rect(160, 367, 50, 14));

    m_stBaud = AddChangingLabel(client, "1147", MainTemplateText("1147"), "Baud rate status",
                                du.Rect(235, 369, 118, 8));

    connect(m_btOpen, &QPushButton::clicked, this, &CMarvaneDlg::OnOpenPort);
    connect(m_btClose, &QPushButton::clicked, this, &CMarvaneDlg::OnClosePort);
    connect(m_btClear, &QPushButton::clicked, this, &CMarvaneDlg::OnClear);
    connect(m_btCapture, &QPushButton::clicked, this, &CMarvaneDlg::OnCapture);
    connect(m_btStop, &QPushButton::clicked, this, &CMarvaneDlg::OnStop);
}

void CMarvaneDlg::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void CMarvaneDlg::accept()
{
}

void CMarvaneDlg::OnAbout()
{
    CAboutDlg about(this);
    about.exec();
}

void CMarvaneDlg::OnClear()
{
    m_line.Dispatcher().OnClear();
}

void CMarvaneDlg::OnCapture()
{
    m_capture->OnCapture();
}

void CMarvaneDlg::OnStop()
{
    m_capture->OnStop();
}

void CMarvaneDlg::OnLanguageChinese()
{
    SwitchLanguage({this, m_pParset, m_pUpdata}, {m_nLanguage, m_szPterInit, m_boxes}, 0,
                   m_strSettingsDir + PTERINIT_TEXT_NAME);
}

void CMarvaneDlg::OnLanguageEnglish()
{
    SwitchLanguage({this, m_pParset, m_pUpdata}, {m_nLanguage, m_szPterInit, m_boxes}, 1,
                   m_strSettingsDir + PTERINIT_TEXT_NAME);
}
