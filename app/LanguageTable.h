#pragma once

// The texts of the controls that follow the interface language, as data: for
// each control the window it is on, its id (the control's objectName) and
// its Chinese and English text. Tab captions, the menu, the window title and
// the labels that read the same in both languages are not in it.

#include "app/protocol/TextPair.h"

#include <span>

enum class ELanguageWindow { Main, Parset, Updata };

struct SControlText {
    ELanguageWindow window;
    const char* id;
    STextPair text;
};

std::span<const SControlText> ControlTexts();
