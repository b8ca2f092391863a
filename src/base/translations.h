#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

// The translators of the program's own texts and of Qt's (the buttons of
// message boxes, the file and print dialogs), for the user's language, and
// the choice of the help page's language. The texts in the code are the
// English ones; English needs no catalogue. Installed once at start-up, after
// the application object and before the first window; the translators belong
// to the application.
class Translations
{
public:
    // Installs the catalogues of the first of the locale's languages (in the
    // user's order, as uiLanguages gives them) that has a catalogue of the
    // program, or none when English comes first. The program's catalogue is
    // read from the installed folder, else from the one built into the
    // program; Qt's own (qtbase) from Qt's translations folder. Returns the
    // language installed ("de"), or "" for English.
    static QString install(const QLocale &locale = QLocale());
    // Removes what install put in place (tests switch languages).
    static void remove();

    // The languages to try, best first, as file-name suffixes ("de_DE"),
    // ending before the first English one: English is the source language.
    static QStringList languages(const QLocale &locale);
    // The folders the program's catalogues are looked for in, in order, for
    // the program in programFolder (by default the running one's).
    static QStringList catalogueFolders(const QString &programFolder = QString());

    // The resource path of a page ("help/winhelp.html") in the first of the
    // locale's languages that has one ("help/winhelp_de.html"), else the
    // page itself. base is a resource path without the leading colon.
    static QString localizedPage(const QString &base, const QLocale &locale = QLocale());
};
