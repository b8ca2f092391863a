#pragma once

#include <QString>

// Set as Wallpaper, for the desktops that are known: GNOME and the desktops
// that keep its settings (Unity, Budgie, Pantheon) through gsettings'
// picture-uri and picture-uri-dark, Cinnamon and MATE through their own
// schemas, KDE Plasma through its scripting interface on the session bus,
// Xfce through xfconf-query for every backdrop; on Windows the system call.
// The desktop is the first one XDG_CURRENT_DESKTOP names that is known.
// Everything outside goes through DesktopRunner.
namespace Wallpaper {

enum class Desktop { Unknown, Gnome, Cinnamon, Mate, Plasma, Xfce };

// The first known desktop of a value of XDG_CURRENT_DESKTOP ("ubuntu:GNOME").
Desktop desktopOf(const QString &currentDesktop);

// False with a sentence for the user, also when the desktop is not known.
bool set(const QString &file, QString *error);

// The script that gives every Plasma desktop the picture; the file's URL
// stands in it as a JSON string, so no name can end it early.
QString plasmaScript(const QString &file);

// text as a GVariant string ('...', with ' and \ escaped), as gsettings reads
// its values.
QString gvariantString(const QString &text);

} // namespace Wallpaper
