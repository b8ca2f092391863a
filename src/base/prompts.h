#pragma once

#include <QMessageBox>
#include <QString>
#include <QVariant>

#include <functional>

class QAction;
class QDialog;
class QMenu;
class QPoint;
class QWidget;

// Every modal prompt of the program (message boxes, file dialogs, and the
// program's own dialogs run with exec) is shown through here, so the user sees
// exactly the boxes the program means while tests can answer them without a
// modal loop.
class Prompts
{
public:
    enum Kind {
        Critical,
        Warning,
        Information,
        Question,
        About,
        OpenFile,
        SaveFile,
        Dialog,
        Menu,
        Folder, // a folder chosen (answered like OpenFile)
    };

    struct Request
    {
        Kind kind;
        QWidget *parent;
        QString title;  // window title or file-dialog caption
        QString text;   // message text, or the start folder of a file dialog
        QString filter; // file dialogs: the name filter
        QMessageBox::StandardButtons buttons;
        QDialog *dialog;                    // Dialog: the dialog to run
        QMenu *menu = nullptr;              // Menu: the menu to pop up (title: its object name)
        QString selectedFilter = QString(); // SaveFile: the filter selected at first
    };

    // Answers a request instead of the user: a QMessageBox::StandardButton for
    // boxes, a QString for file dialogs (empty = cancelled; for a save dialog
    // also a QStringList of the path and the filter chosen), a QDialog result
    // code for dialogs, for menus the text of the entry to choose (none: the
    // menu was closed without a choice).
    using Responder = std::function<QVariant(const Request &)>;

    static QMessageBox::StandardButton critical(QWidget *parent,
                                                const QString &title,
                                                const QString &text);
    static QMessageBox::StandardButton warning(QWidget *parent,
                                               const QString &title,
                                               const QString &text);
    static QMessageBox::StandardButton information(QWidget *parent,
                                                   const QString &title,
                                                   const QString &text);
    static QMessageBox::StandardButton question(QWidget *parent,
                                                const QString &title,
                                                const QString &text,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton);
    static void about(QWidget *parent, const QString &title, const QString &text);

    static QString openFileName(QWidget *parent,
                                const QString &caption,
                                const QString &dir,
                                const QString &filter);
    static QString saveFileName(QWidget *parent,
                                const QString &caption,
                                const QString &dir,
                                const QString &filter,
                                QString *selectedFilter = nullptr);

    // The desktop's folder chooser; empty when cancelled.
    static QString folderName(QWidget *parent, const QString &caption, const QString &dir);

    // Runs a dialog modally; returns its result code.
    static int exec(QDialog *dialog);
    // Runs a pop-up menu at globalPos until it closes; returns the entry chosen.
    static QAction *popup(QMenu *menu, const QPoint &globalPos);

    // Installs (or, with an empty function, removes) the responder.
    static void setResponder(Responder responder);
    static bool hasResponder();

private:
    static QMessageBox::StandardButton box(const Request &request,
                                           QMessageBox::StandardButton defaultButton);
};
