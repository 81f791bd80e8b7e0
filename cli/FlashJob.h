#pragma once

// The complete update of one terminal, as the update page runs it: "reboot\r"
// with the receive state at RX_FW_WAIT_RESTART, then the window's transfer
// engine answers the restart mark, the ready mark and every ACK/NAK. The job
// stands between the dispatcher and the engine to learn how the update ended:
// the engine returns the state to RX_MONITOR from the restart wait (never
// restarted), the ready wait (never ready) or the block transfer (success).
//
// With no operator to step in, a terminal that sends nothing for the silence
// time ends the job, and so does one that keeps talking while the block
// counter stands still for as long. Whatever the outcome, the job lets go of
// the port only once its last write has left the driver: the second EOT
// always reaches the terminal. After a success the job can ask for the version and
// check that the answer carries the expected text.

#include "app/ReceiveDispatcher.h"
#include "cli/CliExit.h"
#include "cli/PortSession.h"
#include "cli/ProgressBoard.h"
#include "firmware/FirmwareImage.h"
#include "firmware/TransferEngine.h"
#include "firmware/UpdateView.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

struct SFlashOptions {
    std::chrono::milliseconds silenceTimeout{10000};
    std::optional<std::string> expectVersion;  // line bytes
    std::chrono::milliseconds listen{2000};    // for the version answer
};

struct SFlashOutcome {
    ECliExit code = ECliExit::Ok;
    std::string text;  // UTF-8, one line
    double seconds = 0;
    int blocks = 0;   // blocks the terminal acknowledged
    int resends = 0;  // NAKs answered after the first block went out
    std::optional<std::string> version = std::nullopt;  // the answer line that matched, exact UTF-8
};

class CFlashJob final : public IUpdateView, public IFirmwareByteHandler, public IOutputView {
public:
    static constexpr int LANGUAGE = 1;  // the engine's English texts

    CFlashJob(const std::string& devicePath, const SFirmwareImage& image,
              const SFlashOptions& options, CProgressBoard& board, std::size_t row);

    // Runs on the calling thread, which becomes the session's owner.
    SFlashOutcome Run();

    void SetStatus(const std::string& utf8) override;
    void SetProgress(int percent) override;
    void SetPercentText(const std::string& utf8) override;

    void OnRestartWaitByte(uint8_t byte) override;
    void OnReadyWaitByte(uint8_t byte) override;
    void OnBlockByte(uint8_t byte) override;

    void OnLineShown(std::string_view line) override;
    void OnOutputCleared() override {}

private:
    void Update();
    void EndIfBackToMonitor(ECliExit code);
    std::string SilenceText();
    void NoteProgress();
    std::string NoProgressText() const;
    void CheckVersion();
    void CountBlockAnswer(uint8_t byte);

    const SFirmwareImage& m_image;
    SFlashOptions m_options;
    CProgressBoard& m_board;
    std::size_t m_row;
    const int m_nLanguage = LANGUAGE;
    CPortSession m_session;
    CTransferEngine m_engine;
    std::string m_status;
    std::optional<ECliExit> m_ended;
    int m_progressBlock = -1;  // the block counter in RX_FW_BLOCKS, -1 before
    std::chrono::steady_clock::time_point m_lastProgress;
    std::vector<std::string> m_versionLines;
    std::optional<std::string> m_version;
    // Counted from the bytes passed to the engine in RX_FW_BLOCKS.
    int m_nBlockAnswers = 0;
    int m_nBlocksTaken = 0;
    int m_nResends = 0;
};
