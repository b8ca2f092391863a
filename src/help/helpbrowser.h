#pragma once

#include <QDialog>

class HelpText;
class QToolBar;

// The help window: the program's help page, with a tool bar to go home, back
// and forward. It is made on the first use of the help command, kept by the
// command catalogue (which deletes it) and shown again on every later use,
// where it was and with the history it had. Closing it by its title bar saves
// its geometry; Escape only hides it.
class HelpBrowser : public QDialog
{
    Q_OBJECT

public:
    explicit HelpBrowser(QWidget *parent);

    static QUrl startPage();
    HelpText *textBrowser() const { return browser; }
    QToolBar *navigation() const { return toolBar; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    HelpText *browser;
    QToolBar *toolBar;
};
