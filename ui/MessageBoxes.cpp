/*
 * Turns each kind of report into one Run call on the caller's runner, fixing icon, title and text
 * beforehand so that a real and a recording runner receive the same values.
 */
#include "ui/MessageBoxes.h"

#include <QMessageBox>

void CModalBoxRunner::Run(QWidget* parent, EBoxIcon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon == EBoxIcon::Critical ? QMessageBox::Critical : QMessageBox::Warning,
                    title, text, QMessageBox::Ok, parent);
    // Blocks in a nested event loop, so timers and queued signals can still reach the window
    // before this returns.
    box.exec();
}

void CMessageBoxRecorder::Run(QWidget*, EBoxIcon icon, const QString& title, const QString& text)
{
    const SShownBox shown = {icon, title, text};
    // Stored before the callback, which therefore finds this box in Boxes(); it is handed the
    // local copy, as a nested Run may reallocate m_boxes.
    m_boxes.push_back(shown);
    if (m_whileShown)
        m_whileShown(shown);
}

std::vector<QString> CMessageBoxRecorder::Texts() const
{
    std::vector<QString> texts;
    for (const SShownBox& box : m_boxes)
        texts.push_back(box.text);
    return texts;
}

QString AppBoxTitle()
{
    return QStringLiteral("Marvane");
}

void ShowMessageBox(IBoxRunner& boxes, QWidget* parent, const QString& text)
{
    boxes.Run(parent, EBoxIcon::Warning, AppBoxTitle(), text);
}

void ShowErrorBox(IBoxRunner& boxes, QWidget* parent, const QString& title, const QString& text)
{
    boxes.Run(parent, EBoxIcon::Critical, title, text);
}

void ShowFileErrorBox(IBoxRunner& boxes, QWidget* parent, const QString& fileName, const SSysError& error)
{
    ShowFileErrorBox(boxes, parent, fileName, error.Cause());
}

void ShowFileErrorBox(IBoxRunner& boxes, QWidget* parent, const QString& fileName, const std::string& cause)
{
    // The two-argument arg() fills both markers in one pass, so a "%2" inside the file name stays
    // literal.
    boxes.Run(parent, EBoxIcon::Critical, AppBoxTitle(),
              QStringLiteral("%1\n%2.").arg(fileName, QString::fromLocal8Bit(cause)));
}

void ShowInvalidArgumentBox(IBoxRunner& boxes, QWidget* parent)
{
    boxes.Run(parent, EBoxIcon::Critical, AppBoxTitle(), QStringLiteral("Invalid argument."));
}
