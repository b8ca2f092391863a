#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// One application the desktop offers for a type of file.
struct DesktopApp
{
    QString id;      // the desktop id ("org.example.Paint.desktop"), or the program
    QString name;    // in the user's language where the entry has it
    QByteArray exec; // the Exec value as the entry writes it
    bool isDefault = false;
};

// The applications of the desktop that open a type of file, for Open With,
// and how one is started with a file. On the freedesktop desktops they come
// from the installed desktop entries and the mimeapps.list files (the
// default first, then the added associations, then the others by name; the
// removed ones and this program left out), on Windows from the shell's list
// for the file's extension.
namespace DesktopApps {

QList<DesktopApp> forType(const QString &mimeType);

// The arguments that start exec (an Exec value) with one file: %f and %F
// give the path, %u and %U its file URL, %% a '%'; other field codes are
// dropped; an Exec without a file's field code gets the path at the end.
// False when Exec is broken (a quote left open) or empty.
bool commandLine(const QByteArray &exec, const QString &file, QStringList *arguments);

// Starts app with file on its own, through DesktopRunner; false with a
// sentence for the user when it cannot.
bool start(const DesktopApp &app, const QString &file, QString *error);

} // namespace DesktopApps
