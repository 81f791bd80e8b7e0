#pragma once

// A real pseudo-terminal for the serial and window tests: the engine opens the
// slave as its device, the test plays the terminal on the master. The host
// serves the engine's hand-overs on the test thread, like the window's event
// loop.

#include "serial/platform/SyncHandover.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CPty {
public:
    CPty();
    ~CPty();
    CPty(const CPty&) = delete;
    CPty& operator=(const CPty&) = delete;

    const std::string& SlavePath() const { return m_slavePath; }
    int Master() const { return m_master; }
    void WriteMaster(const std::string& bytes);
    // Whatever arrives on the master until `count` bytes are there or the
    // deadline passes.
    std::string ReadMaster(std::size_t count, std::chrono::milliseconds deadline = std::chrono::seconds(5));
    // True when the master has bytes to read right now.
    bool MasterHasInput();
    void CloseMaster();

private:
    int m_master = -1;
    std::string m_slavePath;
};

// A pty the test's user may not open: the slave is handed to another owner
// and to the group dialout (gid 20 where the system has no such group), with
// `mode` (0660 by default: only that group may use it). Handing it over needs
// root; Ready() is false otherwise, or when the process is in that group. A
// root test then runs its probe under CPermissionChecks, or in a child
// process as another user (the owner is neither root nor nobody).
class CRefusedPty : public CPty {
public:
    explicit CRefusedPty(unsigned mode = 0660);
    bool Ready() const { return m_bReady; }
    const std::string& Group() const { return m_group; }

private:
    bool m_bReady = false;
    std::string m_group;
};

class CTestHost : public ISerialOwner {
public:
    CTestHost();

    void OnSerialBytes(const uint8_t* bytes, std::size_t count) override;
    void OnSerialError(const std::string& message) override;
    void OnPortLost() override;

    // Serves hand-overs until `done` holds; false if the deadline passed first.
    bool ServeUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline = std::chrono::seconds(5));
    // Waits (without serving) until the monitor has asked to be served `count` times.
    bool WaitForWakes(int count, std::chrono::milliseconds deadline = std::chrono::seconds(5));
    std::string Received() const { return std::string(m_bytes.begin(), m_bytes.end()); }

    CSyncHandover handover;
    std::function<void(const uint8_t*, std::size_t)> onBytes;
    std::vector<uint8_t> m_bytes;
    std::vector<std::string> errors;
    int portLost = 0;
    int errorsBeforeLost = -1;
    std::atomic<int> wakes{0};
};
