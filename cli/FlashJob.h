#pragma once

// The complete update of one terminal, as the update page runs it: "reboot\r"
// with the receive state at RX_FW_WAIT_RESTART, then the window's transfer
// engine answers the restart mark, the ready mark and every ACK/NAK. The job
// listens to the engine's events: they show on its board row as on the
// page, they tell how the update ended (the restart wait or the ready wait
// exhausted, or done) and they count the blocks sent and the NAKs answered
// with a repeat.
//
// With no operator to step in, a terminal that sends nothing for the silence
// time ends the job, and so does one that keeps talking while the block
// counter stands still for as long (only repeats go out). Whatever the
// outcome, the job lets go of the port only once its last write has left the
// driver: the second EOT always reaches the terminal. After a success the job
// can ask for the version and check that the answer carries the expected
// text.

#include "cli/CliExit.h"
#include "cli/FlashStall.h"
#include "cli/PortSession.h"
#include "cli/ProgressBoard.h"
#include "core/protocol/ReceiveDispatcher.h"
#include "firmware/protocol/FirmwareImage.h"
#include "firmware/protocol/TransferEngine.h"
#include "firmware/protocol/TransferEvent.h"
#include "firmware/protocol/UpdateView.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

struct SFlashOptions {
    std::chrono::milliseconds silenceTimeout{10000};
    std::optional<std::string> expectVersion;  // line bytes
    std::chrono::milliseconds listen{2000};    // for the version answer
    STraceRequest trace;                       // one file per port in a folder for several
};

struct SFlashOutcome {
    ECliExit code = ECliExit::Ok;
    std::string text;  // one line, in its shown form (SafeText)
    double seconds = 0;
    int blocks = 0;   // data blocks sent, the padded last one included, repeats not
    int resends = 0;  // NAKs answered with a repeat (of a block or of the EOT)
    std::optional<std::string> version = std::nullopt;  // the answer line that matched, exact UTF-8
};

class CFlashJob final : public IUpdateView, public ITransferListener, public IOutputView {
public:
    static constexpr int LANGUAGE = 1;  // the engine's English texts

    CFlashJob(const std::string& devicePath, const SFirmwareImage& image,
              const SFlashOptions& options, CProgressBoard& board, std::size_t row);

    // Runs on the calling thread, which becomes the session's owner.
    SFlashOutcome Run();

    void SetStatus(const std::string& utf8) override;
    void SetProgress(int percent) override;
    void SetPercentText(const std::string& utf8) override;

    void OnTransferEvent(const STransferEvent& event) override;

    void OnLineShown(std::string_view line) override;
    void OnOutputCleared() override {}

private:
    void Update();
    void NoteStep(int block);
    // `nRxState`: where the engine stood when the terminal fell silent.
    std::string SilenceText(int nRxState) const;
    std::string NoProgressText() const;
    void CheckVersion();

    SFlashOptions m_options;
    CProgressBoard& m_board;
    std::size_t m_nRow;
    const int m_nLanguage = LANGUAGE;
    CPortSession m_session;
    CTransferEngine m_engine;
    std::string m_strStatus;
    std::optional<ECliExit> m_ended;
    int m_nStepBlock = 0;  // the block counter of the last step
    int m_nBlocks = 0;
    int m_nResends = 0;
    CFlashStallWatch m_stall;
    std::vector<std::string> m_versionLines;
    std::optional<std::string> m_version;
};
