#pragma once

// The window's firmware image: one per process, loaded by the update page and
// sent by its transfer engine. It is replaced whole by every successful load
// and never cleared. (The command line tool keeps one image per run instead.)

#include "firmware/protocol/FirmwareImage.h"

extern SFirmwareImage g_firmware;
