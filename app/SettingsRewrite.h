#pragma once

// Remembering the interface language: the one language digit of
// UsrFiles/PTERinit.text is replaced and every other byte of the file is
// kept, also the bytes beyond the PTERINIT_READ_MAX that start-up reads.
//
// The digit is looked for where start-up looks for it, in the first
// PTERINIT_READ_MAX bytes. The new text goes to a temporary file beside the
// old one, is synced and then renamed over it, so a crash in the middle
// leaves either the old file or the new one, never an empty or half-written
// one. The file must exist and be writable; it is never created. A file
// that lacks "m_BAUD" or the quote after it is left untouched.

#include <string>

enum class ELanguageSave {
    Saved,
    NoLanguageEntry,  // "m_BAUD" or the quote after it missing: file untouched
    FileError,        // nError tells why: file untouched
};

struct SLanguageSaveResult {
    ELanguageSave status = ELanguageSave::FileError;
    int nError = 0;
    // The file's first PTERINIT_READ_MAX bytes as they are now on disk (for
    // g_szPterInit); empty on FileError.
    std::string strHead;
};

// Replaces the digit in `text` by '0' + nLanguage; false when the first
// PTERINIT_READ_MAX bytes hold no language entry.
bool SetLanguageDigit(std::string& text, int nLanguage);

SLanguageSaveResult RewriteLanguageDigit(const std::string& path, int nLanguage);
