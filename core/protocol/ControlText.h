#pragma once

// The texts of the controls that follow the interface language, as data: for
// each control the window it is on, its id (the control's objectName), the
// text it is built with and its Chinese and English text. The built text
// stays until the language is applied, and for good when the language is
// neither 0 nor 1; each window takes its controls' texts from its own rows,
// and the language switch applies all of them (app/LanguageTable.h), so a
// built text cannot drift from the applied one. Tab captions, the menu, the
// window title and the labels that read the same in both languages are not
// in them.

#include "core/protocol/TextPair.h"

#include <span>

enum class ELanguageWindow { Main, Parset, Updata };

struct SControlText {
    ELanguageWindow window;
    const char* id;
    // nullptr: the control is built with the text of the start-up language.
    const char* templateText;
    STextPair text;
};

// The row of control `id` among one window's rows.
const SControlText& ControlText(std::span<const SControlText> rows, const char* id);

// The text control `id` is built with, the interface language being `nLanguage`.
const char* BuildText(std::span<const SControlText> rows, const char* id, int nLanguage);
