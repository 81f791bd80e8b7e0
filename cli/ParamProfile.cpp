#include "cli/ParamProfile.h"

#include "app/GbkCodec.h"
#include "app/platform/RegularFile.h"
#include "cli/CliError.h"
#include "cli/CliParamFields.h"
#include "cli/FieldValueCheck.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr const char* FORMAT_KEY = "marvane-profile";
constexpr int FORMAT_VERSION = 1;
// A profile is a few hundred bytes; a larger file is not one.
constexpr std::size_t PROFILE_FILE_MAX = std::size_t{1} << 20;

QJsonObject SectionToJson(std::span<const SCliField> fields, const SParsetMembers& values,
                          const char* section)
{
    QJsonObject object;
    for (const SCliField& field : fields) {
        const std::optional<std::string> utf8 = LineToUtf8(values.*field.member);
        if (!utf8)
            throw CCliError(ECliExit::Failed, std::string("the terminal's ") + section + " value " +
                                                  field.option +
                                                  " is not GBK text; a profile cannot keep it");
        object.insert(QString::fromLatin1(field.option), QString::fromStdString(*utf8));
    }
    return object;
}

[[noreturn]] void Refuse(const std::string& source, const std::string& problem)
{
    throw CCliError(ECliExit::FileError, "profile " + source + ": " + problem);
}

QJsonObject TakeObject(const QJsonObject& parent, const char* key, const std::string& source)
{
    const QJsonValue value = parent.value(QString::fromLatin1(key));
    if (!value.isObject())
        Refuse(source, std::string("\"") + key + "\" missing or not an object");
    return value.toObject();
}

void SectionFromJson(const QJsonObject& object, std::span<const SCliField> fields,
                     const char* section, const std::string& source, SParsetMembers& values)
{
    for (const QString& key : object.keys()) {
        const auto known = std::find_if(fields.begin(), fields.end(), [&](const SCliField& field) {
            return key == QString::fromLatin1(field.option);
        });
        if (known == fields.end())
            Refuse(source, std::string("unknown key \"") + key.toStdString() + "\" in \"" + section +
                               "\"");
    }
    for (const SCliField& field : fields) {
        const QJsonValue value = object.value(QString::fromLatin1(field.option));
        const std::string where = std::string(section) + "." + field.option;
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
void CheckSection(std::span<const SCliField> fields, const char* section, const std::string& source,
                  const SParsetMembers& values)
{
    for (const SCliField& field : fields)
        CheckFieldValue(field, values.*field.member,
                        "profile " + source + ": \"" + section + "." + field.option + "\"");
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
    if (!holdsPasswords || (info.st_mode & (S_IRWXG | S_IRWXO)) == 0)
        return;
    std::fprintf(stderr,
                 "warning: profile %s holds passwords and others may read it (mode %04o); "
                 "chmod 600 %s\n",
                 path.c_str(), static_cast<unsigned>(info.st_mode & 07777), path.c_str());
}

bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}
}  // namespace

std::string ProfileToJson(const SParsetMembers& values)
{
    QJsonObject root;
    root.insert(QString::fromLatin1(FORMAT_KEY), FORMAT_VERSION);
    root.insert(QStringLiteral("params"), SectionToJson(CLI_PARAM_FIELDS, values, "params"));
    root.insert(QStringLiteral("wifi"), SectionToJson(CLI_WIFI_FIELDS, values, "wifi"));
    return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}

void ProfileFromJson(const std::string& json, const std::string& source, SParsetMembers& values)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray(json.data(), static_cast<qsizetype>(json.size())), &error);
    if (error.error != QJsonParseError::NoError)
        Refuse(source, "not valid JSON (" + error.errorString().toStdString() + " at byte " +
                           std::to_string(error.offset) + ")");
    if (!document.isObject())
        Refuse(source, "not a JSON object");
    const QJsonObject root = document.object();
    if (root.value(QString::fromLatin1(FORMAT_KEY)).toInt(-1) != FORMAT_VERSION)
        Refuse(source, std::string("\"") + FORMAT_KEY + "\" must be " +
                           std::to_string(FORMAT_VERSION));
    for (const QString& key : root.keys())
        if (key != QString::fromLatin1(FORMAT_KEY) && key != "params" && key != "wifi")
            Refuse(source, "unknown key \"" + key.toStdString() + "\"");
    SParsetMembers loaded = values;
    SectionFromJson(TakeObject(root, "params", source), CLI_PARAM_FIELDS, "params", source, loaded);
    SectionFromJson(TakeObject(root, "wifi", source), CLI_WIFI_FIELDS, "wifi", source, loaded);
    CheckSection(CLI_PARAM_FIELDS, "params", source, loaded);
    CheckSection(CLI_WIFI_FIELDS, "wifi", source, loaded);
    values = loaded;
}

void SaveProfileFile(const std::string& path, const SParsetMembers& values)
{
    const std::string json = ProfileToJson(values);
    std::string scratch = path + ".XXXXXX";
    const int fd = mkstemp(scratch.data());
    if (fd < 0)
        throw CCliError(ECliExit::FileError,
                        "cannot write profile " + path + ": " + std::strerror(errno));
    const bool written = fchmod(fd, S_IRUSR | S_IWUSR) == 0 && WriteAll(fd, json) && fsync(fd) == 0;
    const int cause = errno;
    const bool closed = close(fd) == 0;
    if (!written || !closed || rename(scratch.c_str(), path.c_str()) != 0) {
        const int reported = written && closed ? errno : cause;
        unlink(scratch.c_str());
        throw CCliError(ECliExit::FileError,
                        "cannot write profile " + path + ": " + std::strerror(reported));
    }
}

void LoadProfileFile(const std::string& path, SParsetMembers& values)
{
    const SFileRead file = ReadProfile(path);
    ProfileFromJson(file.strBytes, path, values);
    WarnWhenOthersMayRead(path, file.info, values);
}
