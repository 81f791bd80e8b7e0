/*
 * Compares JSON documents with tables of the members they must have and gathers each mismatch as a
 * line of text that starts with its path. DocumentSchema finds the table for a command, and
 * SchemaProblems applies it to an object. SchemaProblems hands each member to CheckValue, which
 * calls back into SchemaProblems for nested objects, so tables nest by pointing at one another.
 * Checking goes on after a mismatch, so one run can report several; an empty list means the
 * document fits.
 */
#include "tests/cli/JsonSchema.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace {
// Gives the single bit for the value's type, to be tested against a mask of allowed types. An
// undefined value gives 0, which no mask can match, so CheckValue reports it.
unsigned TypeOf(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return JSON_STRING;
    case QJsonValue::Double:
        return JSON_NUMBER;
    case QJsonValue::Bool:
        return JSON_BOOL;
    case QJsonValue::Null:
        return JSON_NULL;
    case QJsonValue::Array:
        return JSON_ARRAY;
    case QJsonValue::Object:
        return JSON_OBJECT;
    case QJsonValue::Undefined:
        break;
    }
    return 0;
}

// The empty test must come first, since front() needs a character. The first character must be a
// letter: "turnaround_p99_ms" passes, while "exitCode", "_port" and "9x" do not.
bool IsSnakeCase(const std::string& key)
{
    return !key.empty() && key.front() >= 'a' && key.front() <= 'z' &&
           std::all_of(key.begin(), key.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

// The object schema serves the value itself or, if the value is an array, its items; itemTypes
// matters for arrays alone. Problems are appended to the caller's list.
void CheckValue(const QJsonValue& value, unsigned types, const SObjectSchema* object, unsigned itemTypes,
                const std::string& path, std::vector<std::string>& problems)
{
    const unsigned type = TypeOf(value);
    // A value of the wrong type gets this one problem and is not descended into. A permitted null
    // passes here and has nothing further to check.
    if ((type & types) == 0) {
        problems.push_back(path + ": of a type not allowed");
        return;
    }
    // Without a schema an object is accepted whatever its members are.
    if (type == JSON_OBJECT && object) {
        const std::vector<std::string> nested = SchemaProblems(value, *object, path);
        problems.insert(problems.end(), nested.begin(), nested.end());
    }
    if (type == JSON_ARRAY) {
        const QJsonArray items = value.toArray();
        // Items get an itemTypes of 0, so an array directly inside an array would have each of its
        // items reported. Arrays within objects within arrays work, because SchemaProblems takes
        // the masks afresh from the inner table. The index goes into the path, as in
        // "ports[0].usb".
        for (qsizetype i = 0; i < items.size(); ++i)
            CheckValue(items[i], itemTypes, object, 0, path + "[" + std::to_string(i) + "]", problems);
    }
}

// Null is allowed as a value, but the key must still be present: SchemaProblems reports an absent
// one as missing.
constexpr unsigned TEXT_OR_NULL = JSON_STRING | JSON_NULL;

// Puts the members shared by the documents in front of the command's own. Their order has no
// effect on the check, which looks members up by key.
SObjectSchema Common(std::vector<SMemberSchema> own)
{
    SObjectSchema schema{{{"schema", JSON_NUMBER},
                          {"port", TEXT_OR_NULL},
                          {"exit_code", JSON_NUMBER},
                          {"result", JSON_STRING}}};
    schema.members.insert(schema.members.end(), own.begin(), own.end());
    return schema;
}

// Numeric settings are strings here too, so an rpm of 2000 must appear as "2000" in quotes; a bare
// JSON number is reported as a type not allowed.
const SObjectSchema PARAMS_VALUES = {{{"ip", JSON_STRING},
                                      {"server_port", JSON_STRING},
                                      {"apn", JSON_STRING},
                                      {"user", JSON_STRING},
                                      {"password", JSON_STRING},
                                      {"rpm", JSON_STRING},
                                      {"temperature", JSON_STRING},
                                      {"interval", JSON_STRING},
                                      {"angle", JSON_STRING},
                                      {"over_speed", JSON_STRING},
                                      {"over_speed_time", JSON_STRING}}};
const SObjectSchema WIFI_VALUES = {{{"ssid", JSON_STRING}, {"password", JSON_STRING}}};
const SObjectSchema PORT_ENTRY = {{{"device", JSON_STRING},
                                   {"real_device", TEXT_OR_NULL},
                                   {"by_id", TEXT_OR_NULL},
                                   {"name", TEXT_OR_NULL},
                                   {"friendly_name", TEXT_OR_NULL},
                                   {"description", TEXT_OR_NULL},
                                   {"usb", JSON_BOOL},
                                   {"vendor_id", TEXT_OR_NULL},
                                   {"product_id", TEXT_OR_NULL},
                                   {"serial_number", TEXT_OR_NULL},
                                   {"manufacturer", TEXT_OR_NULL},
                                   {"state", JSON_STRING},
                                   {"latency_timer_ms", JSON_NUMBER | JSON_NULL}}};
const SObjectSchema FLASH_ENTRY = {{{"port", JSON_STRING},
                                    {"exit_code", JSON_NUMBER},
                                    {"result", JSON_STRING},
                                    {"image_bytes", JSON_NUMBER},
                                    {"blocks", JSON_NUMBER},
                                    {"resends", JSON_NUMBER},
                                    {"seconds", JSON_NUMBER},
                                    {"version_checked", JSON_BOOL},
                                    {"version", TEXT_OR_NULL}}};

const SObjectSchema TRACE_FIELD = {{{"number", JSON_NUMBER},
                                    {"name", JSON_STRING},
                                    {"value", TEXT_OR_NULL},
                                    {"masked", JSON_BOOL},
                                    {"bytes", JSON_NUMBER},
                                    {"note", TEXT_OR_NULL}}};
// The fields member leads one level deeper: an array whose items are objects checked against
// TRACE_FIELD, giving paths such as "events[2].fields[0].name". TRACE_FIELD has to be declared
// above for its address to be taken here.
const SObjectSchema TRACE_EVENT = {{{"line", JSON_NUMBER},
                                    {"time", JSON_STRING},
                                    {"direction", TEXT_OR_NULL},
                                    {"kind", JSON_STRING},
                                    {"name", JSON_STRING},
                                    {"text", JSON_STRING},
                                    {"hex", TEXT_OR_NULL},
                                    {"fields", JSON_ARRAY | JSON_NULL, &TRACE_FIELD, JSON_OBJECT},
                                    {"check", TEXT_OR_NULL},
                                    {"check_expected", TEXT_OR_NULL},
                                    {"check_got", TEXT_OR_NULL},
                                    {"block", JSON_NUMBER | JSON_NULL},
                                    {"resent", JSON_BOOL | JSON_NULL},
                                    {"turnaround_ms", JSON_NUMBER | JSON_NULL},
                                    {"gap_s", JSON_NUMBER | JSON_NULL},
                                    {"purged_in", JSON_NUMBER | JSON_NULL},
                                    {"purged_out", JSON_NUMBER | JSON_NULL}}};
const SObjectSchema TRACE_SUMMARY = {{{"records", JSON_NUMBER},
                                      {"blocks", JSON_NUMBER},
                                      {"resends", JSON_NUMBER},
                                      {"timeouts", JSON_NUMBER},
                                      {"turnarounds", JSON_NUMBER},
                                      {"turnaround_median_ms", JSON_NUMBER | JSON_NULL},
                                      {"turnaround_p99_ms", JSON_NUMBER | JSON_NULL},
                                      {"bytes_written", JSON_NUMBER},
                                      {"bytes_read", JSON_NUMBER},
                                      {"duration_s", JSON_NUMBER | JSON_NULL},
                                      {"ended", JSON_BOOL},
                                      {"full", JSON_BOOL},
                                      {"secrets", JSON_BOOL}}};
const SObjectSchema TRACE_DAMAGE = {{{"line", JSON_NUMBER}, {"problem", JSON_STRING}}};

// Null is accepted in place of the whole section, but a section that is present must have all of
// its values. The schemas hold pointers to the value tables, which therefore have to live as long
// as the schemas do.
const SMemberSchema PARAMS = {"params", JSON_OBJECT | JSON_NULL, &PARAMS_VALUES};
const SMemberSchema WIFI = {"wifi", JSON_OBJECT | JSON_NULL, &WIFI_VALUES};

// Both statics are built on the first call and kept until the program ends, so references into the
// map stay valid. The entries copy PARAMS and WIFI, so that first call must come after those
// constants are initialised, as it does from a running test.
const std::map<std::string, SObjectSchema>& Documents()
{
    static const SObjectSchema answers = Common(
        {{"lines", JSON_ARRAY | JSON_NULL, nullptr, JSON_STRING}, {"expect", TEXT_OR_NULL}, {"matched", TEXT_OR_NULL}});
    // Keys are the full command with its blank, such as "params read". The ports list may be null
    // for "ports" but not for "flash", and "params load" needs both sections, although either may
    // be null.
    static const std::map<std::string, SObjectSchema> documents = {
        {"ports", Common({{"ports", JSON_ARRAY | JSON_NULL, &PORT_ENTRY, JSON_OBJECT}})},
        {"version", answers},
        {"production-test", answers},
        {"params read", Common({PARAMS})},
        {"params set", Common({PARAMS})},
        {"params load", Common({PARAMS, WIFI})},
        {"wifi read", Common({WIFI})},
        {"wifi set", Common({WIFI})},
        {"flash", Common({{"ports", JSON_ARRAY, &FLASH_ENTRY, JSON_OBJECT}})},
        {"trace show", Common({{"file", JSON_STRING},
                               {"program", TEXT_OR_NULL},
                               {"program_version", TEXT_OR_NULL},
                               {"zone", TEXT_OR_NULL},
                               {"events", JSON_ARRAY, &TRACE_EVENT, JSON_OBJECT},
                               {"summary", JSON_OBJECT | JSON_NULL, &TRACE_SUMMARY},
                               {"damage", JSON_OBJECT | JSON_NULL, &TRACE_DAMAGE}})},
    };
    return documents;
}
}  // namespace

// Demands an exact fit in two passes: the first goes through the object's keys for badly spelt or
// unknown ones, the second through the schema for missing members and wrong types. For a document
// with "exitCode" in place of "exit_code" that makes three problems: not snake_case, not in the
// schema, and the real key missing.
std::vector<std::string> SchemaProblems(const QJsonValue& value, const SObjectSchema& schema,
                                        const std::string& path)
{
    std::vector<std::string> problems;
    // Stops early because toObject() turns any other value into an empty object, which would then
    // be reported once for each member of the schema.
    if (!value.isObject())
        return {path + ": not an object"};
    const QJsonObject object = value.toObject();
    for (const QString& key : object.keys()) {
        const std::string name = key.toStdString();
        if (!IsSnakeCase(name))
            problems.push_back(path + "." + name + ": not snake_case");
        if (std::none_of(schema.members.begin(), schema.members.end(),
                         [&](const SMemberSchema& member) { return member.key == name; }))
            problems.push_back(path + "." + name + ": not in the schema");
    }
    for (const SMemberSchema& member : schema.members) {
        const std::string where = path + "." + member.key;
        // The continue keeps an absent member to one problem; its undefined value would otherwise
        // be reported a second time for its type.
        if (!object.contains(QString::fromStdString(member.key))) {
            problems.push_back(where + ": missing");
            continue;
        }
        CheckValue(object.value(QString::fromStdString(member.key)), member.types, member.object,
                   member.itemTypes, where, problems);
    }
    return problems;
}

// The reference points into the static map and needs no copy. A command without an entry, such as
// "monitor", throws instead of yielding an empty schema, so a misspelt name in a test cannot be
// mistaken for a document with no members.
const SObjectSchema& DocumentSchema(const std::string& command)
{
    const auto found = Documents().find(command);
    if (found == Documents().end())
        throw std::invalid_argument("no JSON document for " + command);
    return found->second;
}
