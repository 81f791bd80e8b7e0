#pragma once

// Switching the interface language: the control texts of the main window and
// of both pages are set from the language table, and the choice is written
// to the language digit of PTERinit.text for the next start. Qt's own
// dialogs and standard buttons follow the language too.
//
// The main window shares the ids 1006, 1049 and 1147 with its pages, so its
// own controls are looked for outside the pages. A page that does not exist
// (a start-up that stopped at a settings file) is left out.

#include <string>

class IBoxRunner;
class QWidget;

struct SLanguageWindows {
    QWidget* main = nullptr;
    QWidget* parset = nullptr;
    QWidget* updata = nullptr;
};

// Sets every control text of the table for 0 (Chinese) or 1 (English); any
// other value changes nothing.
void ApplyLanguage(const SLanguageWindows& windows, int nLanguage);

// The window's language flag and its copy of the settings text, which the
// language commands change, and the window's box runner.
struct SLanguageState {
    int& nLanguage;
    char (&szPterInit)[256];
    IBoxRunner& boxes;
};

// Writes the digit for nLanguage into the settings file at pterInitPath and
// refreshes the settings text from it. A file that cannot be
// opened or written gives the file-error box; one without a language entry
// is left as it is, with a message.
void SaveLanguage(QWidget* parent, const SLanguageState& state, int nLanguage,
                  const std::string& pterInitPath);

// The menu commands "中文" (0) and "EN" (1): the language flag, the texts,
// then the settings file. The labels change even when the file cannot be written.
void SwitchLanguage(const SLanguageWindows& windows, const SLanguageState& state, int nLanguage,
                    const std::string& pterInitPath);
