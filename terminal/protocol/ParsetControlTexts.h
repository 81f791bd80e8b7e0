#pragma once

// The parameter page's rows of the language table: its buttons and note
// line, the labels of its values from their rows of the field tables
// (ParamFields.h), and the "Show password" boxes, in that order.

#include "core/protocol/ControlText.h"

#include <span>

std::span<const SControlText> ParsetControlTexts();
