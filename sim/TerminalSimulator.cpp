#include "sim/TerminalSimulator.h"

#include "sim/SimFirmwareReceiver.h"
#include "sim/SimOutput.h"
#include "sim/SimTexts.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string_view>
#include <system_error>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t WIRE_RATE = 11520;  // bytes per second at 115200 baud, 8N1
// One 132-byte block on the wire at WIRE_RATE: 11.458 ms.
constexpr Clock::duration WIRE_BLOCK_TIME = std::chrono::microseconds(132 * 1000000 / WIRE_RATE);
// A line this long without CR is no command; it is recorded and dropped.
constexpr std::size_t MAX_LINE = 1024;
// Unpaced spontaneous lines written per pass before the loop polls again.
constexpr int SPONTANEOUS_PER_PASS = 64;

std::vector<std::string*> ParamPointers(SSimTerminalValues& v)
{
    return {&v.strIP, &v.strPort, &v.strAPN, &v.strUser, &v.strPassword, &v.strRPM,
            &v.strTemperature, &v.strInterval, &v.strTurnAngle, &v.strOverSpeed, &v.strOverSpeedTime};
}

std::string_view TrimControls(std::string_view text)
{
    auto isControl = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && isControl(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isControl(text.back()))
        text.remove_suffix(1);
    return text;
}

[[noreturn]] void ThrowErrno(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

}  // namespace

std::vector<std::string> SSimTerminalValues::ParamFields() const
{
    return {strIP, strPort, strAPN, strUser, strPassword, strRPM,
            strTemperature, strInterval, strTurnAngle, strOverSpeed, strOverSpeedTime};
}

struct CTerminalSimulator::SImpl {
    mutable std::mutex mutex;
    mutable std::mutex seqMutex;
    mutable std::condition_variable seqChanged;
    std::uint64_t seq = 0;

    std::thread thread;
    int masterFd = -1;
    int slaveFd = -1;
    int wakeRead = -1;
    int wakeWrite = -1;
    std::string slavePath;
    bool stopRequested = false;
    bool hangUpRequested = false;

    SSimTerminalValues values;
    std::vector<std::string> received;
    std::size_t pterReplies = 0;
    std::size_t bytesReceived = 0;

    std::string line;
    bool lineEnded = false;
    Clock::time_point lastInput{};

    bool silent = false;
    bool echo = false;
    SimReplyFault fault = SimReplyFault::None;
    Clock::duration replyDelay{};
    Clock::duration settle = std::chrono::milliseconds(3);
    std::string versionText = "VER:MARVANE-SIM_V1.2.3\r\n";
    std::size_t loadLines = 20;
    Clock::duration loadDuration{};
    std::vector<std::string> loadText;
    bool neverRestart = false;
    bool neverReady = false;
    bool wireSpeed = false;
    Clock::duration blockTimeout = std::chrono::seconds(1);

    Clock::duration statusEvery{};
    Clock::time_point nextStatus{};
    std::size_t statusTick = 0;

    bool streaming = false;
    SSimStream stream;
    std::size_t streamIndex = 0;
    Clock::time_point streamEnd = Clock::time_point::max();

    CSimFirmwareReceiver fw;
    std::uint64_t updateGeneration = 0;
    CSimOutput out;
    bool wantPollOut = false;

    void Run();
    void Wake() const;
    void Changed();
    void CloseLine();
    void ReadInput();
    void OnInput(const uint8_t* bytes, std::size_t count, Clock::time_point now);
    void OnTextByte(uint8_t byte, Clock::time_point now);
    void DispatchLine(Clock::time_point now);
    void HandleLine(const std::string& record, Clock::time_point now);
    void HandleSentence(std::string_view sentence, Clock::time_point now);
    void Reboot(Clock::time_point now);
    void AnswerRestart(Clock::time_point now);
    void QueueLoad(Clock::time_point now);
    void QueueText(std::string bytes, Clock::time_point due);
    void QueueFwAnswer(const CSimFirmwareReceiver::SReaction& reaction, Clock::time_point now);
    void ServeTimers(Clock::time_point now);
    void Pump(Clock::time_point now);
    std::optional<CSimOutput::SItem> NextSpontaneous(Clock::time_point now);
    std::optional<Clock::time_point> NextWake(Clock::time_point now) const;
    std::optional<Clock::time_point> PausedUntil(Clock::time_point now) const;
    std::size_t Paced(std::size_t rate) const;
    // Setters take the lock and wake the thread, so a new delay or fault
    // applies from the next pass.
    template <class Member, class Value>
    void Set(Member SImpl::*member, const Value& value)
    {
        std::lock_guard lock(mutex);
        this->*member = value;
        Wake();
    }
    Clock::duration AnswerLatency() const { return replyDelay + (wireSpeed ? WIRE_BLOCK_TIME : Clock::duration{}); }
};

