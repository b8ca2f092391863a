#pragma once

#include <QString>

#include <QMap>
#include <QStringList>

// The desktop's own answer to "which program opens this type?": GLib's
// `gio mime TYPE`, and xdg-utils' `xdg-mime` and `xdg-open` as a desktop
// other than GNOME or KDE uses them, run in the test's private home. The
// system data folder is the test's own (systemDataFolder(): the shared MIME
// database and what the test installs there), so that only what the test
// wrote counts; the desktops named in XDG_CURRENT_DESKTOP are passed on to
// gio (xdg-utils get none).
namespace GioOracle {

// XDG_DATA_DIRS of the oracles: "<test home>/system-data", holding a link to
// the shared MIME database. Tests that install an entry there point their
// own XDG_DATA_DIRS at it too.
QString systemDataFolder();

// GLib's registered and recommended applications for a type (the "Open
// With" lists); false when gio could not be asked.
bool applicationsFor(const QString &mimeType, QStringList *registered, QStringList *recommended);

// `gio info -a ATTRIBUTES PATH`: the file's URI as GLib spells it ("uri")
// and the attributes asked for ("thumbnail::path", "thumbnail::is-valid",
// ...) that GLib has, by name; empty when gio could not be asked. GLib looks
// thumbnails up in the test's XDG_CACHE_HOME.
QMap<QString, QString> info(const QString &path, const QString &attributes);

// `xdg-mime query default TYPE`: the desktop id, "" when there is none.
QString xdgDefaultFor(const QString &mimeType);

// `xdg-open FILE`; true when it reported success.
bool xdgOpen(const QString &path, QString *output);

// The desktop id of the default application, "" when there is none, or a
// text starting with "error:" when gio could not be asked.
QString defaultFor(const QString &mimeType);

// Writes a minimal application entry "<id>" into $XDG_DATA_HOME/applications
// whose Exec is /bin/true, so that gio accepts it as installed.
bool writeOtherApplication(const QString &id);

// Starts the entry at path through gio with one file argument; true when gio
// reported a start.
bool launch(const QString &entryPath, const QString &argument, QString *output);

} // namespace GioOracle
