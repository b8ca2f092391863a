#pragma once

#include <QTextBrowser>

// The text browser of the help window. The help page names commands in
// double braces ("{{Zoom In}}") where it gives their keys; the page is shown
// with each such name replaced by the keys the command has here, as the
// catalogue binds them on this platform (a standard key such as Redo differs
// between systems), or "no key". A name that is no command stays visible in
// brackets, so a wrong page shows its fault.
class HelpText : public QTextBrowser
{
    Q_OBJECT

public:
    explicit HelpText(QWidget *parent);

    // The page's HTML with every command name replaced by its keys.
    static QString fillKeys(const QString &html);
    // The keys of a command of the catalogue (its name without the "&" of its
    // mnemonic), as rich text; "" when there is no such command.
    static QString keysOf(const QString &command);

    QVariant loadResource(int type, const QUrl &name) override;
};
