/*
 * Reads and sets a terminal's operating parameters and Wi-Fi settings, and copies both to and from
 * a JSON profile. The two sets of values are described as SValueGroup constants, so RunRead and
 * RunSet serve both. A set checks the given values first, then opens the port, reads the current
 * values where needed, merges and sends. The values live in the client's SParsetMembers, which a
 * read fills, ApplyGivenValues changes and a set sends. Results leave as text lines, or through a
 * QJsonObject pointer that is null without --json.
 */
#include "cli/CliCommands.h"

#include "cli/CliError.h"
#include "cli/FieldValueCheck.h"
#include "cli/JsonResult.h"
#include "cli/LineText.h"
#include "cli/ParamClient.h"
#include "cli/ParamProfile.h"
#include "cli/PortSession.h"
#include "cli/SecretInput.h"
#include "terminal/protocol/ParamFields.h"
#include "text/GbkCodec.h"

#include <QJsonObject>
#include <QString>

#include <cstdio>
#include <map>
#include <span>

namespace {
// Always eight characters, so the output does not show how long a password is.
constexpr const char* MASK = "********";

// Keyed by option name.
using GivenValues = std::map<std::string, std::string>;

// A value as shown: the terminal's text, or the mask for a password.
std::string ShownValue(const SParamField& field, const SParsetMembers& values, bool showSecrets)
{
    // field.member is a pointer to a data member, which lets one loop over a field table reach
    // every value by its row.
    const std::string& bytes = values.*field.member;
    // An empty password is shown as empty even without --show-secrets, so the reader can tell that
    // none is set.
    if (field.secret && !showSecrets && !bytes.empty())
        return MASK;
    return LineToUtf8Lossy(bytes);
}

// Keyed by option name in snake case, the exact text in JSON's escapes.
QJsonObject ValuesObject(std::span<const SParamField> fields, const SParsetMembers& values,
                         const CParsedArgs& args)
{
    // Masking applies to JSON as well as to text. An empty value still gets its key, with an empty
    // string.
    QJsonObject object;
    for (const SParamField& field : fields)
        object.insert(QString::fromLatin1(field.jsonKey),
                      QString::fromStdString(ShownValue(field, values, args.Has("show-secrets"))));
    return object;
}

// Labels are padded to 20 columns so the values line up; a longer label pushes its value to the
// right and is not cut.
void PrintValues(std::span<const SParamField> fields, const SParsetMembers& values,
                 const CParsedArgs& args)
{
    for (const SParamField& field : fields)
        std::printf("%-20s %s\n", field.cliLabel,
                    SafeText(ShownValue(field, values, args.Has("show-secrets"))).c_str());
}

// Where a value came from, as a refusal names it: its option, or for a
// secret the file or standard input it was read from.
std::string ValueSource(const CParsedArgs& args, const SParamField& field)
{
    // For a secret the more specific forms are tried first, so a refused password may be named
    // "--password-file pw.txt" or "--password-stdin" rather than the plain option, which was not
    // the one used.
    const std::string option = std::string("--") + field.option;
    if (field.secret && args.Has(std::string(field.option) + "-file"))
        return option + "-file " + *args.Value(std::string(field.option) + "-file");
    if (field.secret && args.Has(std::string(field.option) + "-stdin"))
        return option + "-stdin";
    return option;
}

// The values given on the command line, as line bytes, checked before anything is opened.
GivenValues TakeGivenValues(const CParsedArgs& args, std::span<const SParamField> fields,
                            const std::string& passwordPrompt)
{
    GivenValues given;
    for (const SParamField& field : fields) {
        // A secret can come from its option, a file or standard input, so it takes its own route;
        // every other value is read straight from its option.
        const std::optional<std::string> value =
            field.secret ? TakeSecretOption(args, field.option, passwordPrompt)
                         : args.Value(field.option);
        // An omitted option gets no entry, while one given as "--apn=" gets an entry with an empty
        // text. RunSet relies on this when it counts the entries, and ApplyGivenValues when it
        // decides what to keep.
        if (!value)
            continue;
        const std::string source = ValueSource(args, field);
        // Converted before the check, so that what is checked is the form that will be sent.
        const std::string line = ToLineValue(*value, source);
        CheckFieldValue(field, line, source);
        // Option names are unique only within a group: both groups have a "password". One map must
        // therefore never hold the values of both.
        given[field.option] = line;
    }
    if (given.empty())
        throw CUsageError("nothing to set: give at least one value");
    return given;
}

// An omitted option keeps the terminal's value. A value the terminal did not
// report (its field absent or empty in the answer) is not known, and sending
// it empty could wipe it, so it must be given.
void ApplyGivenValues(std::span<const SParamField> fields, const GivenValues& given,
                      SParsetMembers& values)
{
    // Gathered over all fields before anything is thrown, so one message names every missing
    // value, for example "--apn, --user".
    std::string unknown;
    for (const SParamField& field : fields) {
        const auto it = given.find(field.option);
        // A given value wins even when it is empty; this is how a user clears a setting on
        // purpose.
        if (it != given.end())
            values.*field.member = it->second;
        else if ((values.*field.member).empty())
            unknown += std::string(unknown.empty() ? "" : ", ") + "--" + field.option;
    }
    // By now some members of values may already hold given values, but only in memory. The caller
    // sends after this function returns, so a throw here leaves the terminal unchanged.
    if (!unknown.empty())
        throw CCliError(ECliExit::ValueRefused,
                        "the terminal's answer holds no value for " + unknown +
                            "; give it (\"--option=\" for an empty one), nothing was set");
}

// The success message; without --json (`json` null) printed as its line.
std::string Done(const CPortSession& session, const std::string& what, const QJsonObject* json)
{
    // With --json, standard output must hold nothing but the document, so the line is left out and
    // the text is only returned.
    if (!json)
        std::printf("%s: %s\n", SafeText(session.DevicePath()).c_str(), SafeText(what).c_str());
    return what;
}

// The parameters or the Wi-Fi settings, each with its own read and set request.
struct SValueGroup {
    // A view that owns nothing; the table behind it must live as long as the group.
    std::span<const SParamField> fields;
    const char* jsonKey;  // of the values in a --json result
    // Pointers to member functions, called on the client of the current session as
    // (client.*group.read)().
    std::string (CParamClient::*read)();
    std::string (CParamClient::*set)();
    const char* passwordPrompt;
    // Whether a set reads first even when every value is given; otherwise the
    // read only fills in what was omitted.
    bool readBeforeEverySet;
};

// Every params set begins with a read, even when all eleven values are given.
const SValueGroup PARAMS = {.fields = PARAM_FIELD_TABLE,
                            .jsonKey = "params",
                            .read = &CParamClient::ReadParams,
                            .set = &CParamClient::SetParams,
                            .passwordPrompt = "Terminal password: ",
                            .readBeforeEverySet = true};
// With both the SSID and the password given, a set goes out without a read. With only one of them,
// the other is first read from the terminal.
const SValueGroup WIFI = {.fields = WIFI_FIELD_TABLE,
                          .jsonKey = "wifi",
                          .read = &CParamClient::ReadWifi,
                          .set = &CParamClient::SetWifi,
                          .passwordPrompt = "Wi-Fi password: ",
                          .readBeforeEverySet = false};

// With --json, the values sent go into the result object under the group's key.
void AddValues(QJsonObject* json, const SValueGroup& group, const SParsetMembers& values,
               const CParsedArgs& args)
{
    // The null test sits here so that the set and load commands can call this with or without
    // --json.
    if (json)
        json->insert(group.jsonKey, ValuesObject(group.fields, values, args));
}

// The group's key is named ahead of the body because the document still holds it, as null, when
// the read fails before AddValues has run.
ECliExit RunRead(const CParsedArgs& args, const SValueGroup& group)
{
    return RunPortCommand(args, {group.jsonKey}, [&](QJsonObject* json) {
        RequirePositionals(args, 0, "");
        const std::string port = RequirePort(args);
        CPortSession session(port, OpenTrace(args, port));
        session.Open();
        CParamClient client(session);
        const std::string done = (client.*group.read)();
        // The values are kept in the client and not in the session, so the port can be released
        // before they are printed.
        session.Close();
        if (json)
            AddValues(json, group, client.Values(), args);
        else
            PrintValues(group.fields, client.Values(), args);
        return done;
    });
}

// Sends the whole group even when one value is given, so everything omitted must be known before
// the set.
ECliExit RunSet(const CParsedArgs& args, const SValueGroup& group)
{
    return RunPortCommand(args, {group.jsonKey}, [&](QJsonObject* json) {
        RequirePositionals(args, 0, "");
        // Done before the session is opened, so a refused value or a wait at the password prompt
        // does not keep the port busy.
        const GivenValues given = TakeGivenValues(args, group.fields, group.passwordPrompt);
        const std::string port = RequirePort(args);
        CPortSession session(port, OpenTrace(args, port));
        session.Open();
        CParamClient client(session);
        // The map has at most one entry per field, so a smaller size means that something was
        // omitted: one of the two Wi-Fi values gives 1 < 2 and causes a read. Without a read,
        // ApplyGivenValues overwrites every field of the group.
        if (group.readBeforeEverySet || given.size() < group.fields.size())
            (client.*group.read)();
        // Has to stand between the read and the set. Before the read, the terminal's answer would
        // replace the values just given.
        ApplyGivenValues(group.fields, given, client.Values());
        const std::string done = (client.*group.set)();
        session.Close();
        // Taken from the client after the merge, so the document shows the kept values along with
        // the given ones.
        AddValues(json, group, client.Values(), args);
        return Done(session, done, json);
    });
}

// Has no --json form, so it does not go through RunPortCommand, and its errors pass straight to
// the caller.
ECliExit RunParamsSave(const CParsedArgs& args)
{
    RequirePositionals(args, 1, "the profile FILE");
    const std::string path = args.Positionals()[0];
    const std::string port = RequirePort(args);
    CPortSession session(port, OpenTrace(args, port));
    session.Open();
    CParamClient client(session);
    // Both reads fill the same SParsetMembers, which then goes into the profile as a whole.
    client.ReadParams();
    client.ReadWifi();
    session.Close();
    // Written only after both reads, so a read that throws leaves a file already at this path as
    // it was.
    SaveProfileFile(path, client.Values());
    std::printf("%s: profile saved to %s\n", SafeText(session.DevicePath()).c_str(), SafeText(path).c_str());
    return ECliExit::Ok;
}

// Replaces both groups without reading the terminal first, since nothing is merged: a profile has
// to hold every key.
ECliExit RunParamsLoad(const CParsedArgs& args)
{
    return RunPortCommand(args, {PARAMS.jsonKey, WIFI.jsonKey}, [&](QJsonObject* json) {
        RequirePositionals(args, 1, "the profile FILE");
        const std::string path = args.Positionals()[0];
        SParsetMembers profile;
        // Loaded before the port is opened, so a profile that is refused sends nothing.
        LoadProfileFile(path, profile);
        const std::string port = RequirePort(args);
        CPortSession session(port, OpenTrace(args, port));
        session.Open();
        CParamClient client(session);
        client.Values() = profile;
        // The groups go out as two requests, parameters first. If the Wi-Fi request fails, the
        // parameters have already been sent.
        client.SetParams();
        client.SetWifi();
        session.Close();
        AddValues(json, PARAMS, profile, args);
        AddValues(json, WIFI, profile, args);
        return Done(session, "profile " + path + " written", json);
    });
}

// --json and --show-secrets of the commands that send values.
const SOptionDef RESULT_JSON = {"json", false, false,
                                "print one JSON document instead: schema, port, exit_code,\n"
                                "result and the values sent (null when nothing was sent); on\n"
                                "failure too"};
const SOptionDef RESULT_SECRETS = {"show-secrets", false, false, "show passwords in it instead of ********"};

// The set commands' options: one for each value; a secret also from a file or
// standard input.
std::vector<SOptionDef> ValueOptions(std::span<const SParamField> fields)
{
    std::vector<SOptionDef> options = {PortOption(), RESULT_JSON, RESULT_SECRETS};
    for (const SParamField& field : fields) {
        const std::string name = field.option;
        if (!field.secret) {
            // field.number only picks the placeholder shown in the help; the value itself is
            // checked in TakeGivenValues.
            options.push_back({name, true, false, field.cliLabel, field.number ? "N" : "TEXT"});
            continue;
        }
        options.push_back({name, true, false,
                           std::string(field.cliLabel) + " (stands in the shell history and the process list)",
                           "TEXT"});
        // The suffixes "-file" and "-stdin" are also put together in ValueSource, so they have to
        // change in both places.
        options.push_back({name + "-file", true, false, "the first line of FILE", "FILE"});
        options.push_back({name + "-stdin", false, false,
                           "one line from standard input (asked with echo off on a terminal)"});
    }
    return options;
}
}  // namespace

