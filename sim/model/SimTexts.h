#pragma once

// What the simulated terminal prints: its PTER replies (with the reply faults
// on demand), the fields it takes from set sentences, and the texts of boot,
// update, service commands, capture log and status lines. Pure functions.
//
// The PC's firmware detectors look for "32" (restart) and "..:" (ready) among
// all bytes, so the texts printed during an update carry those marks only
// where they are meant to (status and streamed lines pause meanwhile). Only
// the capture's last line ends in "Z" before its CR.

#include "sim/model/SimTerminalTypes.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// "$" tag ",f1,...,fn" "*HH" CR LF, altered as the fault asks.
std::string BuildSimReply(std::string_view tag, const std::vector<std::string>& fields,
                          SimReplyFault fault);

// The field texts of a set sentence: everything between the tag and the "*"
// (or the end), split at every ",". A sentence with no field gives none.
std::vector<std::string> SplitSetFields(std::string_view sentence);

// Positional store: field k replaces value k; missing fields leave values as they
// are, surplus fields are ignored.
void StoreFields(const std::vector<std::string>& fields, const std::vector<std::string*>& values);

std::string SimBootText(bool withRestartMark);
std::string SimReadyText(bool withReadyMark);
std::string SimProductionTestText();
std::string SimStatusLine(std::size_t tick);
std::vector<std::string> SimLoadLines(std::size_t count);
std::string SimStreamLine(std::size_t index, std::size_t length);
