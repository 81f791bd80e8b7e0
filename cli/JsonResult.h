#pragma once

// A command's outcome in its --json document: "exit_code" and "result" taken
// from what the command returned or threw. A failure still yields the
// document; what was thrown is passed on once the document is out, so that
// standard error and the process's exit code are the same as without --json.

#include "cli/CliArgs.h"
#include "cli/CliExit.h"

#include <QJsonObject>

#include <exception>
#include <functional>
#include <string>

struct SCommandResult {
    ECliExit code = ECliExit::Ok;
    std::string text;          // the success message, or the message of what was thrown
    std::exception_ptr error;  // what was thrown, if anything

    // Throws `error` again, if there is one.
    void PassOn() const;
};

// Runs `body`, whose return value is its success message.
SCommandResult CatchResult(const std::function<std::string()>& body);

// The message without the "PORT: " that a port's own messages start with;
// the object names the port already.
std::string WithoutPort(const std::string& port, const std::string& text);

// {"port": as given, "exit_code": ..., "result": ...}
QJsonObject ResultObject(const std::string& port, ECliExit code, const std::string& text);

// `body` does the command's work and returns its success message. Without
// --json (`json` null) it prints as it goes. With --json it adds what it
// yields to `*json`, and RunPortCommand prints the one result object with
// those members and the --port given, on success and on failure alike.
using PortCommandBody = std::function<std::string(QJsonObject* json)>;
ECliExit RunPortCommand(const CParsedArgs& args, const PortCommandBody& body);
