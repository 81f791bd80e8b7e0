/*
 * Sends the boxes of these helpers through RunBox, which shows a modal box or, while a
 * CMessageBoxRecorder is registered in g_recorder, only records it. The recorder registers itself
 * when built and steps back when destroyed, so callers need not know which of the two happens.
 */
#include "app/MessageBoxes.h"

#include <QMessageBox>

namespace {
CMessageBoxRecorder* g_recorder = nullptr;
}  // namespace

void RunBox(QWidget* parent, EBoxIcon icon, const QString& title, const QString& text)
{
    if (g_recorder) {
        const SShownBox shown = {icon, title, text};
        g_recorder->m_boxes.push_back(shown);
        // The box is stored before the callback runs, and the callback gets the local copy, which
        // stays valid if further boxes are recorded meanwhile.
        if (g_recorder->m_whileShown)
            g_recorder->m_whileShown(shown);
        return;
    }
    QMessageBox box(icon == EBoxIcon::Critical ? QMessageBox::Critical : QMessageBox::Warning,
                    title, text, QMessageBox::Ok, parent);
    box.exec();
}

CMessageBoxRecorder::CMessageBoxRecorder() : m_previous(g_recorder)
{
    g_recorder = this;
}

CMessageBoxRecorder::~CMessageBoxRecorder()
{
    // Recorders nest, so they must be destroyed in the reverse order of their creation.
    g_recorder = m_previous;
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

void ShowMessageBox(QWidget* parent, const QString& text)
{
    RunBox(parent, EBoxIcon::Warning, AppBoxTitle(), text);
}

void ShowErrorBox(QWidget* parent, const QString& title, const QString& text)
{
    RunBox(parent, EBoxIcon::Critical, title, text);
}

void ShowFileErrorBox(QWidget* parent, const QString& fileName, const SSysError& error)
{
    ShowFileErrorBox(parent, fileName, error.Cause());
}

void ShowFileErrorBox(QWidget* parent, const QString& fileName, const std::string& cause)
{
    // Both values go in with one arg call, so a "%2" inside a file name stays as it is.
    RunBox(parent, EBoxIcon::Critical, AppBoxTitle(),
           QStringLiteral("%1\n%2.").arg(fileName, QString::fromLocal8Bit(cause)));
}

void ShowInvalidArgumentBox(QWidget* parent)
{
    RunBox(parent, EBoxIcon::Critical, AppBoxTitle(), QStringLiteral("Invalid argument."));
}
