/*
 * Tries two catalogue names in order and stops at the first that both loads and installs; the
 * translator then belongs to app, and is deleted when neither does.
 */
#include "main/qttranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool installQtKoreanTranslation(QCoreApplication &app) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QLocale korean(QLocale::Korean, QLocale::SouthKorea);
    auto *translator = new QTranslator(&app);
    for (const char *catalogue : {"qtbase", "qt"}) {
        if (translator->load(korean, QString::fromLatin1(catalogue), QStringLiteral("_"), folder) &&
            app.installTranslator(translator))
            return true;
    }
    delete translator;
    return false;
}
