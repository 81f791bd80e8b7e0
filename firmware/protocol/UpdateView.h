#pragma once

// Where the transfer's events are shown (ShowTransferEvent): the update
// page's status line, its progress bar (0 to 100) and its percentage text.
// The window's page, the command line tool and the tests each implement it
// their own way.

#include <string>

class IUpdateView {
public:
    virtual ~IUpdateView() = default;
    virtual void SetStatus(const std::string& utf8) = 0;
    virtual void SetProgress(int percent) = 0;
    virtual void SetPercentText(const std::string& utf8) = 0;
};
