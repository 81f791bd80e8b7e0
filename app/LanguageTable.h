#pragma once

// The language table: the rows of every window that follows the interface
// language (core/protocol/ControlText.h), the main window's, the parameter
// page's and the update page's, in that order, as the language switch
// applies them.

#include "core/protocol/ControlText.h"

#include <span>

// The main window's rows.
std::span<const SControlText> MainControlTexts();

std::span<const SControlText> ControlTexts();
