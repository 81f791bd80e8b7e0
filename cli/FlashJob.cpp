#include "cli/FlashJob.h"

#include "cli/AnswerLines.h"
#include "cli/CliError.h"
#include "cli/LineText.h"
#include "cli/Notice.h"
#include "core/protocol/RxState.h"
#include "firmware/protocol/TransferTexts.h"
#include "firmware/protocol/UpdateCommands.h"

#include <cstdio>

namespace {
using Clock = std::chrono::steady_clock;
// How long the second EOT is given to reach the terminal before the version
// query's purge; the terminal restarts meanwhile and answers later anyway.
constexpr std::chrono::milliseconds EOT_SETTLE{100};
}  // namespace

CFlashJob::CFlashJob(const std::string& devicePath, const SFirmwareImage& image,
                     const SFlashOptions& options, CProgressBoard& board, std::size_t row)
    : m_options(options),
      m_board(board),
      m_nRow(row),
      m_session(devicePath, OpenTrace(options.trace, devicePath)),
      m_engine(m_session.RxState(), image, m_session.Port(), *this),
      m_stall(options.silenceTimeout, Clock::time_point{})
{
}

SFlashOutcome CFlashJob::Run()
{
    const Clock::time_point start = Clock::now();
    SFlashOutcome outcome;
    try {
        Update();
        if (m_ended == ECliExit::Ok && m_options.expectVersion)
            CheckVersion();
        // The second EOT (or the version query) is on its way out.
        m_session.Close();
        outcome.code = *m_ended;
        outcome.text = SafeText(m_strStatus);
    } catch (const CCliError& error) {
        outcome.code = error.Code();
        outcome.text = ShownMessage(error);
    }
    m_session.Note("outcome " + outcome.text);
    m_session.Dispatcher().SetFirmwareHandler(nullptr);
    m_session.Dispatcher().SetOutputView(nullptr);
    outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    outcome.blocks = m_nBlocks;
    outcome.resends = m_nResends;
    outcome.version = m_version;
    return outcome;
}

void CFlashJob::Update()
{
    m_session.Open();
    m_session.Dispatcher().SetFirmwareHandler(&m_engine);
    BeginUpgrade(m_session.RxState(), m_session.Port());
    SetStatus("restart requested");

    m_stall.NoteStep(Clock::now());
    EFlashStall stall = EFlashStall::None;
    const auto endedOrStuck = [this, &stall] {
        stall = m_stall.Check(Clock::now(), m_session.LastReceived());
        return m_ended || stall != EFlashStall::None;
    };
    m_session.RunOrThrow(endedOrStuck, Clock::time_point::max(), "update stalled");
    if (m_ended)
        return;
    const bool bSilent = stall == EFlashStall::Silent;
    const std::string text = bSilent ? SilenceText(m_session.RxState().Value()) : NoProgressText();
    m_session.RxState().UpdateAbandoned();
    throw CCliError(bSilent ? ECliExit::Silent : ECliExit::NoProgress, text);
}

std::string CFlashJob::NoProgressText() const
{
    char text[160];
    std::snprintf(text, sizeof text,
                  "no progress for %g s at block %d: the terminal keeps answering but takes no block",
                  std::chrono::duration<double>(m_options.silenceTimeout).count(),
                  m_engine.BlockCounter());
    return text;
}

std::string CFlashJob::SilenceText(int nRxState) const
{
    const auto seconds = std::chrono::duration<double>(m_options.silenceTimeout).count();
    std::string stage;
    if (nRxState == RX_FW_WAIT_RESTART)
        stage = "waiting for its restart";
    else if (nRxState == RX_FW_WAIT_READY)
        stage = "waiting for it to be ready";
    else
        stage = "at block " + std::to_string(m_engine.BlockCounter());
    char text[160];
    std::snprintf(text, sizeof text, "terminal silent for %g s %s", seconds, stage.c_str());
    return text;
}

void CFlashJob::CheckVersion()
{
    const std::string& expected = *m_options.expectVersion;
    CSerialPort& port = m_session.Port();
    // The query's purge would discard an EOT still in the driver, and also
    // one that has left it but still waits in a buffer beyond it that a purge
    // reaches (a USB adapter's, a pseudo-terminal's far side).
    m_session.FinishWrites();
    const auto settled = m_session.RunUntil([] { return false; }, Clock::now() + EOT_SETTLE);
    if (settled != CPortSession::EStop::Deadline)
        m_session.ThrowForStop(settled, "");
    m_session.Dispatcher().SetOutputView(this);
    MostComman::Send(port, FW_CMD_VERSION);
    const auto seen = [&] { return LineHolding(m_versionLines, expected) != nullptr; };
    const auto stop = m_session.RunUntil(seen, Clock::now() + m_options.listen);
    if (stop == CPortSession::EStop::Done) {
        m_version = DecodedLine(*LineHolding(m_versionLines, expected));
        m_strStatus += " Version: " + *m_version;
        return;
    }
    if (stop != CPortSession::EStop::Deadline)
        m_session.ThrowForStop(stop, "");
    throw CCliError(ECliExit::VersionMismatch, "updated, but no version answer line contains \"" +
                                                   DecodedLine(expected) + "\" (" +
                                                   AnswerSummary(m_versionLines) + ")");
}

void CFlashJob::SetStatus(const std::string& utf8)
{
    m_strStatus = utf8;
    m_board.SetStatus(m_nRow, utf8);
}

void CFlashJob::SetProgress(int percent)
{
    m_board.SetProgress(m_nRow, percent);
}

void CFlashJob::SetPercentText(const std::string& utf8)
{
    m_board.SetPercentText(m_nRow, utf8);
}

// The waits for the restart and the ready mark end by themselves after so
// many bytes; only the blocks can go on without end, a NAK answered by the
// same block again and again. A step is reaching the blocks and every move
// of the block counter after that.
void CFlashJob::OnTransferEvent(const STransferEvent& event)
{
    ShowTransferEvent(*this, event, m_nLanguage);
    switch (event.kind) {
    case ETransferEvent::RestartSeen:
        break;
    case ETransferEvent::RestartWaitExhausted:
        m_ended = ECliExit::NoRestart;
        break;
    case ETransferEvent::ReadyWaitExhausted:
        m_ended = ECliExit::NotReady;
        break;
    case ETransferEvent::Done:
        m_ended = ECliExit::Ok;
        break;
    case ETransferEvent::ReadySeen:
        NoteStep(1);
        break;
    case ETransferEvent::BlockSent:
    case ETransferEvent::EotSent:
        m_nResends += event.resend;
        m_nBlocks += event.kind == ETransferEvent::BlockSent && !event.resend;
        NoteStep(event.block);
        break;
    }
}

void CFlashJob::NoteStep(int block)
{
    if (block == m_nStepBlock)
        return;
    m_nStepBlock = block;
    m_stall.NoteStep(Clock::now());
}

void CFlashJob::OnLineShown(std::string_view line)
{
    m_versionLines.emplace_back(line);
}
