#pragma once

#include <QString>
#include <QStringList>

// Show in File Manager: the desktop's file manager opens the folder with the
// files selected, through the freedesktop file-manager interface on the
// session bus where a file manager offers it (on Windows, Explorer's
// /select), else the folder is opened as a URL.
namespace FileShower {

// False with a sentence for the user when nothing could be shown.
bool show(const QStringList &files, QString *error);

} // namespace FileShower