// ---- thread side (mutex held unless said otherwise) ----

void CTerminalSimulator::SImpl::Run()
{
    std::unique_lock lock(mutex);
    while (!stopRequested) {
        Clock::time_point now = Clock::now();
        if (hangUpRequested)
            CloseLine();
        ServeTimers(now);
        Pump(now);

        pollfd fds[2] = {{wakeRead, POLLIN, 0}, {masterFd, POLLIN, 0}};
        if (wantPollOut)
            fds[1].events |= POLLOUT;
        const nfds_t nfds = masterFd >= 0 ? 2 : 1;
        const std::optional<Clock::time_point> wake = NextWake(now);
        timespec timeout{};
        if (wake) {
            const auto wait = std::max(Clock::duration::zero(), *wake - now);
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
            timeout.tv_sec = static_cast<time_t>(ns / 1000000000);
            timeout.tv_nsec = static_cast<long>(ns % 1000000000);
        }
        lock.unlock();
        Changed();
        const int ready = ::ppoll(fds, nfds, wake ? &timeout : nullptr, nullptr);
        lock.lock();
        if (ready <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (::read(wakeRead, drain, sizeof drain) > 0) {
            }
        }
        if (nfds == 2 && masterFd >= 0) {
            if (fds[1].revents & POLLIN)
                ReadInput();
            else if (fds[1].revents & (POLLHUP | POLLERR))
                CloseLine();
        }
    }
}

void CTerminalSimulator::SImpl::Wake() const
{
    if (wakeWrite >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t ignored = ::write(wakeWrite, &byte, 1);  // a full pipe wakes as well
    }
}

void CTerminalSimulator::SImpl::Changed()
{
    {
        std::lock_guard seqLock(seqMutex);
        ++seq;
    }
    seqChanged.notify_all();
}

void CTerminalSimulator::SImpl::CloseLine()
{
    CloseFd(masterFd);
    CloseFd(slaveFd);
    out.Clear();
    streaming = false;
    wantPollOut = false;
}

