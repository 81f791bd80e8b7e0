#pragma once

// Window tests on real widgets (offscreen platform). Each test runs in a
// fresh temporary working directory with its own UsrFiles/, builds its own
// window (which owns its line and state), and records message boxes instead
// of running them.

#include "app/MarvaneDlg.h"
#include "tests/support/EventWait.h"
#include "tests/support/UsrFilesDir.h"
#include "ui/MessageBoxes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

// DEFAULT_PTERINIT with another language digit.
std::string PterInitWithDigit(char digit);

class CWindowTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A regular file in place of whatever UsrFiles/<name> was.
    void WriteUsrFile(const char* name, const std::string& text);
    void RemoveUsrFile(const char* name);
    // Builds the window and runs the start-up sequence.
    CMarvaneDlg& StartWindow(SStartOptions options = {});
    void Feed(std::string_view bytes);

    CMessageBoxRecorder boxes;  // the window's boxes
    std::unique_ptr<CMarvaneDlg> window;

private:
    CUsrFilesDir m_dir;
    QString m_previousDir;
};
