#pragma once

// Records one line to its trace file (trace/protocol/TraceRecord.h for the
// records). It is the line's tap (serial/protocol/LineTap.h): the engine's
// calls, and the notes the owner adds (its receive-state changes, its
// outcomes), only copy into a queue under a short lock. A thread of the
// recorder's own takes the queue at least every FLUSH_PERIOD, masks and
// formats it and writes it to the file, so the file is never more than that
// behind the line and the line never waits for the disk.
//
// Bounded by `maxBytes` (CTraceFormatter): at the bound, "trace full" is the
// last record and the recorder takes nothing more. Stop (or destruction)
// writes what is left and "end".
//
// Threads: the tap calls come from the monitor thread and the owner's
// thread; Stop from the owner's, after the engine has stopped using the tap.
//
// Failures: Open returns why the file cannot be created (TraceFile.h), and
// then nothing is recorded; a write that fails later ends the recording and
// is returned by Stop.

#include "core/platform/FileDescriptor.h"
#include "core/platform/SysError.h"
#include "core/protocol/LineNotes.h"
#include "serial/protocol/LineTap.h"
#include "trace/protocol/TraceFormatter.h"
#include "trace/protocol/TraceLimit.h"
#include "trace/protocol/TraceQueue.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

struct STraceSettings {
    std::string path;
    std::uint64_t maxBytes = TRACE_DEFAULT_BYTES;
    bool bRecordSecrets = false;
    std::string program;  // "marvane-cli"; line 1 adds the program's version
};

class CTraceRecorder final : public ILineTap {
public:
    static constexpr std::chrono::milliseconds FLUSH_PERIOD{250};

    // Creates the file, writes line 1 and starts the thread; nullptr with
    // `problem` set when the file cannot be created or written.
    static std::unique_ptr<CTraceRecorder> Open(const STraceSettings& settings, SSysError& problem);
    ~CTraceRecorder();
    CTraceRecorder(const CTraceRecorder&) = delete;
    CTraceRecorder& operator=(const CTraceRecorder&) = delete;

    void OnWritten(std::span<const uint8_t> bytes, TimePoint when) override;
    void OnRead(std::span<const uint8_t> bytes, TimePoint when) override;
    // A note at the present time: the engine's events and the owner's.
    void Note(std::string_view text) override;

    // Writes what waits and "end", stops the thread, closes the file; the
    // first write or close that failed, if any. Once only; later calls
    // return the same.
    SSysError Stop();
    const std::string& Path() const { return m_strPath; }

private:
    CTraceRecorder(const STraceSettings& settings, STraceZone zone);
    void Push(ETraceKind kind, std::span<const uint8_t> bytes, TimePoint when);
    void Run();
    // Takes the queue and writes it; false once the recording has ended.
    bool WriteTaken();
    void WriteOut(const std::string& text);

    std::string m_strPath;
    CFd m_file;
    CTraceFormatter m_formatter;  // the thread's, and Stop's after the join

    std::mutex m_lock;  // guards the four below
    std::condition_variable m_wake;
    CTraceQueue m_queue;
    bool m_bStopping = false;
    bool m_bEnded = false;  // full or failed: nothing more is taken

    CTraceQueue m_taken;  // the thread's
    std::string m_strOut;
    SSysError m_problem;
    bool m_bStopped = false;
    std::thread m_thread;
};
