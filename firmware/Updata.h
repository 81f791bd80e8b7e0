#pragma once

// The update page (second tab of the main window): loads a firmware file into
// the window's image, starts an update with the restart request, sends the
// version query and the production test, and shows how an update goes on its
// status line, progress bar and percentage text. Everything after the restart
// request is the transfer engine's, which the main window's dispatcher feeds
// with the received bytes (TransferEngine()).
//
// The page writes its commands to the byte writer it is handed, reads and
// moves the state handed with it (SPageState) and loads into the image it is
// handed, which its transfer engine sends.
//
// In the window the tab area gives the page its size; layouts fit the
// controls into whatever size that is.
//
// None of the buttons is disabled during an update: loading a file replaces
// the image under a running transfer, Start upgrade begins again from the
// restart request and Transfer file sends the terminal back to block 1.

#include "firmware/protocol/ProgressPacing.h"
#include "firmware/protocol/TransferEngine.h"
#include "firmware/protocol/TransferEvent.h"
#include "firmware/protocol/UpdateView.h"
#include "ui/PageState.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class CDialogUnits;
class CProgressBar;
class QBoxLayout;
class QLabel;

class CUpdata : public QWidget, private IUpdateView, private ITransferListener {
    Q_OBJECT
public:
    // Returns the chosen file's full path, or an empty string on cancel.
    using FileChooser = std::function<QString(QWidget* parent)>;

    CUpdata(const SPageState& state, SFirmwareImage& image, QWidget* parent = nullptr);

    IFirmwareByteHandler& TransferEngine() { return m_engine; }
    // The open-file dialog is modal; tests put a chooser in its place.
    void SetFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

    void OnReadFirmware();
    void OnStartUpgrade();
    void OnReadVersion();
    void OnProductionTest();
    void OnTransferFile();

private:
    void BuildControls();
    void AddCommandButtons(QBoxLayout* page, const CDialogUnits& du);
    void AddProgressRow(QBoxLayout* page, const CDialogUnits& du);
    bool CheckPortOpen();
    void ShowProgressNow(int percent, const QString& text);
    void PlanProgressRefresh();
    void RefreshProgress();

    // The engine's events, shown on this page's own controls.
    void OnTransferEvent(const STransferEvent& event) override;
    void SetStatus(const std::string& utf8) override;
    void SetProgress(int percent) override;
    void SetPercentText(const std::string& utf8) override;

    SPageState m_state;
    SFirmwareImage& m_image;
    QString m_strFilePath;
    QLabel* m_stStatus = nullptr;
    CProgressBar* m_ctlProgress = nullptr;
    QLabel* m_stPercent = nullptr;
    // The bar and the percentage change with nearly every block; the engine's
    // values wait here and are shown when m_pacing says so. A due refresh is
    // posted (m_bRefreshPosted) and runs after the byte handler, so the block
    // the handler writes leaves before the controls are touched; the bar then
    // repaints only the band its chunk grew by (CProgressBar).
    // m_progressFallback shows what the last blocks left.
    CProgressPacing m_pacing;
    bool m_bRefreshPosted = false;
    QTimer m_progressFallback;
    std::optional<int> m_nPendingProgress;
    std::optional<QString> m_strPendingPercent;
    FileChooser m_chooseFile;
    CTransferEngine m_engine;
};
