/*
 * Switches Qt's own texts by installing or removing one translator on the application.
 * g_bChineseInstalled records whether it is in place, so it is not installed twice.
 */
#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QtGlobal>

namespace {
// Loaded on the first switch to Chinese and kept for the process; a missing
// file is reported once on standard error.
QTranslator* ChineseTranslator()
{
    // The lambda runs once and a failed load is kept as null, so there is no second attempt.
    static QTranslator* const translator = [] {
        const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        // Owned by the application object, which must exist by the first switch to Chinese.
        auto* loaded = new QTranslator(QCoreApplication::instance());
        if (loaded->load(QStringLiteral("qtbase_zh_CN"), folder))
            return loaded;
        delete loaded;
        qWarning("marvane: Qt's Chinese translations (qtbase_zh_CN.qm) are not in %s; "
                 "Qt's own dialogs stay in English",
                 qPrintable(folder));
        // The cast gives both returns one type, as the lambda's deduced return type requires.
        return static_cast<QTranslator*>(nullptr);
    }();
    return translator;
}

bool g_bChineseInstalled = false;
}  // namespace

bool UseQtTranslations(int nLanguage)
{
    if (nLanguage == 0 && !g_bChineseInstalled) {
        if (QTranslator* chinese = ChineseTranslator())
            g_bChineseInstalled = QCoreApplication::installTranslator(chinese);
    } else if (nLanguage == 1 && g_bChineseInstalled) {
        QCoreApplication::removeTranslator(ChineseTranslator());
        g_bChineseInstalled = false;
    }
    return g_bChineseInstalled;
}