void CTerminalSimulator::SImpl::ReadInput()
{
    uint8_t buffer[4096];
    for (;;) {
        const ssize_t n = ::read(masterFd, buffer, sizeof buffer);
        if (n > 0) {
            OnInput(buffer, static_cast<std::size_t>(n), Clock::now());
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        CloseLine();  // EIO: the line is gone
        return;
    }
}

void CTerminalSimulator::SImpl::OnInput(const uint8_t* bytes, std::size_t count, Clock::time_point now)
{
    lastInput = now;
    bytesReceived += count;
    for (std::size_t i = 0; i < count; ++i) {
        if (silent) {
            OnTextByte(bytes[i], now);
            continue;
        }
        const CSimFirmwareReceiver::SReaction reaction = fw.OnByte(bytes[i], now);
        if (!reaction.consumed) {
            OnTextByte(bytes[i], now);
            continue;
        }
        if (reaction.restartAnswered)
            AnswerRestart(now);
        QueueFwAnswer(reaction, now);
    }
}

void CTerminalSimulator::SImpl::OnTextByte(uint8_t byte, Clock::time_point now)
{
    if (lineEnded) {
        if (byte == '\n') {
            line += '\n';
            DispatchLine(now);
            return;
        }
        DispatchLine(now);
    }
    line += static_cast<char>(byte);
    if (byte == '\r') {
        lineEnded = true;
    } else if (line.size() >= MAX_LINE) {
        received.push_back(std::move(line));
        line.clear();
    }
}

void CTerminalSimulator::SImpl::DispatchLine(Clock::time_point now)
{
    std::string record = std::move(line);
    line.clear();
    lineEnded = false;
    HandleLine(record, now);
}

void CTerminalSimulator::SImpl::HandleLine(const std::string& record, Clock::time_point now)
{
    received.push_back(record);
    if (silent)
        return;
    if (echo)
        QueueText(record, now);
    const std::string_view text = TrimControls(record);
    const std::size_t dollar = text.find('$');
    if (dollar != std::string_view::npos)
        HandleSentence(text.substr(dollar), now);
    else if (text == "reboot")
        Reboot(now);
    else if (text == "ver")
        QueueText(versionText, now + AnswerLatency());
    else if (text == "load")
        QueueLoad(now);
}

void CTerminalSimulator::SImpl::HandleSentence(std::string_view sentence, Clock::time_point now)
{
    const std::string_view tag = sentence.substr(1, 7);
    std::optional<std::string> reply;
    if (tag == "PTER001") {
        reply = BuildSimReply("PTER002", values.ParamFields(), fault);
    } else if (tag == "PTER003") {
        StoreFields(SplitSetFields(sentence), ParamPointers(values));
        reply = BuildSimReply("PTER004", {}, fault);
    } else if (tag == "PTER005") {
        reply = BuildSimReply("PTER006", {values.strSSID, values.strWifiPassword}, fault);
    } else if (tag == "PTER007") {
        StoreFields(SplitSetFields(sentence), {&values.strSSID, &values.strWifiPassword});
        reply = BuildSimReply("PTER008", {}, fault);
    } else if (tag == "PECU005") {
        QueueText(SimProductionTestText(), now + AnswerLatency());
    }
    if (reply) {
        ++pterReplies;
        QueueText(std::move(*reply), now + AnswerLatency());
    }
}

void CTerminalSimulator::SImpl::Reboot(Clock::time_point now)
{
    ++updateGeneration;
    fw.Reboot();
    QueueText(SimBootText(!neverRestart), now + AnswerLatency());
}

void CTerminalSimulator::SImpl::AnswerRestart(Clock::time_point now)
{
    std::string text = SimReadyText(!neverReady);
    if (!neverReady) {
        text += static_cast<char>(0x15);  // NAK: send block 1
        fw.BeginReceiving();
    }
    CSimOutput::SItem item;
    item.bytes = std::move(text);
    item.due = now + (wireSpeed ? WIRE_BLOCK_TIME : Clock::duration{});
    item.rate = Paced(0);
    out.Queue(std::move(item));
}

void CTerminalSimulator::SImpl::QueueLoad(Clock::time_point now)
{
    const std::vector<std::string> lines = loadText.empty() ? SimLoadLines(std::max<std::size_t>(1, loadLines))
                                                            : loadText;
    const Clock::time_point start = now + AnswerLatency();
    for (std::size_t i = 0; i < lines.size(); ++i)
        QueueText(lines[i], start + loadDuration * static_cast<long>(i) / static_cast<long>(lines.size()));
}

void CTerminalSimulator::SImpl::QueueText(std::string bytes, Clock::time_point due)
{
    CSimOutput::SItem item;
    item.bytes = std::move(bytes);
    item.due = due;
    item.rate = Paced(0);
    item.waitQuiet = true;
    out.Queue(std::move(item));
}

void CTerminalSimulator::SImpl::QueueFwAnswer(const CSimFirmwareReceiver::SReaction& reaction,
                                               Clock::time_point now)
{
    if (reaction.answer.empty())
        return;
    CSimOutput::SItem item;
    item.bytes = reaction.answer;
    item.due = now + (wireSpeed ? WIRE_BLOCK_TIME : Clock::duration{});
    item.rate = Paced(0);
    if (reaction.timing) {
        item.onWritten = [this, generation = updateGeneration, index = *reaction.timing](Clock::time_point when) {
            if (generation == updateGeneration)
                fw.SetAnswerWritten(index, when);
        };
    }
    out.Queue(std::move(item));
}

void CTerminalSimulator::SImpl::ServeTimers(Clock::time_point now)
{
    if (lineEnded && now - lastInput >= settle)
        DispatchLine(now);
    const std::optional<Clock::time_point> blockDeadline = fw.BlockDeadline(blockTimeout);
    if (blockDeadline && *blockDeadline <= now)
        QueueFwAnswer(fw.OnBlockTimeout(), now);
}

void CTerminalSimulator::SImpl::Pump(Clock::time_point now)
{
    wantPollOut = false;
    if (masterFd < 0)
        return;
    for (int pass = 0; pass < SPONTANEOUS_PER_PASS; ++pass) {
        bool nothingToStart = false;
        if (out.ReadyForSpontaneous(now)) {
            std::optional<CSimOutput::SItem> item = NextSpontaneous(now);
            if (item)
                out.StartSpontaneous(std::move(*item));
            else
                nothingToStart = true;
        }
        switch (out.Pump(masterFd, now, lastInput, settle)) {
        case CSimOutput::EWrite::Idle:
            if (nothingToStart)
                return;
            break;
        case CSimOutput::EWrite::Waiting:
            return;
        case CSimOutput::EWrite::Blocked:
            wantPollOut = true;
            return;
        case CSimOutput::EWrite::Failed:
            CloseLine();
            return;
        }
    }
    wantPollOut = true;  // more to write; come back as soon as the master takes it
}

std::optional<CSimOutput::SItem> CTerminalSimulator::SImpl::NextSpontaneous(Clock::time_point now)
{
    if (PausedUntil(now))
        return std::nullopt;
    CSimOutput::SItem item;
    item.due = now;
    if (statusEvery > Clock::duration::zero() && now >= nextStatus) {
        nextStatus = std::max(nextStatus + statusEvery, now);
        item.bytes = SimStatusLine(statusTick++);
        item.rate = Paced(0);
        return item;
    }
    if (streaming && (now >= streamEnd || (stream.count != 0 && streamIndex >= stream.count)))
        streaming = false;
    if (!streaming)
        return std::nullopt;
    item.bytes = stream.text.empty() ? SimStreamLine(streamIndex, stream.lineLength) : stream.text;
    item.rate = Paced(stream.bytesPerSecond);
    ++streamIndex;
    return item;
}

std::optional<Clock::time_point> CTerminalSimulator::SImpl::NextWake(Clock::time_point now) const
{
    std::optional<Clock::time_point> wake;
    auto consider = [&wake](std::optional<Clock::time_point> t) {
        if (t && (!wake || *t < *wake))
            wake = t;
    };
    if (!wantPollOut)
        consider(out.NextWake(lastInput, settle));
    if (lineEnded)
        consider(lastInput + settle);
    consider(fw.BlockDeadline(blockTimeout));
    if (masterFd >= 0 && out.ReadyForSpontaneous(now) && statusEvery > Clock::duration::zero()) {
        const std::optional<Clock::time_point> paused = PausedUntil(now);
        if (!paused)
            consider(nextStatus);
        else if (*paused != Clock::time_point::max())
            consider(std::max(*paused, nextStatus));
    }
    return wake;
}

// Spontaneous text waits while an update runs, and after the EOT's ACK until
// the PC's second EOT (or a block timeout): the PC purges its input before
// that EOT and would show the torn rest of a line.
std::optional<Clock::time_point> CTerminalSimulator::SImpl::PausedUntil(Clock::time_point now) const
{
    switch (fw.State()) {
    case ESimUpdate::Restarting:
    case ESimUpdate::WaitingReady:
    case ESimUpdate::Receiving:
        return Clock::time_point::max();
    case ESimUpdate::Done:
        if (fw.EotsReceived() < 2 && now < fw.DoneAt() + blockTimeout)
            return fw.DoneAt() + blockTimeout;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::size_t CTerminalSimulator::SImpl::Paced(std::size_t rate) const
{
    if (!wireSpeed)
        return rate;
    return rate == 0 ? WIRE_RATE : std::min(rate, WIRE_RATE);
}

// ---- public side ----

CTerminalSimulator::CTerminalSimulator() : m_impl(std::make_unique<SImpl>()) {}

CTerminalSimulator::~CTerminalSimulator()
{
    Stop();
}

std::string CTerminalSimulator::Start()
{
    std::lock_guard lock(m_impl->mutex);
    SImpl& s = *m_impl;
    if (s.thread.joinable())
        return s.slavePath;
    s.masterFd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (s.masterFd < 0)
        ThrowErrno("posix_openpt");
    char name[128];
    if (::grantpt(s.masterFd) != 0 || ::unlockpt(s.masterFd) != 0 || ::ptsname_r(s.masterFd, name, sizeof name) != 0) {
        const int error = errno;
        CloseFd(s.masterFd);
        throw std::system_error(error, std::generic_category(), "pty slave");
    }
    s.slavePath = name;
    s.slaveFd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    int pipeFds[2];
    if (s.slaveFd < 0 || ::tcgetattr(s.slaveFd, &raw) != 0 || (::cfmakeraw(&raw), ::tcsetattr(s.slaveFd, TCSANOW, &raw)) != 0 ||
        ::fcntl(s.masterFd, F_SETFL, ::fcntl(s.masterFd, F_GETFL) | O_NONBLOCK) != 0 ||
        ::pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) {
        const int error = errno;
        CloseFd(s.slaveFd);
        CloseFd(s.masterFd);
        throw std::system_error(error, std::generic_category(), "pty setup");
    }
    s.wakeRead = pipeFds[0];
    s.wakeWrite = pipeFds[1];
    s.stopRequested = false;
    s.hangUpRequested = false;
    s.thread = std::thread([&s] { s.Run(); });
    return s.slavePath;
}

void CTerminalSimulator::Stop()
{
    SImpl& s = *m_impl;
    {
        std::lock_guard lock(s.mutex);
        if (!s.thread.joinable())
            return;
        s.stopRequested = true;
        s.Wake();
    }
    s.thread.join();
    std::lock_guard lock(s.mutex);
    s.CloseLine();
    CloseFd(s.wakeRead);
    CloseFd(s.wakeWrite);
}

void CTerminalSimulator::HangUp()
{
    {
        std::lock_guard lock(m_impl->mutex);
        if (m_impl->masterFd < 0)
            return;
        m_impl->hangUpRequested = true;
        m_impl->Wake();
    }
    WaitUntil(
        [this] {
            std::lock_guard lock(m_impl->mutex);
            return m_impl->masterFd < 0;
        },
        std::chrono::seconds(5));
}

std::string CTerminalSimulator::SlavePath() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->slavePath;
}

SSimTerminalValues CTerminalSimulator::Values() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->values;
}

void CTerminalSimulator::SetValues(const SSimTerminalValues& values)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->values = values;
}

