/*
 * Installs translators for the user's language and finds the localized variant of a resource page.
 * install and localizedPage walk the candidates from languages in order and stop at the first with
 * a matching file. The installed translators sit in two static pointers that remove clears;
 * install calls remove first, so a second call switches language instead of stacking translators.
 */
#include "translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

// Q_INIT_RESOURCE must be used outside any namespace; the catalogues are
// built into the core library, which is static.
static void registerTranslationResources()
{
    // In a static library nothing else refers to the resource data, so without this call the
    // linker may drop it and :/translations would be missing.
    Q_INIT_RESOURCE(varnel_translations);
}

namespace {

QPointer<QTranslator> &programTranslator()
{
    // The application object is the translator's parent and may delete it first; QPointer then
    // turns null, so remove does not delete it twice.
    static QPointer<QTranslator> translator;
    return translator;
}

QPointer<QTranslator> &qtTranslator()
{
    static QPointer<QTranslator> translator;
    return translator;
}

bool isEnglish(const QString &language)
{
    // The underscore keeps other codes that begin with "en", such as "enm", from counting as
    // English.
    return language == QLatin1String("en") || language.startsWith(QLatin1String("en_"));
}

} // namespace

QStringList Translations::languages(const QLocale &locale)
{
    QStringList out;
    const QStringList ui = locale.uiLanguages();
    for (QString language : ui) {
        language.replace(QLatin1Char('-'), QLatin1Char('_'));
        // Stops rather than skips: for de, en, fr only de is tried, because the user prefers the
        // English source texts to French.
        if (isEnglish(language))
            break;
        if (!language.isEmpty() && language != QLatin1String("C") && !out.contains(language))
            out.append(language);
    }
    return out;
}

QStringList Translations::catalogueFolders(const QString &programFolder)
{
    // Installed beside the program as <prefix>/share/varnel/translations, so
    // that a catalogue can be updated without building the program again.
    const QString bin
            = programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder;
    return {QDir::cleanPath(bin + QLatin1String("/../share/varnel/translations")),
            QStringLiteral(":/translations")};
}

QString Translations::install(const QLocale &locale)
{
    registerTranslationResources();
    remove();
    const QStringList folders = catalogueFolders();
    for (const QString &language : languages(locale)) {
        QTranslator *program = new QTranslator(QCoreApplication::instance());
        bool found = false;
        // load() falls back from "de_DE" to "de" by itself.
        for (const QString &folder : folders) {
            if (program->load(QLatin1String("varnel_") + language, folder)) {
                found = true;
                break;
            }
        }
        if (!found) {
            delete program;
            continue;
        }
        QCoreApplication::installTranslator(program);
        programTranslator() = program;

        QTranslator *qt = new QTranslator(QCoreApplication::instance());
        // Qt's catalogue is optional: if it is missing, the program's own texts stay translated.
        if (qt->load(QLatin1String("qtbase_") + language,
                     QLibraryInfo::location(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(qt);
            qtTranslator() = qt;
        } else {
            delete qt;
        }
        // When "de_DE" was served by the "de" catalogue, the language named in that file is
        // returned, not the one asked for.
        return program->language().isEmpty() ? language : program->language();
    }
    return QString();
}

void Translations::remove()
{
    for (QPointer<QTranslator> *translator : {&programTranslator(), &qtTranslator()}) {
        if (*translator) {
            QCoreApplication::removeTranslator(*translator);
            delete translator->data();
        }
        *translator = nullptr;
    }
}

QString Translations::localizedPage(const QString &base, const QLocale &locale)
{
    const int dot = base.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? base : base.left(dot);
    const QString suffix = dot < 0 ? QString() : base.mid(dot);
    for (QString language : languages(locale)) {
        // "de_DE", then "de".
        while (!language.isEmpty()) {
            // For "help/winhelp.html" and de_DE this tries help/winhelp_de_DE.html, then
            // help/winhelp_de.html, before the next language. The colon is added only for the
            // existence test.
            const QString page = stem + QLatin1Char('_') + language + suffix;
            if (QFileInfo::exists(QLatin1Char(':') + page))
                return page;
            const int cut = language.lastIndexOf(QLatin1Char('_'));
            language = cut < 0 ? QString() : language.left(cut);
        }
    }
    return base;
}
