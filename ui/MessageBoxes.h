#pragma once

// Every modal box of the window goes through these functions: message boxes
// with one OK button, the "Application Error" box of the serial engine, the
// file-error box and the invalid-argument report.
//
// They run the box on the IBoxRunner they are handed. The program hands the
// window a CModalBoxRunner, which shows real boxes; the window hands its
// runner on to its pages and helpers. A test hands a CMessageBoxRecorder
// instead: no box is run, each is appended to the recorder's list and the
// call returns at once, as if the operator had pressed OK. Nothing is
// program-wide: a window or page cannot be built without a runner, so a test
// cannot end up in a real modal box by forgetting one.

#include "core/platform/SysError.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

class QWidget;

enum class EBoxIcon { Warning, Critical };

struct SShownBox {
    EBoxIcon icon;
    QString title;
    QString text;
};

class IBoxRunner {
public:
    // Returns when the operator has closed the box (pressed OK).
    virtual void Run(QWidget* parent, EBoxIcon icon, const QString& title, const QString& text) = 0;

protected:
    ~IBoxRunner() = default;
};

class CModalBoxRunner final : public IBoxRunner {
public:
    void Run(QWidget* parent, EBoxIcon icon, const QString& title, const QString& text) override;
};

class CMessageBoxRecorder final : public IBoxRunner {
public:
    CMessageBoxRecorder() = default;
    CMessageBoxRecorder(const CMessageBoxRecorder&) = delete;
    CMessageBoxRecorder& operator=(const CMessageBoxRecorder&) = delete;

    void Run(QWidget* parent, EBoxIcon icon, const QString& title, const QString& text) override;

    const std::vector<SShownBox>& Boxes() const { return m_boxes; }
    std::vector<QString> Texts() const;
    void Clear() { m_boxes.clear(); }
    // Runs for each box at the moment it would be open, to see the window
    // as the operator sees it behind the box.
    void SetWhileShown(std::function<void(const SShownBox&)> whileShown) { m_whileShown = std::move(whileShown); }

private:
    std::vector<SShownBox> m_boxes;
    std::function<void(const SShownBox&)> m_whileShown;
};

// The title of the window's own message boxes.
QString AppBoxTitle();

// A message of a command that cannot go on: OK button, warning icon.
void ShowMessageBox(IBoxRunner& boxes, QWidget* parent, const QString& text);
// A box with the stop icon and the given title.
void ShowErrorBox(IBoxRunner& boxes, QWidget* parent, const QString& title, const QString& text);
// A file that cannot be opened, read or written: names the file and gives the
// cause of `error`.
void ShowFileErrorBox(IBoxRunner& boxes, QWidget* parent, const QString& fileName, const SSysError& error);
// The same box with the cause as text (a file refused for what it is).
void ShowFileErrorBox(IBoxRunner& boxes, QWidget* parent, const QString& fileName, const std::string& cause);
// A command handed an argument it cannot use (Open with an empty port list).
void ShowInvalidArgumentBox(IBoxRunner& boxes, QWidget* parent);
