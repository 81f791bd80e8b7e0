/*
 * Holds the whole file to SETTINGS_FILE_MAX first, then keeps at most `maxBytes` from its start.
 */
#include "core/platform/SettingsFiles.h"

#include "core/protocol/SettingsText.h"

SFileRead ReadFileHead(const char* path, std::size_t maxBytes)
{
    SFileRead file = ReadRegularFile(path, SETTINGS_FILE_MAX);
    if (file.strBytes.size() > maxBytes)
        file.strBytes.resize(maxBytes);
    return file;
}
