/*
 * Explains a recorded line trace on standard output, as text or as one JSON document. The command
 * reads the file piece by piece into the reader, which drives the explainer, which in turn hands
 * the header and the explained events to the chosen output as they come. The output is closed
 * last, after success, damage or a failed read alike, and before the error is thrown. The outputs
 * remember only what they need to know about what is already printed.
 */
#include "cli/CliCommands.h"

#include "cli/CliError.h"
#include "cli/JsonOutput.h"
#include "cli/JsonResult.h"
#include "cli/LineText.h"
#include "cli/Notice.h"
#include "cli/TraceInput.h"
#include "text/GbkCodec.h"
#include "trace/protocol/TraceExplain.h"
#include "trace/protocol/TraceReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstdio>
#include <memory>

namespace {
// What a trace's explanation is printed as: lines for a reader, or one JSON
// document written as the events come, so that memory stays bounded.
class ITraceOutput : public IExplainedEventSink {
public:
    // The end: the summary, what is wrong with the file if anything, and
    // the outcome as the exit code and its message.
    virtual void Close(const STraceSummary* summary, const std::optional<STraceDamage>& damage, ECliExit code,
                       const std::string& shownResult) = 0;
};

const char* KindName(EExplainedKind kind)
{
    switch (kind) {
    case EExplainedKind::Sentence:
        return "sentence";
    case EExplainedKind::Block:
        return "block";
    case EExplainedKind::Control:
        return "control";
    case EExplainedKind::Command:
        return "command";
    case EExplainedKind::Mark:
        return "mark";
    case EExplainedKind::Text:
        return "text";
    case EExplainedKind::Bytes:
        return "bytes";
    case EExplainedKind::Note:
        return "note";
    case EExplainedKind::State:
        return "state";
    case EExplainedKind::Purge:
        return "purge";
    case EExplainedKind::Timeout:
        return "timeout";
    case EExplainedKind::Outcome:
        return "outcome";
    case EExplainedKind::Gap:
        return "gap";
    }
    // The switch has no default, so a compiler can warn about a kind added without a name. A value
    // outside the enum ends up here.
    return "note";
}

// Null stands for an event without a check; EventJson turns it into a JSON null.
const char* CheckName(ETraceCheck check)
{
    switch (check) {
    case ETraceCheck::Ok:
        return "ok";
    case ETraceCheck::Bad:
        return "bad";
    case ETraceCheck::Fixed:
        return "fixed";
    case ETraceCheck::Masked:
        return "masked";
    case ETraceCheck::None:
        break;
    }
    return nullptr;
}

// Milliseconds and seconds to the microsecond.
std::string Decimal(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// The division is done in floating point to keep the fraction: 1234 us gives 1.234, where integer
// division would give 1.
double Ms(int64_t us)
{
    return static_cast<double>(us) / 1000.0;
}

std::string FieldValueText(const SExplainedField& field)
{
    // Masking is tested before emptiness, so a masked field shows its byte count and not its
    // value, even when the value is empty. With 6 bytes and the note "n" the result is "********
    // (6 bytes, masked) (n)".
    const std::string value = field.bMasked ? "******** (" + std::to_string(field.nBytes) + " bytes, masked)"
                              : field.strValue.empty() ? "(empty)"
                                                       : field.strValue;
    return field.strNote.empty() ? value : value + " (" + field.strNote + ")";
}

// The end of the explanation in words; shared by both outputs' results.
std::string SummaryText(const STraceSummary& summary)
{
    std::string text = std::to_string(summary.nBlocks) + " blocks, " + std::to_string(summary.nResends) +
                       " resent; " + std::to_string(summary.nTimeouts) +
                       (summary.nTimeouts == 1 ? " time-out; " : " time-outs; ");
    // The median alone decides the branch, yet p99Us is read too, so whoever fills the summary
    // must set both together.
    if (summary.medianUs)
        text += "turnaround median " + Decimal(Ms(*summary.medianUs)) + " ms, p99 " +
                Decimal(Ms(*summary.p99Us)) + " ms (" + std::to_string(summary.nTurnarounds) + " answers); ";
    else
        text += "no block answered; ";
    // A missing duration reads as "0.000 s" here, while SummaryJson gives null for it. 2500000 us
    // comes out as "2.500 s".
    text += std::to_string(summary.nBytesWritten) + " bytes written, " + std::to_string(summary.nBytesRead) +
            " read; " + Decimal(summary.durationUs ? static_cast<double>(*summary.durationUs) / 1e6 : 0.0) +
            " s from the first record to the last";
    return text;
}

std::string EndText(const STraceSummary& summary)
{
    // The end record is tested first, so a trace that has one is reported as ended even if bFull
    // is set as well.
    if (summary.bEnded)
        return "the trace ends with its end record";
    if (summary.bFull)
        return "the trace reached its size bound (--trace-max): what came later is not in it";
    return "the trace ends without its end record: the program was stopped, or is still writing it";
}

class CTraceTextOutput final : public ITraceOutput {
public:
    void OnTraceHeader(const STraceHeader& header) override
    {
        std::printf("trace of %s %s; times in zone %s\n", SafeText(header.strProgram).c_str(),
                    SafeText(header.strVersion).c_str(), SafeText(header.strZone).c_str());
    }

    void OnExplainedEvent(const SExplainedEvent& event) override
    {
        // The stamp must be ten characters of date, one separator and then the time. The date is
        // printed as a heading when it changes, and the event lines carry the time alone. A stamp
        // shorter than 11 characters would make substr(11) below throw std::out_of_range.
        const std::string date = event.strStamp.substr(0, 10);
        if (date != m_strDate) {
            std::printf("%s\n", date.c_str());
            m_strDate = date;
        }
        // An event with no direction gets a blank, so that the text column stays aligned.
        const char* direction = event.direction == ETraceDirection::Written ? ">"
                                : event.direction == ETraceDirection::Read  ? "<"
                                                                            : " ";
        std::printf("%6d  %s  %s  %s\n", event.nLine, event.strStamp.substr(11).c_str(), direction,
                    SafeText(event.strText).c_str());
        // The empty string padded to width 30 is the indent that sets the fields under their
        // event.
        for (const SExplainedField& field : event.fields)
            std::printf("%*s%2d %s: %s\n", 30, "", field.nNumber, field.strName.c_str(),
                        SafeText(FieldValueText(field)).c_str());
    }

    void Close(const STraceSummary* summary, const std::optional<STraceDamage>& damage, ECliExit,
               const std::string&) override
    {
        // There is no summary when the file could not be opened. Nothing is printed then, and the
        // error thrown by RunTraceShow carries the message.
        if (!summary)
            return;
        std::printf("summary: %s\n", SummaryText(*summary).c_str());
        // Said here too, for whoever keeps only the explanation.
        if (damage)
            std::printf("damaged at line %d: %s; the explanation stops before it\n", damage->nLine,
                        SafeText(damage->strProblem).c_str());
        else
            std::printf("%s\n", EndText(*summary).c_str());
        std::fflush(stdout);
    }

private:
    // The date of the last heading; it starts empty, so the first event prints its date.
    std::string m_strDate;
};

// The scale is the number of microseconds in the unit wanted: 1500 with 1000.0 gives 1.5 ms,
// 2500000 with 1e6 gives 2.5 s. A missing time becomes null, which keeps it apart from a measured
// 0.
QJsonValue OrNull(const std::optional<int64_t>& us, double scale)
{
    return us ? QJsonValue(static_cast<double>(*us) / scale) : QJsonValue(QJsonValue::Null);
}

// QJsonValue has no constructor for long, so the cast picks the 64-bit integer one.
QJsonValue OrNull(const std::optional<long>& value)
{
    return value ? QJsonValue(static_cast<qint64>(*value)) : QJsonValue(QJsonValue::Null);
}

// Empty and absent are the same thing to a reader of the JSON: both are null.
QJsonValue TextOrNull(const std::string& text)
{
    return text.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(QString::fromStdString(text));
}

QJsonObject EventJson(const SExplainedEvent& event)
{
    QJsonValue fields(QJsonValue::Null);
    // Other kinds keep null for their fields, while a sentence without fields gets an empty array.
    // A masked field has a null value but still tells its byte count.
    if (event.kind == EExplainedKind::Sentence) {
        QJsonArray items;
        for (const SExplainedField& field : event.fields)
            items.append(QJsonObject{
                {"number", field.nNumber},
                {"name", QString::fromStdString(field.strName)},
                {"value", field.bMasked ? QJsonValue(QJsonValue::Null)
                                        : QJsonValue(QString::fromStdString(field.strValue))},
                {"masked", field.bMasked},
                {"bytes", static_cast<qint64>(field.nBytes)},
                {"note", TextOrNull(field.strNote)}});
        fields = items;
    }
    const char* check = CheckName(event.check);
    // The program's own words (notes) name things on this machine: shown form.
    const bool data = event.direction != ETraceDirection::None;
    // QJsonObject sorts its keys, so the members are printed by name and not in this order. A null
    // block, resent or time means not known or not applicable, which differs from 0 or false.
    return {{"line", event.nLine},
            {"time", QString::fromStdString(event.strStamp)},
            {"direction", event.direction == ETraceDirection::Written ? QJsonValue("written")
                          : event.direction == ETraceDirection::Read  ? QJsonValue("read")
                                                                      : QJsonValue(QJsonValue::Null)},
            {"kind", KindName(event.kind)},
            {"name", QString::fromStdString(data ? event.strName : SafeText(event.strName))},
            {"text", QString::fromStdString(data ? event.strText : SafeText(event.strText))},
            {"hex", TextOrNull(event.strHex)},
            {"fields", fields},
            {"check", check ? QJsonValue(check) : QJsonValue(QJsonValue::Null)},
            {"check_expected", TextOrNull(event.strExpected)},
            {"check_got", TextOrNull(event.strGot)},
            {"block", event.block ? QJsonValue(*event.block) : QJsonValue(QJsonValue::Null)},
            {"resent", event.resent ? QJsonValue(*event.resent) : QJsonValue(QJsonValue::Null)},
            {"turnaround_ms", OrNull(event.turnaroundUs, 1000.0)},
            {"gap_s", OrNull(event.gapUs, 1e6)},
            {"purged_in", OrNull(event.pendingIn)},
            {"purged_out", OrNull(event.pendingOut)}};
}

QJsonObject SummaryJson(const STraceSummary& summary)
{
    // The byte counts are cast to a signed 64-bit integer, a type QJsonValue takes. Times that
    // were not measured are null.
    return {{"records", summary.nRecords},
            {"blocks", summary.nBlocks},
            {"resends", summary.nResends},
            {"timeouts", summary.nTimeouts},
            {"turnarounds", summary.nTurnarounds},
            {"turnaround_median_ms", OrNull(summary.medianUs, 1000.0)},
            {"turnaround_p99_ms", OrNull(summary.p99Us, 1000.0)},
            {"bytes_written", static_cast<qint64>(summary.nBytesWritten)},
            {"bytes_read", static_cast<qint64>(summary.nBytesRead)},
            {"duration_s", OrNull(summary.durationUs, 1e6)},
            {"ended", summary.bEnded},
            {"full", summary.bFull},
            {"secrets", summary.bSecrets}};
}

// One JSON document of the common schema, written as it goes: its members
// are printed one by one and the events as the items of one array, so a
// trace of any length needs the memory of one event.
class CTraceJsonOutput final : public ITraceOutput {
public:
    explicit CTraceJsonOutput(const std::string& path) : m_strPath(path) {}

    // The header has to arrive before the first event: Begin works once, and a later header would
    // be ignored.
    void OnTraceHeader(const STraceHeader& header) override { Begin(&header); }

    void OnExplainedEvent(const SExplainedEvent& event) override
    {
        // Opens the document for a trace whose events come without a header; after a header it
        // does nothing.
        Begin(nullptr);
        // The comma goes before each item except the first, because whether another event follows
        // is not known when one is written.
        std::fputs(m_bFirstEvent ? "\n        " : ",\n        ", stdout);
        m_bFirstEvent = false;
        Print(JsonDocumentText(QJsonDocument(EventJson(event)), QJsonDocument::Compact));
    }

    void Close(const STraceSummary* summary, const std::optional<STraceDamage>& damage, ECliExit code,
               const std::string& shownResult) override
    {
        // Without a header or events the document is still unopened here, as after a failed open.
        // Opening it now makes the output a complete document with nulls and an empty event array.
        Begin(nullptr);
        // With no events the bracket follows the opening one directly and gives "[]".
        std::fputs(m_bFirstEvent ? "]" : "\n    ]", stdout);
        Member("summary", summary ? QJsonValue(SummaryJson(*summary)) : QJsonValue(QJsonValue::Null));
        Member("damage", damage ? QJsonValue(QJsonObject{{"line", damage->nLine},
                                                         {"problem", QString::fromStdString(damage->strProblem)}})
                                : QJsonValue(QJsonValue::Null));
        // The outcome is known only once the whole file has been read, so it stands after the
        // events.
        Member("exit_code", ExitValue(code));
        Member("result", QString::fromStdString(shownResult));
        std::fputs("\n}\n", stdout);
        std::fflush(stdout);
    }

private:
    // The members before the events, once: the header's, or nulls when the
    // file has none.
    void Begin(const STraceHeader* header)
    {
        if (m_bBegun)
            return;
        m_bBegun = true;
        std::fputs("{", stdout);
        // Without a header the argument is ignored and the member is null, so the empty strings
        // passed below are not printed.
        const auto text = [&](const std::string& value) {
            return header ? QJsonValue(QString::fromStdString(SafeText(value))) : QJsonValue(QJsonValue::Null);
        };
        Member("schema", JSON_SCHEMA);
        Member("port", QJsonValue(QJsonValue::Null));
        Member("file", ShownJson(m_strPath));
        Member("program", text(header ? header->strProgram : ""));
        Member("program_version", text(header ? header->strVersion : ""));
        Member("zone", text(header ? header->strZone : ""));
        // The array is left open for OnExplainedEvent to fill and Close to end. The leading comma
        // can be fixed because members have already been printed above.
        std::fputs(",\n    \"events\": [", stdout);
    }

    void Member(const char* key, const QJsonValue& value)
    {
        // Wrapping the pair in an object leaves the quoting and escaping to Qt: {"line":5} is cut
        // to "line":5. The cut drops exactly one character at each end, so JsonDocumentText must
        // return nothing beyond the braces, not even a line end. Writing members singly also keeps
        // them in call order, unsorted.
        const std::string object = JsonDocumentText(QJsonDocument(QJsonObject{{key, value}}), QJsonDocument::Compact);
        std::fputs(m_bFirstMember ? "\n    " : ",\n    ", stdout);
        m_bFirstMember = false;
        // Without the object's braces.
        Print(object.substr(1, object.size() - 2));
    }

    // Written by length and not as a format, so a percent sign in the trace's text is printed as
    // it is.
    static void Print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

    const std::string m_strPath;
    bool m_bBegun = false;
    bool m_bFirstMember = true;
    bool m_bFirstEvent = true;
};

ECliExit RunTraceShow(const CParsedArgs& args)
{
    // This must come first, since the next line takes the first positional without looking.
    RequirePositionals(args, 1, "FILE");
    const std::string path = args.Positionals()[0];
    // The output is made before the file is opened, so that with --json a failed open still yields
    // a document.
    std::unique_ptr<ITraceOutput> output;
    if (args.Has("json"))
        output = std::make_unique<CTraceJsonOutput>(path);
    else
        output = std::make_unique<CTraceTextOutput>();

    CTraceInput file;
    if (const SSysError problem = file.Open(path)) {
        const CCliError error(ECliExit::FileError, "cannot read trace " + path + ": " + problem.Cause());
        output->Close(nullptr, std::nullopt, error.Code(), ShownMessage(error));
        throw error;
    }
    // Each object is handed to the next, so they are declared in this order and destroyed in
    // reverse.
    const CGbkCodec codec;
    CTraceExplainer explainer(codec, *output);
    CTraceReader reader(explainer);
    std::string piece;
    SSysError readError;
    // The loop ends at damage, at a failed read or at an empty piece, which is the end of the
    // file. Damage is tested before reading, so nothing more is read after it.
    while (!reader.Damage()) {
        readError = file.Read(piece);
        if (readError || piece.empty())
            break;
        reader.Feed(piece);
    }
    // A failed read is not the end of the file, so the reader is not told that its input is
    // complete.
    if (!readError)
        reader.Finish();
    // Also runs after damage or a failed read, and before the summary is taken, so what was read
    // until then is still summed up.
    explainer.Finish();
    const STraceSummary summary = explainer.Summary();

    std::optional<CCliError> error;
    // A read error and damage cannot both be present: a read is tried only while there is no
    // damage, and after a failed one nothing more is fed.
    if (readError) {
        error.emplace(ECliExit::FileError, "cannot read trace " + path + " after " +
                                               std::to_string(reader.Records()) + " records: " + readError.Cause());
    } else if (const std::optional<STraceDamage>& damage = reader.Damage()) {
        error.emplace(ECliExit::TraceDamaged, path + ": line " + std::to_string(damage->nLine) + ": " +
                                                  damage->strProblem + "; the explanation stops before it");
    }
    const std::string result = error ? ShownMessage(*error)
                                     : SafeText(path) + ": " + std::to_string(summary.nRecords) + " records; " +
                                           EndText(summary);
    // Closing comes before the throw: the JSON document must get its last members and its brace,
    // and it carries the same exit code as the error.
    output->Close(&summary, reader.Damage(), error ? error->Code() : ECliExit::Ok, result);
    if (error)
        throw *error;
    return ECliExit::Ok;
}
}  // namespace

std::vector<SCliCommand> TraceCommands()
{
    // The help text gives exit codes as numbers and lists the JSON members, so it must be kept in
    // step with ECliExit and CTraceJsonOutput.
    return {
        {"trace show", "trace show FILE [--json]",
         "explain a line trace: sentences by field, blocks, answers, marks, notes, a summary",
         "Reads the trace recorded with --trace as far as it goes: a line that is no\n"
         "record (a damaged or cut file) ends it with exit 19, after the explanation up\n"
         "to it and the summary; a file that cannot be read is exit 13.\n",
         {{"json", false, false,
           "print one JSON document instead: schema, port (null), exit_code,\n"
           "result, file, program, program_version, zone, events (one object\n"
           "an event), summary, damage (line and problem, or null)"}},
         RunTraceShow},
    };
}
