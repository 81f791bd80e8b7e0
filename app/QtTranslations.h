#pragma once

// Qt's own texts (the open-file dialog, the standard buttons of message
// boxes) in the interface language: Qt's Chinese translations for 0, Qt's
// built-in English for 1. They come from the system's Qt translations folder;
// where they are not installed, Qt's dialogs stay in English and everything
// else works as before.

// Installs or removes the translation for 0 (Chinese) or 1 (English); any
// other value changes nothing. Returns whether Chinese translations are in
// use afterwards.
bool UseQtTranslations(int nLanguage);
