#pragma once

// A temporary working folder laid out as the window program expects it:
// UsrFiles/ with init.text, PTERinit.text and the empty log/ for captures.
// Path() is empty when no folder could be made; the test should fail on it.

#include "tests/support/TempDir.h"

#include <filesystem>
#include <string>

inline constexpr const char* DEFAULT_PTERINIT =
    "m_IP=\"10.0.0.1\"\r\nm_PORT=\"9000\"\r\nm_APN=\"cmnet\"\r\nm_USER=\"u\"\r\nm_PSW=\"p\"\r\n"
    "m_RPM=\"3000\"\r\nm_TEMP=\"95\"\r\nm_INTERVAL=\"30\"\r\nm_ANGLE=\"30\"\r\nm_OVERSPEED=\"120\"\r\n"
    "m_KEEPTIME=\"10\"\r\nm_BAUD=\"0\"\r\n";

class CUsrFilesDir : public CTempDir {
public:
    explicit CUsrFilesDir(const std::string& pterInit = DEFAULT_PTERINIT)
    {
        if (Path().empty())
            return;
        std::filesystem::create_directories(UsrFile("log"));
        WriteBytes(UsrFile("init.text"), "init\r\n");
        WriteBytes(UsrFile("PTERinit.text"), pterInit);
    }

    std::filesystem::path UsrFile(const std::string& name) const { return Path() / "UsrFiles" / name; }
};