void CTerminalSimulator::StreamLines(const SSimStream& stream)
{
    std::lock_guard lock(m_impl->mutex);
    SImpl& s = *m_impl;
    s.stream = stream;
    s.streamIndex = 0;
    s.streaming = true;
    s.streamEnd = stream.duration > std::chrono::milliseconds::zero() ? Clock::now() + stream.duration
                                                                       : Clock::time_point::max();
    s.Wake();
}

void CTerminalSimulator::StopStreaming()
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->streaming = false;
    m_impl->Wake();
}

bool CTerminalSimulator::IsStreaming() const
{
    std::lock_guard lock(m_impl->mutex);
    const SImpl& s = *m_impl;
    return s.streaming && Clock::now() < s.streamEnd && (s.stream.count == 0 || s.streamIndex < s.stream.count);
}

void CTerminalSimulator::SetStatusEvery(std::chrono::milliseconds interval)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->statusEvery = interval;
    m_impl->nextStatus = Clock::now() + interval;
    m_impl->Wake();
}

void CTerminalSimulator::InjectGarbage(const std::string& bytes)
{
    std::lock_guard lock(m_impl->mutex);
    CSimOutput::SItem item;
    item.bytes = bytes;
    item.due = Clock::now();
    item.rate = m_impl->Paced(0);
    m_impl->out.Queue(std::move(item));
    m_impl->Wake();
}

