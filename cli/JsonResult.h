#pragma once

// A command's --json document, one schema for every command:
//
//   { "schema": 1, "port": ..., "exit_code": ..., "result": ..., <its own members> }
//
// "port" is the port as given (null for a command that takes several, or
// when none was given), "exit_code" the process's exit code and "result" the
// message as standard error shows it on failure. A command declares its own
// members; one it could not fill (a failure before it) is null, so that a
// document has the same keys on success and on failure. A failure still
// yields the document, but for a usage error (exit 2), which gives none;
// what was thrown is passed on once the document is out, so that standard
// error and the exit code are the same as without --json.
//
// Texts that name something on this machine (device paths, the result
// message, an adapter's fields) are in their shown form (SafeText): a path
// that is not UTF-8 reads "bad\xff", so that a script can match it back.

#include "cli/CliArgs.h"
#include "cli/CliExit.h"

#include <QJsonObject>
#include <QJsonValue>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

inline constexpr int JSON_SCHEMA = 1;

struct SCommandResult {
    ECliExit code = ECliExit::Ok;
    std::string text;          // the success message, or the message of what was thrown; shown form
    std::exception_ptr error;  // what was thrown, if anything

    // Throws `error` again, if there is one.
    void PassOn() const;
};

// Runs `body`, whose return value is its success message.
SCommandResult CatchResult(const std::function<std::string()>& body);

// The message without the "PORT: " that a port's own messages start with;
// the object names the port already. Both in the same form.
std::string WithoutPort(const std::string& port, const std::string& text);

// A text in its shown form, as a JSON string; null for nullopt.
QJsonValue ShownJson(const std::optional<std::string>& text);

// {"port", "exit_code", "result"}: the outcome of one port, as a flash
// document lists them. `shownText` is the message in its shown form.
QJsonObject OutcomeObject(const std::optional<std::string>& port, ECliExit code, const std::string& shownText);

// OutcomeObject with "schema": the start of every document.
QJsonObject ResultDocument(const std::optional<std::string>& port, ECliExit code, const std::string& shownText);

// `body` does the command's work and returns its success message. Without
// --json (`json` null) it prints as it goes. With --json it adds its members
// (`members`, each declared once) to `*json`, and RunPortCommand prints the
// one document with the --port given, on success and on failure alike.
using PortCommandBody = std::function<std::string(QJsonObject* json)>;
ECliExit RunPortCommand(const CParsedArgs& args, const std::vector<const char*>& members,
                        const PortCommandBody& body);
// The same for a command that names no single port: "port" is null.
ECliExit RunJsonCommand(const CParsedArgs& args, const std::optional<std::string>& port,
                        const std::vector<const char*>& members, const PortCommandBody& body);
