#pragma once

// The main window: port row, the tab area with the parameter and update
// pages, the output box with Capture, Stop and Clear, the status line and the
// menu bar. On a screen smaller than the window, everything below the menu
// bar scrolls, and the keyboard focus brings its control into view.
// OnInitDialog runs the start-up sequence; when a settings file
// cannot be read it stops there with a file-error box, and the window goes on
// without tab items or pages (every path to a page checks for it).
//
// Received bytes arrive from the serial monitor through the synchronous
// hand-over: the monitor wakes the UI thread with a queued call, the bytes of
// one read are handed to the receive dispatcher in one call and handled one
// at a time, and the monitor waits until that has returned.
//
// The window owns its line (CLineSession: engine, hand-over, receive state,
// dispatcher, port-open flag) and the state the operator and the settings
// files give it (language, baud rate, settings text, firmware image); the
// pages and modules are handed references to them when they are made.

#include "app/StartOptions.h"
#include "core/protocol/ReceiveDispatcher.h"
#include "firmware/protocol/FirmwareImage.h"
#include "serial/platform/LineSession.h"
#include "serial/platform/SerialOwner.h"
#include "serial/protocol/DeliveryPacing.h"
#include "ui/PageState.h"

#include <QDialog>
#include <QTimer>

#include <memory>
#include <string>

class CTraceRecorder;

class CButtonTabBar;
class CCaptureControl;
class COutputView;
class CParset;
class CPortListKeeper;
class IPortLister;
class CUpdata;
class QAction;
class QComboBox;
class QLabel;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

class CMarvaneDlg : public QDialog, public ISerialOwner {
    Q_OBJECT
public:
    // Every message box of the window, its pages and helpers runs on `boxes`
    // (real boxes in the program, a recorder in a test); it outlives the window.
    explicit CMarvaneDlg(IBoxRunner& boxes, SStartOptions options = {}, QWidget* parent = nullptr);
    ~CMarvaneDlg() override;

    // The start-up sequence. Returns true, also when it stopped at a settings file.
    bool OnInitDialog();
    bool HasPages() const { return m_pParset && m_pUpdata; }

    // Where the port list comes from and the folder whose tty entries tell
    // of adapters plugged in or out; a test gives its own before OnInitDialog.
    void SetPortSources(std::shared_ptr<IPortLister> lister, std::string ttyFolder);

    virtual void OnOpenPort();
    void OnClosePort();
    void OnClear();
    // Capture log and interface language: wired by their own modules.
    void OnCapture();
    void OnStop();
    void OnLanguageChinese();
    void OnLanguageEnglish();
    void OnAbout();

    // The status line as start-up and the page switch write it.
    static QString BaudStatusText(int nLanguage, int nBaudRate);

    CLineSession& Line() { return m_line; }
    // The line's recorder (marvane --trace), set before OnInitDialog; it
    // outlives the window. The pages note their outcomes in it too.
    void SetRecorder(CTraceRecorder& recorder);
    CReceiveDispatcher& Dispatcher() { return m_line.Dispatcher(); }
    // What the pages and the capture buttons work on.
    SPageState PageState();
    bool IsGatheringText() const { return m_pacing.IsGathering(); }
    COutputView& OutputView() { return *m_view; }
    CCaptureControl& Capture() { return *m_capture; }

    // ISerialOwner
    void OnSerialBytes(const uint8_t* bytes, std::size_t count) override;
    void OnSerialError(const std::string& message) override;
    void OnPortLost() override;

    // Members the other modules reach.
    int m_nLanguage = 0;          // 0 Chinese, anything else English
    int m_nBaudRate = 115200;     // the only line speed
    char m_szPterInit[256] = {};  // text of PTERinit.text, zero-terminated
    // Loaded by the update page, sent by its transfer engine; replaced whole
    // by every successful load and never cleared.
    SFirmwareImage m_firmware;
    CUpdata* m_pUpdata = nullptr;
    CParset* m_pParset = nullptr;
    QComboBox* m_cbPort = nullptr;
    QPlainTextEdit* m_edOutput = nullptr;
    QWidget* m_tabArea = nullptr;  // holds the page selector and, below it, the pages
    CButtonTabBar* m_tabPages = nullptr;
    QLabel* m_stBaud = nullptr;
    QString m_strBaud;
    QPushButton* m_btOpen = nullptr;
    QPushButton* m_btClose = nullptr;
    QPushButton* m_btCapture = nullptr;
    QPushButton* m_btStop = nullptr;
    QPushButton* m_btClear = nullptr;

    // Enter's command: does nothing, so neither Enter nor Escape closes the window.
    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void CreateMenu();
    void FitToScreen();
    void ScrollToFocus(QWidget* focused);
    void CreateControls(QWidget* client);
    void AddAboutItem();
    void FillPortList();
    CPortListKeeper& PortListKeeper();
    bool LoadSettingsFiles();
    void CreatePages();
    void SetTabOrder();
    void OnPageSwitch(int index);
    void WriteBaudStatus();
    void RefreshStatusFromMembers();
    void SetPortButtons();
    void MarkPortClosed();
    void WakeForDelivery();
    void OnDeliveryPending();
    void ServeGatheredText();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void NoteDeliveryRate(std::size_t count);

    IBoxRunner& m_boxes;
    SStartOptions m_options;
    std::string m_strSettingsDir;  // where the settings files were read, trailing '/'

    QMenuBar* m_menuBar = nullptr;
    QScrollArea* m_scrollArea = nullptr;  // holds the client: the controls below the menu bar
    QMetaObject::Connection m_focusWatch;
    bool m_bScreenWatched = false;
    QAction* m_actChinese = nullptr;
    QAction* m_actEnglish = nullptr;
    std::unique_ptr<COutputView> m_view;
    std::unique_ptr<CCaptureControl> m_capture;
    CLineSession m_line;
    CDeliveryPacing m_pacing;
    QTimer m_gatherTimer;  // ends the gathering m_pacing started
    CPortListKeeper* m_portList = nullptr;  // a child of the window
    CTraceRecorder* m_pTrace = nullptr;
};
