#pragma once

// Where the window's port list comes from. The system's lister asks the port
// enumeration (PortEnumeration.h); a test puts its own lister in its place to
// plug adapters in and out.

#include "ports/platform/PortEnumeration.h"

#include <string>
#include <vector>

class IPortLister {
public:
    virtual ~IPortLister() = default;
    // The system's ports that pass the open test, in list order; the others
    // in `leftOut`. May throw, as the enumeration may.
    virtual void CollectSerialPorts(std::vector<SSerInfo>& list, std::vector<SSerInfo>& leftOut) = 0;
    // Appends the named paths that pass the open test; the others to `leftOut`.
    virtual void AddCommandLinePorts(std::vector<SSerInfo>& list, const std::vector<std::string>& paths,
                                     std::vector<SSerInfo>& leftOut) = 0;
};

class CSystemPortLister : public IPortLister {
public:
    explicit CSystemPortLister(std::string byIdFolder = SERIAL_BY_ID_FOLDER) : m_strByIdFolder(std::move(byIdFolder)) {}

    void CollectSerialPorts(std::vector<SSerInfo>& list, std::vector<SSerInfo>& leftOut) override
    {
        ::CollectSerialPorts(list, &leftOut, m_strByIdFolder);
    }
    void AddCommandLinePorts(std::vector<SSerInfo>& list, const std::vector<std::string>& paths,
                             std::vector<SSerInfo>& leftOut) override
    {
        ::AddCommandLinePorts(list, paths, &leftOut, m_strByIdFolder);
    }

private:
    std::string m_strByIdFolder;
};
