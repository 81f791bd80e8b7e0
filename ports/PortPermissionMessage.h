#pragma once

// The message that names the ports left out of the port list because the
// user may not open them, and how to mend that: join the group that owns
// each device, then log in again. Ports are grouped by that group, so that
// each remedy is given once.

#include "ports/platform/PortEnumeration.h"

#include <QString>

#include <vector>

// `refused`: the ports the open test refused for permission; empty gives an
// empty text.
QString PortPermissionMessage(const std::vector<SSerInfo>& refused, int nLanguage);
