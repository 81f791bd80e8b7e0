/*
 * Converts parameter values to and from a JSON profile and keeps it on disk. Saving builds the
 * whole text from the two field tables before the file is replaced. Loading reads a size-limited
 * file, parses it, picks the form from the root's mark, and then takes both sections through the
 * same tables, so a table entry drives writing, reading and checking alike. Problems found here
 * leave as CCliError, and the caller's values change only after the last check has passed. The
 * notices about the old form and about file permissions come after a successful load.
 */
#include "cli/ParamProfile.h"

#include "cli/CliError.h"
#include "cli/FieldValueCheck.h"
#include "cli/Notice.h"
#include "core/platform/FdWrite.h"
#include "core/platform/RegularFile.h"
#include "terminal/protocol/ParamFields.h"
#include "text/GbkCodec.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <span>
#include <sys/stat.h>

namespace {
constexpr const char* SCHEMA_KEY = "schema";
constexpr int SCHEMA_VERSION = 1;
// The old form's mark; its keys are the option names as they stand.
constexpr const char* OLD_FORMAT_KEY = "marvane-profile";
constexpr int OLD_FORMAT_VERSION = 1;

// The same table serves both forms; only the key's spelling differs, so a key is looked up in the
// form the root's mark chose.
QString KeyOf(const SParamField& field, EProfileForm form)
{
    return QString::fromLatin1(form == EProfileForm::Old ? field.option : field.jsonKey);
}
// A profile is a few hundred bytes; a larger file is not one.
constexpr std::size_t PROFILE_FILE_MAX = std::size_t{1} << 20;

QJsonObject SectionToJson(std::span<const SParamField> fields, const SParsetMembers& values,
                          const char* section)
{
    QJsonObject object;
    for (const SParamField& field : fields) {
        // Conversion is strict here: replacing bytes that do not decode would save a value
        // different from the terminal's.
        const std::optional<std::string> utf8 = LineToUtf8(values.*field.member);
        if (!utf8)
            throw CCliError(ECliExit::Failed, std::string("the terminal's ") + section + " value " +
                                                  field.option +
                                                  " is not GBK text; a profile cannot keep it");
        object.insert(KeyOf(field, EProfileForm::Current), QString::fromStdString(*utf8));
    }
    return object;
}

[[noreturn]] void Refuse(const std::string& source, const std::string& problem)
{
    throw CCliError(ECliExit::FileError, "profile " + source + ": " + problem);
}

QJsonObject TakeObject(const QJsonObject& parent, const char* key, const std::string& source)
{
    // A missing key yields an undefined value, which fails the same test as a wrong type.
    const QJsonValue value = parent.value(QString::fromLatin1(key));
    if (!value.isObject())
        Refuse(source, std::string("\"") + key + "\" missing or not an object");
    return value.toObject();
}

void SectionFromJson(const QJsonObject& object, std::span<const SParamField> fields, EProfileForm form,
                     const char* section, const std::string& source, SParsetMembers& values)
{
    // Two passes make the match exact: this one refuses keys the table lacks, the next one refuses
    // table fields the object lacks.
    for (const QString& key : object.keys()) {
        const auto known = std::find_if(fields.begin(), fields.end(),
                                        [&](const SParamField& field) { return key == KeyOf(field, form); });
        if (known == fields.end())
            Refuse(source, std::string("unknown key \"") + key.toStdString() + "\" in \"" + section +
                               "\"");
    }
    for (const SParamField& field : fields) {
        const QString key = KeyOf(field, form);
        const QJsonValue value = object.value(key);
        const std::string where = std::string(section) + "." + key.toStdString();
        // Tested before toString, which would turn a number or null into an empty string.
        if (!value.isString())
            Refuse(source, "\"" + where + "\" missing or not a string");
        const std::optional<std::string> line = Utf8ToLine(value.toString().toStdString());
        if (!line)
            Refuse(source, "\"" + where + "\" has characters the terminal cannot hold (GBK)");
        values.*field.member = *line;
    }
}

// After the whole profile has been read: the values as "params set" and
// "wifi set" check them.
void CheckSection(std::span<const SParamField> fields, EProfileForm form, const char* section,
                  const std::string& source, const SParsetMembers& values)
{
    for (const SParamField& field : fields)
        CheckFieldValue(field, values.*field.member,
                        "profile " + source + ": \"" + section + "." + KeyOf(field, form).toStdString() + "\"");
}

// Names the current mark even when the old one has the wrong version: the text is "schema" must be
// 1.
[[noreturn]] void RefuseForm(const std::string& source)
{
    std::string demand = "\"";
    demand += SCHEMA_KEY;
    demand += "\" must be ";
    demand += std::to_string(SCHEMA_VERSION);
    Refuse(source, demand);
}

// Which form the root's mark names; refused when it names neither.
EProfileForm FormOf(const QJsonObject& root, const std::string& source)
{
    if (root.contains(QString::fromLatin1(SCHEMA_KEY))) {
        // toInt gives -1 for anything but a whole number, so "schema": "1" is refused like a wrong
        // version.
        if (root.value(QString::fromLatin1(SCHEMA_KEY)).toInt(-1) != SCHEMA_VERSION)
            RefuseForm(source);
        return EProfileForm::Current;
    }
    // Reached only without "schema"; a missing old mark also yields -1, so a file with neither
    // mark is refused.
    if (root.value(QString::fromLatin1(OLD_FORMAT_KEY)).toInt(-1) != OLD_FORMAT_VERSION)
        RefuseForm(source);
    return EProfileForm::Old;
}

SFileRead ReadProfile(const std::string& path)
{
    SFileRead file = ReadRegularFile(path, PROFILE_FILE_MAX);
    if (file.problem)
        throw CCliError(ECliExit::FileError, "cannot read profile " + path + ": " + file.problem.Cause());
    return file;
}

// Others may read the passwords of a profile whose mode is wider than the
// 0600 it was saved with. It still loads: the warning asks for the fix.
void WarnWhenOthersMayRead(const std::string& path, const struct stat& info,
                           const SParsetMembers& values)
{
    const bool holdsPasswords = !values.m_strPassword.empty() || !values.m_strWifiPassword.empty();
    // Any group or other bit is enough: 0644 leaves 0044 and warns, 0600 leaves 0 and returns.
    if (!holdsPasswords || (info.st_mode & (S_IRWXG | S_IRWXO)) == 0)
        return;
    // Four octal digits at most after the 07777 mask, plus the NUL, fit in the 8 bytes.
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    PrintNotice("warning: profile " + path + " holds passwords and others may read it (mode " + mode +
                "); chmod 600 " + path);
}
}  // namespace

