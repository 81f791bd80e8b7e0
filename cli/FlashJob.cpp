#include "cli/FlashJob.h"

#include "app/RxState.h"
#include "cli/CliError.h"
#include "cli/LineText.h"
#include "firmware/UpdateCommands.h"

#include <cstdio>

namespace {
using Clock = std::chrono::steady_clock;
// The engine's last EOT leaves the write slot at once; this only bounds a stuck line.
constexpr std::chrono::seconds WRITE_DRAIN_GUARD{2};
}  // namespace

CFlashJob::CFlashJob(const std::string& devicePath, const SFirmwareImage& image,
                     const SFlashOptions& options, CProgressBoard& board, std::size_t row)
    : m_image(image),
      m_options(options),
      m_board(board),
      m_row(row),
      m_session(devicePath),
      m_engine(m_session.RxState(), m_nLanguage, image, m_session.Port(), *this)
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
        outcome.code = *m_ended;
        outcome.text = m_status;
    } catch (const CCliError& error) {
        outcome.code = error.Code();
        outcome.text = error.what();
    }
    m_session.Dispatcher().SetFirmwareHandler(nullptr);
    m_session.Dispatcher().SetOutputView(nullptr);
    outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return outcome;
}

void CFlashJob::Update()
{
    m_session.Open();
    m_session.Dispatcher().SetFirmwareHandler(this);
    BeginUpgrade(m_session.RxState(), m_session.Port());
    SetStatus("restart requested");

    const auto endedOrSilent = [this] {
        return m_ended || Clock::now() - m_session.LastReceived() >= m_options.silenceTimeout;
    };
    m_session.RunOrThrow(endedOrSilent, Clock::time_point::max(), "update stalled");
    if (!m_ended) {
        const std::string text = SilenceText();
        m_session.RxState() = RX_MONITOR;
        throw CCliError(ECliExit::Silent, text);
    }
}

std::string CFlashJob::SilenceText()
{
    const auto seconds = std::chrono::duration<double>(m_options.silenceTimeout).count();
    std::string stage;
    switch (m_session.RxState()) {
    case RX_FW_WAIT_RESTART:
        stage = "waiting for its restart";
        break;
    case RX_FW_WAIT_READY:
        stage = "waiting for it to be ready";
        break;
    default:
        stage = "at block " + std::to_string(m_engine.BlockCounter());
        break;
    }
    char text[160];
    std::snprintf(text, sizeof text, "terminal silent for %g s %s", seconds, stage.c_str());
    return text;
}

void CFlashJob::CheckVersion()
{
    const std::string& expected = *m_options.expectVersion;
    CSerialPort& port = m_session.Port();
    m_session.RunOrThrow([&] { return !port.IsWritePending(); }, Clock::now() + WRITE_DRAIN_GUARD,
                         "the last end-of-transmission byte was never written");
    m_session.Dispatcher().SetOutputView(this);
    MostComman::Send(port, FW_CMD_VERSION);
    const std::string* matched = nullptr;
    const auto seen = [&] {
        for (const std::string& line : m_versionLines)
            if (line.find(expected) != std::string::npos)
                matched = &line;
        return matched != nullptr;
    };
    const auto stop = m_session.RunUntil(seen, Clock::now() + m_options.listen);
    if (stop == CPortSession::EStop::Done) {
        m_status += " Version: " + PrintableLine(*matched);
        return;
    }
    if (stop != CPortSession::EStop::Deadline)
        m_session.ThrowForStop(stop, "");
    std::string answer;
    for (const std::string& line : m_versionLines)
        answer += (answer.empty() ? "" : " | ") + PrintableLine(line);
    throw CCliError(ECliExit::VersionMismatch,
                    "updated, but no version answer line contains \"" + PrintableLine(expected) +
                        "\" (" + (answer.empty() ? "no answer" : "answer: " + answer) + ")");
}

void CFlashJob::SetStatus(const std::string& utf8)
{
    m_status = utf8;
    m_board.SetStatus(m_row, utf8);
}

void CFlashJob::SetProgress(int percent)
{
    m_board.SetProgress(m_row, percent);
}

void CFlashJob::SetPercentText(const std::string& utf8)
{
    m_board.SetPercentText(m_row, utf8);
}

void CFlashJob::OnRestartWaitByte(uint8_t byte)
{
    m_engine.OnRestartWaitByte(byte);
    EndIfBackToMonitor(ECliExit::NoRestart);
}

void CFlashJob::OnReadyWaitByte(uint8_t byte)
{
    m_engine.OnReadyWaitByte(byte);
    EndIfBackToMonitor(ECliExit::NotReady);
}

void CFlashJob::OnBlockByte(uint8_t byte)
{
    m_engine.OnBlockByte(byte);
    EndIfBackToMonitor(ECliExit::Ok);
}

void CFlashJob::EndIfBackToMonitor(ECliExit code)
{
    if (m_session.RxState() == RX_MONITOR && !m_ended)
        m_ended = code;
}

void CFlashJob::OnLineShown(std::string_view line)
{
    m_versionLines.emplace_back(line);
}
