/*
 * Sorts the refused ports into a map by the group DeviceGroup returns, then writes a heading and
 * one line per group, in the language asked for.
 */
#include "ports/PortPermissionMessage.h"

#include "core/protocol/TextPair.h"

#include <QFile>
#include <QStringList>

#include <map>

namespace {
const STextPair HEADING = {"没有权限打开下列串口，因此未列出：",
                           "No permission to open these serial ports, so they are not listed:"};
// One two-argument arg call fills %1 and both places of %2 at once, so a percent sign in a device
// path is not taken for a placeholder.
const STextPair JOIN_GROUP = {"%1：请把用户加入 %2 组（sudo usermod -aG %2 $USER），然后重新登录。",
                              "%1: add yourself to the group %2 (sudo usermod -aG %2 $USER), then log in again."};
const STextPair ASK_ADMINISTRATOR = {"%1：请向管理员申请读写权限。",
                                     "%1: ask the administrator for read and write access."};
}  // namespace

QString PortPermissionMessage(const std::vector<SSerInfo>& refused, int nLanguage)
{
    if (refused.empty())
        return {};
    // The map's order sets the order of the lines: the empty key sorts first, so the
    // administrator's line precedes those that name a group.
    std::map<std::string, QStringList> byGroup;  // empty: no group whose members may open the device
    for (const SSerInfo& port : refused)
        byGroup[DeviceGroup(port.devicePath)] << QFile::decodeName(QByteArray::fromStdString(port.devicePath));

    QStringList lines = {QString::fromUtf8(PickText(HEADING, nLanguage))};
    for (const auto& [group, paths] : byGroup) {
        const QString devices = paths.join(QStringLiteral(", "));
        if (group.empty())
            lines << QString::fromUtf8(PickText(ASK_ADMINISTRATOR, nLanguage)).arg(devices);
        else
            lines << QString::fromUtf8(PickText(JOIN_GROUP, nLanguage)).arg(devices, QString::fromStdString(group));
    }
    return lines.join(QLatin1Char('\n'));
}
