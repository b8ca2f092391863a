/*
 * Words and shows the two message boxes around a move to the trash: the question before it and the
 * warning when it failed. Both texts are markup, so file names and the reason are HTML-escaped
 * before they go in. Both boxes take the active window as parent, which is null when no window of
 * the program is active.
 */
#include "recyclebin.h"

#include "base/prompts.h"

#include <QApplication>
#include <QFileInfo>

namespace RecycleBin {

bool confirm(const QStringList &filePaths)
{
    const QString what
            = filePaths.size() == 1
                      ? QCoreApplication::translate("RecycleBin", "\"%1\"")
                                .arg(QFileInfo(filePaths.first()).fileName().toHtmlEscaped())
                      : QCoreApplication::translate("RecycleBin", "these %1 items")
                                .arg(filePaths.size());
    const QString text = QCoreApplication::translate(
            "RecycleBin", "<span style='font-weight: normal'>Move %1 to the trash?</span>");
    return Prompts::question(QApplication::activeWindow(),
                             QCoreApplication::translate("RecycleBin", "Delete"),
                             text.arg(what),
                             QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::Yes)
           == QMessageBox::Yes;
}

void tellFailure(const QString &filePath, const QString &reason)
{
    const QString text = QCoreApplication::translate(
            "RecycleBin",
            "<p>\"%1\" could not be moved to the trash: %2.</p><p>Nothing was moved.</p>");
    // Both values go in with one arg call, so a file named "%2.jpg" is shown as it is; chained
    // calls would put the reason inside the name.
    Prompts::warning(QApplication::activeWindow(),
                     QCoreApplication::translate("RecycleBin", "Delete"),
                     text.arg(QFileInfo(filePath).fileName().toHtmlEscaped(),
                              reason.toHtmlEscaped()));
}

} // namespace RecycleBin
