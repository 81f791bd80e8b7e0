/*
 * Relabels the live controls of the main window and its pages from the language table and stores
 * the choice in the settings file. A switch sets the shared language flag first and saves last, so
 * the message about a missing language entry already appears in the new language.
 */
#include "app/Language.h"

#include "app/LanguageTable.h"
#include "app/QtTranslations.h"
#include "core/platform/SettingsRewrite.h"
#include "ui/MessageBoxes.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

#include <algorithm>
#include <cstring>

namespace {
const STextPair NO_LANGUAGE_ENTRY = {
    "语言选择未保存：%1 中没有 m_BAUD 项或其后带引号的数字，文件未改动。",
    "The language choice was not saved: %1 has no m_BAUD entry with a quoted digit. "
    "The file was left unchanged.",
};

bool IsInside(const QWidget* widget, const QWidget* page)
{
    return page && page->isAncestorOf(widget);
}

// The search also descends into the pages, where a control with the same id may come first, so it
// takes the first match outside both. A null page excludes nothing.
QWidget* FindMainControl(const SLanguageWindows& windows, const char* id)
{
    const auto found = windows.main->findChildren<QWidget*>(QString::fromLatin1(id));
    for (QWidget* widget : found)
        if (!IsInside(widget, windows.parset) && !IsInside(widget, windows.updata))
            return widget;
    return nullptr;
}

QWidget* FindControl(const SLanguageWindows& windows, const SControlText& entry)
{
    switch (entry.window) {
    case ELanguageWindow::Main:
        return windows.main ? FindMainControl(windows, entry.id) : nullptr;
    case ELanguageWindow::Parset:
        return windows.parset ? windows.parset->findChild<QWidget*>(QString::fromLatin1(entry.id))
                              : nullptr;
    case ELanguageWindow::Updata:
        return windows.updata ? windows.updata->findChild<QWidget*>(QString::fromLatin1(entry.id))
                              : nullptr;
    }
    return nullptr;
}

// Each widget class has its own setter for the visible text; a control of any other class keeps
// what it shows.
void SetControlText(QWidget* control, const QString& text)
{
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        group->setTitle(text);
}

// Keeps at most 255 bytes, and zeroing the buffer first guarantees the terminator: a 300-byte head
// loses its last 45 bytes.
void KeepSettingsText(char (&szPterInit)[256], const std::string& head)
{
    std::memset(szPterInit, 0, sizeof szPterInit);
    std::memcpy(szPterInit, head.data(), std::min(head.size(), sizeof szPterInit - 1));
}
}  // namespace

void ApplyLanguage(const SLanguageWindows& windows, int nLanguage)
{
    if (nLanguage != 0 && nLanguage != 1)
        return;
    // A row whose control is not found is skipped, so an absent page does not stop the others from
    // changing.
    for (const SControlText& entry : ControlTexts())
        if (QWidget* control = FindControl(windows, entry))
            SetControlText(control, QString::fromUtf8(PickText(entry.text, nLanguage)));
}

void SaveLanguage(QWidget* parent, const SLanguageState& state, int nLanguage,
                  const std::string& pterInitPath)
{
    const QString fileName = QString::fromLocal8Bit(pterInitPath);
    const SLanguageSaveResult result = RewriteLanguageDigit(pterInitPath, nLanguage);
    if (result.error) {
        ShowFileErrorBox(state.boxes, parent, QString::fromLocal8Bit(result.strErrorPath), result.error);
        // After a file error the settings text in memory stays as it was.
        return;
    }
    KeepSettingsText(state.szPterInit, result.strHead);
    if (result.bNoLanguageEntry)
        ShowMessageBox(state.boxes, parent, QString::fromUtf8(PickText(NO_LANGUAGE_ENTRY, state.nLanguage))
                                                .arg(fileName));
}

void SwitchLanguage(const SLanguageWindows& windows, const SLanguageState& state, int nLanguage,
                    const std::string& pterInitPath)
{
    // The state holds references, so this changes the window's own flag although the struct is
    // const.
    state.nLanguage = nLanguage;
    UseQtTranslations(nLanguage);
    ApplyLanguage(windows, nLanguage);
    SaveLanguage(windows.main, state, nLanguage, pterInitPath);
}
