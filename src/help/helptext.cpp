/*
 * Shows help pages with the command names in them replaced by the current keys. loadResource()
 * takes over pages from the program's resources and passes them through fillKeys(), which asks
 * keysOf() about each name. The keys are filled in at loading, so a page must be reloaded to show
 * changed ones.
 */
#include "helptext.h"

#include "app/actionfactory.h"

#include <QAction>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

HelpText::HelpText(QWidget *parent)
    : QTextBrowser(parent)
{ }

QString HelpText::keysOf(const QString &command)
{
    const QStringList names = ActionFactory::actionNames();
    for (const QString &name : names) {
        QString plain = name;
        plain.remove(QLatin1Char('&'));
        if (plain != command)
            continue;
        const QAction *action = ActionFactory::actionByName(name);
        QStringList keys;
        for (const QKeySequence &key : action->shortcuts())
            keys << QStringLiteral("<b>%1</b>")
                            .arg(key.toString(QKeySequence::NativeText).toHtmlEscaped());
        // Text even for a command without keys, because fillKeys() takes an empty result for an
        // unknown name.
        return keys.isEmpty() ? tr("<i>no key</i>") : keys.join(QLatin1String(", "));
    }
    return QString();
}

QString HelpText::fillKeys(const QString &html)
{
    static const QRegularExpression token(QStringLiteral("\\{\\{([^{}]+)\\}\\}"));
    QString out;
    // End of the last token copied: in "Press {{Redo}} now" the match spans 6 to 14, so " now" is
    // left for after the loop.
    int last = 0;
    QRegularExpressionMatchIterator it = token.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        out += html.midRef(last, match.capturedStart() - last);
        const QString keys = keysOf(match.captured(1));
        out += keys.isEmpty() ? QStringLiteral("[%1?]").arg(match.captured(1).toHtmlEscaped())
                              : keys;
        last = match.capturedEnd();
    }
    out += html.midRef(last);
    return out;
}

QVariant HelpText::loadResource(int type, const QUrl &name)
{
    if (type == QTextDocument::HtmlResource && name.scheme() == QLatin1String("qrc")) {
        QFile page(QLatin1Char(':') + name.path());
        if (page.open(QIODevice::ReadOnly))
            return fillKeys(QString::fromUtf8(page.readAll()));
    }
    return QTextBrowser::loadResource(type, name);
}
