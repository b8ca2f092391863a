/*
 * Sends modal prompts either to an installed responder or to Qt's own boxes, file dialogs and
 * menus. Each prompt packs its arguments into a Request; with a responder its QVariant is
 * converted to the result type, otherwise the Qt call blocks until the user answers. The
 * message-box methods share box, while the file dialogs, exec and popup check for a responder
 * themselves. The responder is one shared object, so it keeps answering until setResponder
 * replaces it or clears it with an empty function.
 */
#include "prompts.h"

#include <QDialog>
#include <QFileDialog>
#include <QMenu>

namespace {
Prompts::Responder &responder()
{
    // Built on the first call, so it is ready however early setResponder runs. The reference
    // returned lets setResponder change the very object that the prompts read.
    static Prompts::Responder installed;
    return installed;
}
} // namespace

void Prompts::setResponder(Responder answer)
{
    responder() = std::move(answer);
}

bool Prompts::hasResponder()
{
    return bool(responder());
}

QMessageBox::StandardButton Prompts::box(const Request &request,
                                         QMessageBox::StandardButton defaultButton)
{
    // An answer that does not convert to a number becomes 0, which is QMessageBox::NoButton.
    // defaultButton is not part of the request, so the responder never learns which button was the
    // default.
    if (responder())
        return QMessageBox::StandardButton(responder()(request).toInt());
    switch (request.kind) {
    case Critical:
        return QMessageBox::critical(request.parent,
                                     request.title,
                                     request.text,
                                     request.buttons,
                                     defaultButton);
    case Warning:
        return QMessageBox::warning(request.parent,
                                    request.title,
                                    request.text,
                                    request.buttons,
                                    defaultButton);
    case Information:
        return QMessageBox::information(request.parent,
                                        request.title,
                                        request.text,
                                        request.buttons,
                                        defaultButton);
    case Question:
        return QMessageBox::question(request.parent,
                                     request.title,
                                     request.text,
                                     request.buttons,
                                     defaultButton);
    case About:
        QMessageBox::about(request.parent, request.title, request.text);
        // QMessageBox::about returns nothing, so Ok stands for its single button.
        return QMessageBox::Ok;
    // The file dialog, dialog and menu kinds have no message box and are handled by their own
    // methods.
    default:
        return QMessageBox::NoButton;
    }
}

QMessageBox::StandardButton Prompts::critical(QWidget *parent,
                                              const QString &title,
                                              const QString &text)
{
    // The braces fill Request in the order its fields are declared, and menu and selectedFilter
    // keep their defaults. A new field placed before those would shift the values here and in the
    // other prompts. NoButton as the default leaves the choice of default button to Qt.
    return box({Critical, parent, title, text, QString(), QMessageBox::Ok, nullptr},
               QMessageBox::NoButton);
}

QMessageBox::StandardButton Prompts::warning(QWidget *parent,
                                             const QString &title,
                                             const QString &text)
{
    return box({Warning, parent, title, text, QString(), QMessageBox::Ok, nullptr},
               QMessageBox::NoButton);
}

QMessageBox::StandardButton Prompts::information(QWidget *parent,
                                                 const QString &title,
                                                 const QString &text)
{
    return box({Information, parent, title, text, QString(), QMessageBox::Ok, nullptr},
               QMessageBox::NoButton);
}

QMessageBox::StandardButton Prompts::question(QWidget *parent,
                                              const QString &title,
                                              const QString &text,
                                              QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton defaultButton)
{
    return box({Question, parent, title, text, QString(), buttons, nullptr}, defaultButton);
}

void Prompts::about(QWidget *parent, const QString &title, const QString &text)
{
    // The Ok in the request is seen only by a responder; box does not pass buttons on for About.
    box({About, parent, title, text, QString(), QMessageBox::Ok, nullptr}, QMessageBox::NoButton);
}

QString Prompts::openFileName(QWidget *parent,
                              const QString &caption,
                              const QString &dir,
                              const QString &filter)
{
    // The caption travels as the title and the start folder as the text. An invalid QVariant turns
    // into an empty string, which reads as cancelled, just as with the real dialog.
    if (responder())
        return responder()({OpenFile, parent, caption, dir, filter, {}, nullptr}).toString();
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString Prompts::folderName(QWidget *parent, const QString &caption, const QString &dir)
{
    if (responder())
        return responder()({Folder, parent, caption, dir, QString(), {}, nullptr}).toString();
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

QString Prompts::saveFileName(QWidget *parent,
                              const QString &caption,
                              const QString &dir,
                              const QString &filter,
                              QString *selectedFilter)
{
    if (responder()) {
        Request request {SaveFile, parent, caption, dir, filter, {}, nullptr};
        // The request carries a copy of the current filter, not the caller's pointer, so a
        // responder can report another filter only through its answer.
        request.selectedFilter = selectedFilter ? *selectedFilter : QString();
        const QVariant answer = responder()(request);
        // A list answers with path and filter: {"/tmp/a.png", "PNG (*.png)"} returns the first and
        // stores the second in *selectedFilter. A list of one leaves the caller's filter alone,
        // and value(0) makes an empty list count as cancelled, where at(0) would be out of range.
        if (answer.type() == QVariant::StringList) {
            const QStringList pathAndFilter = answer.toStringList();
            if (selectedFilter && pathAndFilter.size() > 1)
                *selectedFilter = pathAndFilter.at(1);
            return pathAndFilter.value(0);
        }
        return answer.toString();
    }
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, selectedFilter);
}

int Prompts::exec(QDialog *dialog)
{
    // The window title is what lets a responder tell dialogs apart. It is asked even when dialog
    // is null; without a responder, null gives Rejected.
    if (responder())
        return responder()({Dialog,
                            dialog ? dialog->parentWidget() : nullptr,
                            dialog ? dialog->windowTitle() : QString(),
                            QString(),
                            QString(),
                            {},
                            dialog})
                .toInt();
    return dialog ? dialog->exec() : QDialog::Rejected;
}

QAction *Prompts::popup(QMenu *menu, const QPoint &globalPos)
{
    if (!menu)
        return nullptr;
    if (responder()) {
        const QString choice = responder()({Menu,
                                            menu->parentWidget(),
                                            menu->objectName(),
                                            QString(),
                                            QString(),
                                            {},
                                            nullptr,
                                            menu})
                                       .toString();
        const QList<QAction *> entries = menu->actions();
        for (QAction *entry : entries) {
            // The text must match exactly, including any & that marks a shortcut letter, and a
            // disabled entry is passed over as the user could not choose it. The check for an
            // empty choice keeps "no choice" from matching an entry without text, such as a
            // separator. Entries inside sub-menus are not searched, since actions() lists only the
            // menu's own.
            if (!choice.isEmpty() && entry->text() == choice && entry->isEnabled()) {
                // QMenu::exec both triggers the chosen action and returns it, so the answered path
                // does the same and connected slots run before the caller gets the entry.
                entry->trigger();
                return entry;
            }
        }
        return nullptr;
    }
    return menu->exec(globalPos);
}
