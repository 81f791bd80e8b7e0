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
// that lacks "m_BAUD" or the quote after it is left untouched. A file that
// is not a regular one, or larger than SETTINGS_FILE_MAX, is refused before
// anything is written. The new file gets the old one's mode, and its owner
// and group where the process may give them.

#include "core/platform/RegularFile.h"

#include <string>

// Saved when neither is set.
struct SLanguageSaveResult {
    SSysError error;                // the file could not be read or replaced: it is untouched
    // What the error concerns: the path as given, or the folder (with a
    // trailing '/') where the temporary file could not be created.
    std::string strErrorPath;
    bool bNoLanguageEntry = false;  // "m_BAUD" or the quote after it missing: file untouched
    // The file's first PTERINIT_READ_MAX bytes as they are now on disk (for
    // the window's settings text); empty after an error.
    std::string strHead;
};

// Replaces the digit in `text` by '0' + nLanguage; false when the first
// PTERINIT_READ_MAX bytes hold no language entry.
bool SetLanguageDigit(std::string& text, int nLanguage);

SLanguageSaveResult RewriteLanguageDigit(const std::string& path, int nLanguage);

// Removes the temporary files that a rewrite cut short (power loss, kill)
// left beside the file `path` leads to. Nothing is reported: a leftover that
// cannot be removed changes nothing else.
void RemoveRewriteLeftovers(const std::string& path);
