/*
 * Makes the icon from its resource path on each call.
 */
#include "app/ProgramIcon.h"

QIcon ProgramIcon()
{
    return QIcon(QStringLiteral(":/marvane/marvane.png"));
}