std::string ProfileToJson(const SParsetMembers& values)
{
    QJsonObject root;
    root.insert(QString::fromLatin1(SCHEMA_KEY), SCHEMA_VERSION);
    root.insert(QStringLiteral("params"), SectionToJson(PARAM_FIELD_TABLE, values, "params"));
    root.insert(QStringLiteral("wifi"), SectionToJson(WIFI_FIELD_TABLE, values, "wifi"));
    return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}

EProfileForm ProfileFromJson(const std::string& json, const std::string& source, SParsetMembers& values)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray(json.data(), static_cast<qsizetype>(json.size())), &error);
    if (error.error != QJsonParseError::NoError)
        Refuse(source, "not valid JSON (" + error.errorString().toStdString() + " at byte " +
                           std::to_string(error.offset) + ")");
    // Valid JSON may still have an array as its root.
    if (!document.isObject())
        Refuse(source, "not a JSON object");
    const QJsonObject root = document.object();
    const EProfileForm form = FormOf(root, source);
    // Only the chosen form's mark is allowed, so a root with both marks counts as Current and is
    // refused for "marvane-profile".
    const QString mark = QString::fromLatin1(form == EProfileForm::Old ? OLD_FORMAT_KEY : SCHEMA_KEY);
    for (const QString& key : root.keys())
        if (key != mark && key != "params" && key != "wifi")
            Refuse(source, "unknown key \"" + key.toStdString() + "\"");
    // Work on a copy: a throw in any step below leaves the caller's values as they were, and
    // members outside both tables keep what they had.
    SParsetMembers loaded = values;
    SectionFromJson(TakeObject(root, "params", source), PARAM_FIELD_TABLE, form, "params", source, loaded);
    SectionFromJson(TakeObject(root, "wifi", source), WIFI_FIELD_TABLE, form, "wifi", source, loaded);
    CheckSection(PARAM_FIELD_TABLE, form, "params", source, loaded);
    CheckSection(WIFI_FIELD_TABLE, form, "wifi", source, loaded);
    values = loaded;
    return form;
}

// ProfileToJson runs before ReplaceFile is entered, so a value that cannot be stored throws while
// an existing profile is still untouched.
void SaveProfileFile(const std::string& path, const SParsetMembers& values)
{
    // Readable by its owner only: it holds passwords.
    const SReplaceResult replaced =
        ReplaceFile(path, ProfileToJson(values),
                    {.strTempPattern = path + ".XXXXXX", .mode = S_IRUSR | S_IWUSR});
    if (replaced.error)
        throw CCliError(ECliExit::FileError, "cannot write profile " + path + ": " + replaced.error.Cause());
}

void LoadProfileFile(const std::string& path, SParsetMembers& values)
{
    const SFileRead file = ReadProfile(path);
    // A refused profile throws here, so neither notice appears for it.
    if (ProfileFromJson(file.strBytes, path, values) == EProfileForm::Old)
        PrintNotice("profile " + path +
                    " is in the old form (\"marvane-profile\", keys with hyphens); it loads, and "
                    "params save writes the new form");
    // Comes last because it looks at the passwords just loaded.
    WarnWhenOthersMayRead(path, file.info, values);
}
