#include "cli/JsonResult.h"

#include "cli/CliError.h"
#include "cli/JsonOutput.h"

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
    const auto failed = [&](ECliExit code, const std::exception& thrown) {
        result.code = code;
        result.text = thrown.what();
        result.error = std::current_exception();
    };
    try {
        result.text = body();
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
    const std::string prefix = port + ": ";
    return !port.empty() && text.starts_with(prefix) ? text.substr(prefix.size()) : text;
}

QJsonObject ResultObject(const std::string& port, ECliExit code, const std::string& text)
{
    return {{"port", QString::fromStdString(port)},
            {"exit_code", ExitValue(code)},
            {"result", QString::fromStdString(WithoutPort(port, text))}};
}

ECliExit RunPortCommand(const CParsedArgs& args, const PortCommandBody& body)
{
    if (!args.Has("json")) {
        body(nullptr);
        return ECliExit::Ok;
    }
    const std::string port = args.Value("port").value_or("");
    QJsonObject yielded;
    const SCommandResult result = CatchResult([&] { return body(&yielded); });
    QJsonObject object = ResultObject(port, result.code, result.text);
    for (auto it = yielded.begin(); it != yielded.end(); ++it)
        object.insert(it.key(), it.value());
    PrintJson(QJsonDocument(object));
    result.PassOn();
    return ECliExit::Ok;
}
