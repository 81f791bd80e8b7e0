#pragma once

// Window tests on real widgets (offscreen platform). Each test runs in a
// fresh temporary working directory with its own UsrFiles/, starts from the
// program-wide state of a program start, and records message boxes instead
// of running them.

#include "app/MarvaneDlg.h"
#include "app/MessageBoxes.h"
#include "tests/support/EventWait.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

inline constexpr const char* DEFAULT_PTERINIT =
    "m_IP=\"10.0.0.1\"\r\nm_PORT=\"9000\"\r\nm_APN=\"cmnet\"\r\nm_USER=\"u\"\r\nm_PSW=\"p\"\r\n"
    "m_RPM=\"3000\"\r\nm_TEMP=\"95\"\r\nm_INTERVAL=\"30\"\r\nm_ANGLE=\"30\"\r\nm_OVERSPEED=\"120\"\r\n"
    "m_KEEPTIME=\"10\"\r\nm_BAUD=\"0\"\r\n";

// DEFAULT_PTERINIT with another language digit.
std::string PterInitWithDigit(char digit);

class CWindowTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void WriteUsrFile(const char* name, const std::string& text);
    void RemoveUsrFile(const char* name);
    // Builds the window and runs the start-up sequence.
    CMarvaneDlg& StartWindow(SStartOptions options = {});
    void Feed(std::string_view bytes);

    CMessageBoxRecorder boxes;
    std::unique_ptr<CMarvaneDlg> window;

private:
    QTemporaryDir m_dir;
    QString m_previousDir;
};
