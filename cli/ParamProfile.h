#pragma once

// A parameter profile: the eleven parameters and the Wi-Fi settings of one
// terminal as a JSON file, so that one configuration can be written to a
// whole batch of terminals.
//
//   { "schema": 1,
//     "params": { "ip": "...", "server_port": "...", ... eleven keys },
//     "wifi":   { "ssid": "...", "password": "..." } }
//
// Keys are the option names of "params set" and "wifi set" in snake case,
// as in every JSON document of marvane-cli; every value is a string, exactly
// the text the terminal holds (decoded from GBK). A profile must carry every
// key and nothing else, so a typing error in a hand-edited file is caught
// before anything is sent. The file holds passwords, so it is written
// readable by its owner only.
//
// Profiles saved before the one schema have "marvane-profile": 1 in place
// of "schema" and the option names as they stand ("server-port"); they still
// load, all or nothing as the current form.

#include "terminal/protocol/ParamPage.h"

#include <string>

// Throws CCliError (Failed) when a value is not GBK text and so could not be
// written back unchanged.
std::string ProfileToJson(const SParsetMembers& values);
enum class EProfileForm { Current, Old };

// Fills the thirteen values and tells which form the profile has; throws CCliError (FileError) naming `source` and
// the problem (not JSON, missing or unknown key, value not a string, text
// the terminal cannot hold), or ValueRefused for a value the options of
// "params set" and "wifi set" would refuse (CheckFieldValue).
EProfileForm ProfileFromJson(const std::string& json, const std::string& source, SParsetMembers& values);

// Writes through a temporary file in the same folder and renames it, so a
// failed save never leaves half a profile; mode 0600.
void SaveProfileFile(const std::string& path, const SParsetMembers& values);
// Reads a regular file of at most 1 MiB. A profile in the old form loads
// with a notice on standard error, one with passwords that others may read
// with a warning there.
void LoadProfileFile(const std::string& path, SParsetMembers& values);
