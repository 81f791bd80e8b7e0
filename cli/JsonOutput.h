#pragma once

// The one JSON writer of marvane-cli: every --json document leaves through
// it. Text from the terminal goes in as its exact value; JSON's own escapes
// (\u001b, \u0000) carry its control characters, so a script reads the bytes
// the terminal sent and the operator's terminal sees no raw control byte.

#include <QJsonDocument>

#include <string>

// The document as printed: indented (or compact, for the items of a document
// written as it goes), with DEL escaped too (Qt's writer escapes only the
// characters below 0x20).
std::string JsonDocumentText(const QJsonDocument& document,
                             QJsonDocument::JsonFormat format = QJsonDocument::Indented);

// Writes JsonDocumentText to standard output.
void PrintJson(const QJsonDocument& document);
