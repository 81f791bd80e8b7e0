/*
 * Defines the one image of the window's process; it starts zeroed, with length 0.
 */
#include "firmware/WindowFirmware.h"

SFirmwareImage g_firmware;
