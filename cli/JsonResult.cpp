/*
 * Runs a command body and turns its ending, a returned message or a thrown exception, into a
 * result that can be printed as JSON and then thrown again. RunPortCommand hands over to
 * RunJsonCommand, which lets CatchResult hold the exception, builds the document with
 * ResultDocument and prints it before PassOn rethrows. Without --json the body's exceptions go
 * straight to the caller.
 */
#include "cli/JsonResult.h"

#include "cli/CliError.h"
#include "cli/JsonOutput.h"
#include "cli/LineText.h"
#include "cli/Notice.h"

#include <QJsonDocument>
#include <QString>

void SCommandResult::PassOn() const
{
    if (error)
        std::rethrow_exception(error);
}

SCommandResult CatchResult(const std::function<std::string()>& body)
{
    SCommandResult result;
    // Must be called from inside a catch block: std::current_exception returns null anywhere else,
    // and PassOn would then have nothing to throw.
    const auto failed = [&](ECliExit code, const std::exception& thrown) {
        result.code = code;
        result.text = ShownMessage(thrown);
        result.error = std::current_exception();
    };
    try {
        result.text = SafeText(body());
    } catch (const CCliError& error) {
        failed(error.Code(), error);
    } catch (const CUsageError& error) {
        failed(ECliExit::Usage, error);
    } catch (const std::exception& error) {
        failed(ECliExit::Failed, error);
    }
    return result;
}

std::string WithoutPort(const std::string& port, const std::string& text)
{
    // For port "/dev/ttyS0" the text "/dev/ttyS0: no answer" becomes "no answer". An empty port is
    // excluded because its prefix would be just ": ".
    const std::string prefix = port + ": ";
    return !port.empty() && text.starts_with(prefix) ? text.substr(prefix.size()) : text;
}

QJsonValue ShownJson(const std::optional<std::string>& text)
{
    return text ? QJsonValue(QString::fromStdString(SafeText(*text))) : QJsonValue(QJsonValue::Null);
}

QJsonObject OutcomeObject(const std::optional<std::string>& port, ECliExit code, const std::string& shownText)
{
    return {{"port", ShownJson(port)},
            {"exit_code", ExitValue(code)},
            {"result", QString::fromStdString(WithoutPort(SafeText(port.value_or("")), shownText))}};
}

QJsonObject ResultDocument(const std::optional<std::string>& port, ECliExit code, const std::string& shownText)
{
    QJsonObject document = OutcomeObject(port, code, shownText);
    document.insert("schema", JSON_SCHEMA);
    return document;
}

ECliExit RunJsonCommand(const CParsedArgs& args, const std::optional<std::string>& port,
                        const std::vector<const char*>& members, const PortCommandBody& body)
{
    if (!args.Has("json")) {
        body(nullptr);
        return ECliExit::Ok;
    }
    QJsonObject yielded;
    const SCommandResult result = CatchResult([&] { return body(&yielded); });
    // An error in the command line itself gives no document.
    if (result.code == ECliExit::Usage)
        result.PassOn();
    QJsonObject document = ResultDocument(port, result.code, result.text);
    // Only declared members are copied, so one the body adds without declaring it does not reach
    // the document.
    for (const char* member : members)
        document.insert(member, yielded.value(member).isUndefined() ? QJsonValue(QJsonValue::Null)
                                                                    : yielded.value(member));
    PrintJson(QJsonDocument(document));
    // Throws after a failure, so the Ok below is returned on success only.
    result.PassOn();
    return ECliExit::Ok;
}

ECliExit RunPortCommand(const CParsedArgs& args, const std::vector<const char*>& members,
                        const PortCommandBody& body)
{
    return RunJsonCommand(args, args.Value("port"), members, body);
}