std::vector<std::string> CTerminalSimulator::Received() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->received;
}

void CTerminalSimulator::ClearReceived()
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->received.clear();
}

SSimCounts CTerminalSimulator::Counts() const
{
    std::lock_guard lock(m_impl->mutex);
    const SImpl& s = *m_impl;
    SSimCounts counts;
    counts.linesReceived = s.received.size();
    counts.pterReplies = s.pterReplies;
    counts.blocksAccepted = s.fw.BlocksAccepted();
    counts.blocksRejected = s.fw.BlocksRejected();
    counts.eotsReceived = s.fw.EotsReceived();
    counts.bytesSent = s.out.BytesWritten();
    counts.bytesReceived = s.bytesReceived;
    return counts;
}

void CTerminalSimulator::SetSilent(bool value)
{
    m_impl->Set(&SImpl::silent, value);
}

void CTerminalSimulator::SetEchoRequests(bool value)
{
    m_impl->Set(&SImpl::echo, value);
}

void CTerminalSimulator::SetReplyFault(SimReplyFault value)
{
    m_impl->Set(&SImpl::fault, value);
}

void CTerminalSimulator::SetReplyDelay(std::chrono::milliseconds value)
{
    m_impl->Set(&SImpl::replyDelay, value);
}

void CTerminalSimulator::SetSettleDelay(std::chrono::milliseconds value)
{
    m_impl->Set(&SImpl::settle, value);
}

