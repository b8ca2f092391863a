#include "helpbrowser.h"

#include "base/keybindings.h"
#include "base/settingskeys.h"
#include "base/translations.h"
#include "helptext.h"

#include <QAction>
#include <QCloseEvent>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

HelpBrowser::HelpBrowser(QWidget *parent)
    : QDialog(parent)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("Varnel Help"));

    browser = new HelpText(this);
    toolBar = new QToolBar(this);
    toolBar->setIconSize(QSize(24, 24));

    QAction *home = new QAction(QIcon(QStringLiteral(":/images/home24.png")), tr("Home"), toolBar);
    QAction *back = new QAction(QIcon(QStringLiteral(":/images/browseBack24.png")),
                                tr("Go Backward"),
                                toolBar);
    QAction *forward = new QAction(QIcon(QStringLiteral(":/images/browseForward24.png")),
                                   tr("Go Forward"),
                                   toolBar);
    toolBar->addAction(home);
    toolBar->addAction(back);
    toolBar->addAction(forward);
    connect(home, &QAction::triggered, browser, &QTextBrowser::home);
    connect(back, &QAction::triggered, browser, &QTextBrowser::backward);
    connect(forward, &QAction::triggered, browser, &QTextBrowser::forward);
    connect(browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    back->setEnabled(false);
    forward->setEnabled(false);

    QVBoxLayout *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(toolBar);
    QVBoxLayout *inner = new QVBoxLayout;
    inner->setContentsMargins(10, 10, 10, 10);
    inner->addWidget(browser);
    outer->addLayout(inner);

    browser->setSource(startPage());
    // Links that leave the page go to the system's web browser.
    browser->setOpenExternalLinks(true);
    // The page's key tables follow the user's keys; queued, so that the
    // window's actions have their new keys when the page is filled again.
    connect(&KeyBindings::instance(),
            &KeyBindings::changed,
            browser,
            &QTextBrowser::reload,
            Qt::QueuedConnection);

    if (!restoreGeometry(Keys::HelpGeometry.read()) && parent) {
        const int w = parent->geometry().width() / 8;
        const int h = parent->geometry().height() / 10;
        move(parent->pos() + QPoint(w, h));
        resize(6 * w, 8 * h);
    }
}

// The page in the user's language where there is one, else the English one.
QUrl HelpBrowser::startPage()
{
    return QUrl(QLatin1String("qrc:///")
                + Translations::localizedPage(QStringLiteral("help/winhelp.html")));
}

// The title bar's close button: the place is kept for the next run; the
// window only hides, on the page and with the history it had.
void HelpBrowser::closeEvent(QCloseEvent *event)
{
    Keys::HelpGeometry.write(saveGeometry());
    event->accept();
}
