#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The program's desktop entry and the Exec line in it, by the desktop-entry
// rules: a program path of plain characters stands as it is, any other is
// quoted with its '"', '`', '$' and '\' escaped, '%' doubled, and the
// result escaped once more as a key-file string. A program path holding '%'
// is started through "sh -c", because launchers look up the first word of
// Exec as it stands, where "%%" names no file.
namespace DesktopEntry {

// The desktop id the program is known by, e.g. "example.talvane.Varnel.desktop".
QString id();

// The Exec value, as written in the file, that starts program with fieldCode
// ("%f": one file per start) after it.
QByteArray execValue(const QString &program, const QString &fieldCode = QStringLiteral("%f"));

// The arguments a launcher makes of an Exec value as written in the file
// (string escapes, quoting, "%%"; field codes are kept as they stand).
// False when a quote is left open.
bool splitExec(const QByteArray &raw, QStringList *arguments);

// The program that arguments start: the first, or the one behind the "sh -c"
// of execValue or behind env and its assignments. Empty when there is none.
QString programOf(const QStringList &arguments);

// Whether the contents of a desktop entry start binary: an application
// entry, not hidden, whose Exec names the same file (a bare name is looked up
// on PATH).
bool startsProgram(const QByteArray &contents, const QString &binary);

// The entry for a program that is not where the installed entry expects it:
// the installed entry with Exec naming binary by its full path and no TryExec.
QByteArray forProgram(const QByteArray &installed, const QString &binary);

// The entry with its Exec spelled as execValue(binary) spells it when it
// means that same command in another spelling (an earlier version quoted
// every path); otherwise the entry as it is.
QByteArray respelled(const QByteArray &contents, const QString &binary);

// The installed entry as the program carries it.
QByteArray installedEntry();

} // namespace DesktopEntry
