#pragma once

#include <QString>

// The desktop's own answer to "which program opens this type?": GLib's
// `gio mime TYPE`, run in the test's private home. System folders are left
// out (only the MIME database is shared), so that only what the test wrote
// counts; the desktops named in XDG_CURRENT_DESKTOP are passed on.
namespace GioOracle {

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
