/*
 * Sends one firmware image to one or more terminals in parallel and reports how each port fared.
 * RunFlash first lets TakePlan check the arguments and load the image, so a bad option or an
 * unusable image ends the run before a worker starts. FlashAll then runs one thread per port; the
 * threads share the plan and the progress board, and each writes its own slot of the outcome
 * vector. After all have joined, RunFlash reports the outcomes in the order the ports were given
 * and returns the code of the first failed port.
 */
#include "cli/CliCommands.h"

#include "cli/CliError.h"
#include "cli/FlashJob.h"
#include "cli/JsonOutput.h"
#include "cli/JsonResult.h"
#include "cli/LineText.h"
#include "cli/Notice.h"
#include "firmware/platform/FirmwareFile.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <memory>
#include <set>
#include <thread>
#include <unistd.h>

namespace {
// The update advances on every acknowledge byte, so a line with stray 0x06
// bytes, or a terminal that acknowledges blocks it did not take, ends in
// success all the same.
constexpr const char* UNCHECKED_UPDATE_NOTE =
    "no --expect-version given: the update's success does not show that the terminal took the "
    "image; only a version check does";

// The caller owns the returned image. A failure leaves as a CCliError whose code tells the cause:
// ImageUnreadable for a file that cannot be read or is empty, ImageTooLarge for one that is too
// big.
std::unique_ptr<SFirmwareImage> LoadImage(const std::string& path)
{
    auto image = std::make_unique<SFirmwareImage>();
    const SFirmwareLoadResult result = LoadFirmwareFile(path, *image);
    switch (result.status) {
    case EFirmwareLoad::Ok:
        break;
    case EFirmwareLoad::CannotRead:
        throw CCliError(ECliExit::ImageUnreadable,
                        "cannot read firmware image " + path + ": " + result.problem.Cause());
    case EFirmwareLoad::TooLarge:
        throw CCliError(ECliExit::ImageTooLarge, FirmwareTooLargeText(path, CFlashJob::LANGUAGE));
    }
    // The load status does not settle this case, so an empty image is refused here and no job
    // starts with nothing to send.
    if (image->nFirmwareLen == 0)
        throw CCliError(ECliExit::ImageUnreadable, "firmware image " + path + " is empty");
    return image;
}

// Keeps the command line's order, which later fixes each port's progress row, its outcome slot and
// its place in the report.
std::vector<std::string> TakePorts(const CParsedArgs& args)
{
    std::vector<std::string> ports = args.Values("port");
    if (ports.empty())
        throw CUsageError("--port DEV is required");
    std::set<std::string> seen;
    // insert() gives false in .second for a path already seen. Without this check two threads
    // would work on the same path at once. Paths are compared as text.
    for (const std::string& port : ports)
        if (!seen.insert(port).second)
            throw CUsageError("--port " + port + " given twice");
    return ports;
}

// An option that is not given leaves its member at the default of SFlashOptions.
SFlashOptions TakeOptions(const CParsedArgs& args)
{
    SFlashOptions options;
    // The cast cuts off what is below a millisecond: 1.5 becomes 1500 ms and 0.0009 becomes 0 ms.
    const auto millis = [](double seconds) {
        return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    };
    if (const auto silence = args.Value("silence-timeout"))
        options.silenceTimeout = millis(ParseSeconds("silence-timeout", *silence));
    if (const auto listen = args.Value("listen"))
        options.listen = millis(ParseSeconds("listen", *listen));
    if (const auto expected = args.Value("expect-version")) {
        // Every line contains the empty text, so the version check would prove nothing.
        if (expected->empty())
            throw CUsageError("--expect-version needs a text");
        options.expectVersion = ToLineValue(*expected, "--expect-version");
    }
    return options;
}

// What a run is given; taken whole before anything is sent.
struct SFlashPlan {
    std::vector<std::string> ports;
    SFlashOptions options;
    // One copy serves all ports. The jobs are given a reference to it, so the plan must outlive
    // the workers.
    std::unique_ptr<SFirmwareImage> image;
};

// The ports come before the trace request, which needs them. The image is read last, so a mistake
// in the options is reported without touching the image file.
SFlashPlan TakePlan(const CParsedArgs& args)
{
    RequirePositionals(args, 1, "the firmware IMAGE");
    SFlashPlan plan;
    plan.ports = TakePorts(args);
    plan.options = TakeOptions(args);
    plan.options.trace = TakeTraceRequest(args, plan.ports);
    plan.image = LoadImage(args.Positionals()[0]);
    return plan;
}

// Every port at once, one thread each; the outcomes in the order given.
std::vector<SFlashOutcome> FlashAll(const SFlashPlan& plan)
{
    // Declared before the workers and finished after they are joined, because every job draws on
    // it. It writes to standard error, which leaves standard output to the results.
    CProgressBoard board(plan.ports, stderr, CProgressBoard::TerminalTakesCursorCodes(STDERR_FILENO));
    // Given its full size before the first thread starts. Each worker assigns only its own element
    // and the vector never grows, so the writes need no lock.
    std::vector<SFlashOutcome> outcomes(plan.ports.size());
    std::vector<std::thread> workers;
    for (std::size_t row = 0; row < plan.ports.size(); ++row)
        workers.emplace_back([&, row] {
            // An exception that left the thread function would end the whole process, so it
            // becomes this port's outcome and the other ports carry on. A CCliError keeps its own
            // exit code; any other standard exception counts as Failed.
            try {
                CFlashJob job(plan.ports[row], *plan.image, plan.options, board, row);
                outcomes[row] = job.Run();
            } catch (const CCliError& error) {
                outcomes[row] = {.code = error.Code(), .text = ShownMessage(error)};
            } catch (const std::exception& error) {
                outcomes[row] = {.code = ECliExit::Failed, .text = ShownMessage(error)};
            }
        });
    // The outcomes may be read only once every worker has ended.
    for (std::thread& worker : workers)
        worker.join();
    board.Finish();
    return outcomes;
}

void PrintOutcome(const std::string& port, const SFlashOutcome& outcome, int imageLen)
{
    const std::string shownPort = SafeText(port);
    if (outcome.code == ECliExit::Ok)
        std::printf("%s: ok: %s (%d bytes in %.1f s)\n", shownPort.c_str(), outcome.text.c_str(),
                    imageLen, outcome.seconds);
    else
        std::printf("%s: failed (exit %d): %s\n", shownPort.c_str(), ExitValue(outcome.code),
                    WithoutPort(shownPort, outcome.text).c_str());
}

// Also describes a port that was never started: RunFlash then passes an outcome with just code and
// text, and an image length of 0.
QJsonObject PortOutcome(const std::string& port, const SFlashOutcome& outcome, int imageLen,
                        bool bVersionChecked)
{
    QJsonObject object = OutcomeObject(port, outcome.code, outcome.text);
    object.insert("image_bytes", imageLen);
    object.insert("blocks", outcome.blocks);
    object.insert("resends", outcome.resends);
    // Rounded to milliseconds: 12.34567 becomes 12.346.
    object.insert("seconds", std::round(outcome.seconds * 1000) / 1000);
    object.insert("version_checked", bVersionChecked);
    object.insert("version", outcome.version ? QJsonValue(QString::fromStdString(*outcome.version))
                                             : QJsonValue(QJsonValue::Null));
    return object;
}

// The run's document: the exit code and a summary, the ports' outcomes in
// the order given.
void PrintFlashDocument(ECliExit code, const std::string& shownResult, const QJsonArray& ports)
{
    QJsonObject document = ResultDocument(std::nullopt, code, shownResult);
    document.insert("ports", ports);
    PrintJson(QJsonDocument(document));
}

// The noun follows the total and not the successes: "1 of 3 ports updated", but "0 of 1 port
// updated".
std::string RunSummary(const std::vector<SFlashOutcome>& outcomes)
{
    const auto good = std::count_if(outcomes.begin(), outcomes.end(),
                                    [](const SFlashOutcome& outcome) { return outcome.code == ECliExit::Ok; });
    return std::to_string(good) + " of " + std::to_string(outcomes.size()) +
           (outcomes.size() == 1 ? " port updated" : " ports updated");
}

ECliExit RunFlash(const CParsedArgs& args)
{
    const bool bJson = args.Has("json");
    SFlashPlan plan;
    // Holds a planning error as a value, so that the JSON document can be printed before the error
    // goes on. The empty text returned on success is not used.
    const SCommandResult planned = CatchResult([&] {
        plan = TakePlan(args);
        return std::string();
    });
    if (planned.error) {
        // Nothing was sent; every port given fails alike. A usage error gives no document.
        if (bJson && planned.code != ECliExit::Usage) {
            // The ports are taken from the arguments because the plan is still empty: a throw in
            // TakePlan comes before the assignment.
            QJsonArray list;
            for (const std::string& port : args.Values("port"))
                list.append(PortOutcome(port, {.code = planned.code, .text = planned.text}, 0,
                                        args.Has("expect-version")));
            PrintFlashDocument(planned.code, planned.text, list);
        }
        planned.PassOn();
    }

    const std::vector<SFlashOutcome> outcomes = FlashAll(plan);
    if (!plan.options.expectVersion)
        PrintNotice(UNCHECKED_UPDATE_NOTE);

    ECliExit result = ECliExit::Ok;
    QJsonArray list;
    for (std::size_t row = 0; row < plan.ports.size(); ++row) {
        if (bJson)
            list.append(PortOutcome(plan.ports[row], outcomes[row], plan.image->nFirmwareLen,
                                    plan.options.expectVersion.has_value()));
        else
            PrintOutcome(plan.ports[row], outcomes[row], plan.image->nFirmwareLen);
        // Only the first failure counts. With the codes 0, 12 and 9 in port order, the result is
        // 12.
        if (result == ECliExit::Ok)
            result = outcomes[row].code;
    }
    if (bJson)
        PrintFlashDocument(result, SafeText(RunSummary(outcomes)), list);
    std::fflush(stdout);
    return result;
}
}  // namespace