// The read and set commands differ only in the group their lambda passes on. PARAMS and WIFI are
// constants at namespace scope, so the lambdas need no capture and stay valid after this function
// returns.
std::vector<SCliCommand> ParamCommands()
{
    // RESULT_JSON does not fit here: its help speaks of the values sent, while a read's document
    // holds the values found.
    const std::vector<SOptionDef> readOptions = {
        PortOption(),
        {"json", false, false,
         "print one JSON document instead: schema, port, exit_code, result\n"
         "and the values keyed by the set command's option names in snake\n"
         "case, the exact text with control characters as JSON escapes\n"
         "(\\u001b); null when the read failed"},
        {"show-secrets", false, false, "print passwords instead of ********"}};
    const std::vector<SOptionDef> fileOptions = {PortOption()};
    const std::vector<SOptionDef> loadOptions = {PortOption(), RESULT_JSON, RESULT_SECRETS};
    return {
        {"params read", "params read --port DEV [--json] [--show-secrets]",
         "read the eleven operating parameters", "", readOptions,
         [](const CParsedArgs& args) { return RunRead(args, PARAMS); }},
        {"params set",
         "params set --port DEV [--ip TEXT] [--server-port TEXT] [--apn TEXT] [--user TEXT]\n"
         "       [--password TEXT | --password-file FILE | --password-stdin] [--rpm N]\n"
         "       [--temperature N] [--interval N] [--angle N] [--over-speed N] [--over-speed-time N]\n"
         "       [--json [--show-secrets]]",
         "set operating parameters; omitted ones keep the terminal's value",
         "The parameters are read first; the options given replace their values and all\n"
         "eleven are set. N is a whole number (digits, \"-\" allowed before them); ranges as\n"
         "in the window: --rpm 1000~15000, --temperature 0~150, --interval 5~1000,\n"
         "--angle 5~300. No value may hold , * $ or a control byte (CR, LF, tab, ESC, DEL...),\n"
         "which the set sentence cannot carry. A value refused for any of these exits 6\n"
         "before the port is opened.\n",
         ValueOptions(PARAM_FIELD_TABLE),
         [](const CParsedArgs& args) { return RunSet(args, PARAMS); }},
        {"params save", "params save --port DEV FILE",
         "save the parameters and Wi-Fi settings to a JSON profile",
         "FILE holds passwords and is written readable by its owner only (mode 0600).\n",
         fileOptions, RunParamsSave},
        {"params load", "params load --port DEV [--json [--show-secrets]] FILE",
         "write a JSON profile's parameters and Wi-Fi settings to the terminal",
         "The profile must hold every key (see params save); nothing is sent when it is invalid\n"
         "(exit 13) or holds a value params set or wifi set would refuse (exit 6). A profile\n"
         "in the old form (\"marvane-profile\": 1, keys with hyphens) still loads, with a\n"
         "notice on standard error; params save writes the new form.\n",
         loadOptions, RunParamsLoad},
        {"wifi read", "wifi read --port DEV [--json] [--show-secrets]",
         "read the Wi-Fi SSID and password", "", readOptions,
         [](const CParsedArgs& args) { return RunRead(args, WIFI); }},
        {"wifi set",
         "wifi set --port DEV [--ssid TEXT] [--password TEXT | --password-file FILE | --password-stdin]\n"
         "       [--json [--show-secrets]]",
         "set the Wi-Fi settings; an omitted one keeps the terminal's value",
         "Neither value may hold , * $ or a control byte (CR, LF, tab, ESC, DEL...), which\n"
         "the set sentence cannot carry (exit 6 before the port is opened).\n",
         ValueOptions(WIFI_FIELD_TABLE),
         [](const CParsedArgs& args) { return RunSet(args, WIFI); }},
    };
}
