#pragma once

// The update page's rows of the language table.

#include "core/protocol/ControlText.h"

#include <span>

std::span<const SControlText> UpdataControlTexts();