void CTerminalSimulator::SetVersionText(const std::string& value)
{
    m_impl->Set(&SImpl::versionText, value);
}

void CTerminalSimulator::SetLoadLines(std::size_t value)
{
    m_impl->Set(&SImpl::loadLines, value);
}

void CTerminalSimulator::SetLoadDuration(std::chrono::milliseconds value)
{
    m_impl->Set(&SImpl::loadDuration, value);
}

void CTerminalSimulator::SetLoadText(const std::vector<std::string>& value)
{
    m_impl->Set(&SImpl::loadText, value);
}

void CTerminalSimulator::SetNeverRestart(bool value)
{
    m_impl->Set(&SImpl::neverRestart, value);
}

void CTerminalSimulator::SetNeverReady(bool value)
{
    m_impl->Set(&SImpl::neverReady, value);
}

void CTerminalSimulator::SetWireSpeed(bool value)
{
    m_impl->Set(&SImpl::wireSpeed, value);
}

void CTerminalSimulator::SetBlockTimeout(std::chrono::milliseconds value)
{
    m_impl->Set(&SImpl::blockTimeout, value);
}

void CTerminalSimulator::SetNakEvery(std::size_t k)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->fw.SetNakEvery(k);
}

void CTerminalSimulator::SetSilentAfterBlocks(std::size_t n)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->fw.SetSilentAfterBlocks(n);
}

ESimUpdate CTerminalSimulator::SimUpdateState() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->fw.State();
}

std::vector<uint8_t> CTerminalSimulator::ReceivedImage() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->fw.Image();
}

std::vector<SSimBlockTiming> CTerminalSimulator::BlockTimings() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->fw.Timings();
}

bool CTerminalSimulator::WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) const
{
    // Conditions may also watch things outside the simulator, so the wait
    // wakes on every pass of the thread and at least every 20 ms.
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        std::uint64_t seen;
        {
            std::lock_guard seqLock(m_impl->seqMutex);
            seen = m_impl->seq;
        }
        if (condition())
            return true;
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return false;
        std::unique_lock seqLock(m_impl->seqMutex);
        m_impl->seqChanged.wait_until(seqLock, std::min(deadline, now + std::chrono::milliseconds(20)),
                                      [&] { return m_impl->seq != seen; });
    }
}

bool CTerminalSimulator::WaitForReceivedCount(std::size_t count, std::chrono::milliseconds timeout) const
{
    return WaitUntil([&] { return Counts().linesReceived >= count; }, timeout);
}

bool CTerminalSimulator::WaitForUpdateState(ESimUpdate state, std::chrono::milliseconds timeout) const
{
    return WaitUntil([&] { return SimUpdateState() == state; }, timeout);
}

bool CTerminalSimulator::WaitForOutputDrained(std::chrono::milliseconds timeout) const
{
    return WaitUntil(
        [&] {
            std::lock_guard lock(m_impl->mutex);
            return !m_impl->out.HasQueued() && !m_impl->lineEnded && !m_impl->streaming;
        },
        timeout);
}
