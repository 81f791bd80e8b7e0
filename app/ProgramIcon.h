#pragma once

// The program icon (one 48x48 image), from the resources built into the program.

#include <QIcon>

QIcon ProgramIcon();
