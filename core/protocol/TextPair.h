#pragma once

#include <string>

// A text the operator sees, in both interface languages, as UTF-8.
// Message texts test the language against zero only: 0 Chinese, anything else English.
struct STextPair {
    const char* zh;
    const char* en;
};

inline const char* PickText(const STextPair& text, int nLanguage)
{
    return nLanguage == 0 ? text.zh : text.en;
}
