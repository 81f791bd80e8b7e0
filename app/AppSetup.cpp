#include "app/AppSetup.h"

#include "app/ProgramIcon.h"

#include <QApplication>
#include <QThreadPool>

void SetUpApplication(QApplication& app)
{
    app.setApplicationName(QStringLiteral("Marvane"));
    app.setWindowIcon(ProgramIcon());
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}
