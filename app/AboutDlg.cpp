/*
 * Builds the whole About box in its constructor, placing the controls in dialog units measured
 * from the box's own font, so the font has to be set before the units are made.
 */
#include "app/AboutDlg.h"

#include "app/ProgramIcon.h"
#include "ui/DialogUnits.h"

#include <QLabel>
#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("100");
    setWindowTitle(QString::fromUtf8("关于 Marvane"));
    setFont(MainDialogFont());
    const CDialogUnits du(font());

    auto* icon = new QLabel(this);
    icon->setPixmap(ProgramIcon().pixmap(32, 32));
    // The icon's position scales with the font, but its size stays at 32 pixels to match the
    // pixmap.
    icon->setGeometry(QRect(du.X(11), du.Y(17), 32, 32));
    icon->setAccessibleName(QStringLiteral("Program icon"));

    auto* version = new QLabel(QStringLiteral("ECU_V1.0.0.3_2014-11-14"), this);
    version->setGeometry(du.Rect(40, 10, 119, 8));

    auto* ok = new QPushButton(QString::fromUtf8("确定"), this);
    ok->setObjectName("1");
    ok->setDefault(true);
    ok->setGeometry(du.Rect(178, 7, 50, 14));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    setFixedSize(du.Size(235, 55));
}
