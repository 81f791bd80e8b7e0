#include "app/AppSetup.h"

#include "app/ProgramIcon.h"
#include "ui/DialogUnits.h"

#include <QApplication>
#include <QThreadPool>

void SetUpApplication(QApplication& app)
{
    // The X11 window class ("Marvane") and the Wayland app id (the desktop
    // entry's name) tie the window to its menu entry, so docks group it
    // under the program's icon.
    app.setApplicationName(QStringLiteral("Marvane"));
    app.setDesktopFileName(QStringLiteral("org.marvane.Marvane"));
    // Message boxes, menus and Qt's dialogs in the window's family too.
    app.setFont(MainDialogFont());
    app.setWindowIcon(ProgramIcon());
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}
