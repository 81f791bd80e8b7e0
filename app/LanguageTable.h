#pragma once

// The texts of the controls that follow the interface language, as data: for
// each control the window it is on, its id (the control's objectName), the
// text it is built with and its Chinese and English text. The built text
// stays until the language is applied, and for good when the language is
// neither 0 nor 1; the pages take it from here, so it cannot drift from the
// table. The labels of the parameter page's values come from their rows of
// the field tables (terminal/protocol/ParamFields.h). Tab captions, the menu,
// the window title and the labels that read the same in both languages are
// not in it.

#include "app/protocol/TextPair.h"

#include <span>

enum class ELanguageWindow { Main, Parset, Updata };

struct SControlText {
    ELanguageWindow window;
    const char* id;
    // nullptr: the control is built with the text of the start-up language.
    const char* templateText;
    STextPair text;
};

std::span<const SControlText> ControlTexts();

// The row of a control that is in the table.
const SControlText& ControlText(ELanguageWindow window, const char* id);

// The text a control is built with, the interface language being `nLanguage`.
const char* BuildText(ELanguageWindow window, const char* id, int nLanguage);
