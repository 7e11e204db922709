/*
 * Sets Chinese as the default locale on every call and loads Qt's Chinese catalogue only once,
 * owned by the application object.
 */
#include "platform/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace Translations {

bool install() {
    static QTranslator* installed = nullptr;
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    if (installed)
        return true;
    auto* translator = new QTranslator(QCoreApplication::instance());
    // qt_zh_CN loads the base, widgets and print support catalogues together.
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // A failed load leaves installed null, so a later call tries to load again.
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}

} // namespace Translations