// Each option name here must match the one the functions above ask CParsedArgs for. The two flags
// after a name say whether the option takes a value and whether it may be repeated. The figures in
// the help are plain text and have to be changed by hand along with the code.
std::vector<SCliCommand> FlashCommands()
{
    return {{
        "flash",
        "flash --port DEV [--port DEV2 ...] [--silence-timeout S] [--expect-version TEXT]\n"
        "       [--listen S] [--json] IMAGE.bin",
        "update the firmware of one or more terminals in parallel",
        "IMAGE.bin holds at most 122880 bytes. Progress goes to standard error (one line per\n"
        "port redrawn on a terminal, plain lines otherwise); one result line per port goes to\n"
        "standard output. Exit 0 only when every port succeeded, otherwise the exit code of the\n"
        "first failed port in the order given. Only --expect-version shows that a terminal took\n"
        "the image: the update advances on every acknowledge byte, so without it the success\n"
        "is the terminal's word alone (a note on standard error says so).\n",
        {PortOption("a terminal to update; repeat for several, updated at once", true),
         {"silence-timeout", true, false,
          "give a terminal up after S seconds without a byte (default 10,\n"
          "exit 9), or without a block taken while it talks (exit 17)",
          "S"},
         {"expect-version", true, false,
          "after success send \"ver\\r\" and fail the port (exit 12)\n"
          "unless an answer line contains TEXT",
          "TEXT"},
         {"listen", true, false, "how long to wait for that answer (default 2)", "S"},
         {"json", false, false,
          "standard output holds only one JSON document instead: schema,\n"
          "port (null), exit_code, result and ports, an object per port in\n"
          "the order given: port, exit_code, result, image_bytes, blocks\n"
          "(acknowledged), resends (NAKs answered), seconds,\n"
          "version_checked and version (the matching answer line, null\n"
          "when none matched or none was asked for); also when the run\n"
          "fails before anything is sent"}},
        RunFlash,
    }};
}
