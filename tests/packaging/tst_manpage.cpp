#include "testmain.h"

#include "app/mainwindow.h"
#include "imageview/picview.h"

#include <QAction>
#include <QProcess>
#include <QRegularExpression>
#include <QShortcut>

// The manual page's KEYS section against the keys the program really binds
// on X11 (the platform the page is read on): every key of every command,
// of the extra shortcuts and of cropping from the keyboard is named there.
namespace {
// The page as a reader sees it, without the overstrikes of bold and italic.
QString renderedPage()
{
    QProcess man;
    man.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("100"));
    man.setProcessEnvironment(env);
    man.start(QStringLiteral("man"),
              {QStringLiteral("-l"),
               QStringLiteral("-Tutf8"),
               QStringLiteral(VARNEL_SOURCE_DIR "/data/varnel.1")});
    if (!man.waitForFinished(30000))
        return QString();
    QString text = QString::fromUtf8(man.readAll());
    text.remove(QRegularExpression(QStringLiteral(".\\x08")));
    return text;
}

// Whether key stands in text as a word of its own: between blanks, commas,
// line ends or brackets.
bool names(const QString &text, const QString &key)
{
    const QString pattern = QStringLiteral("(^|[\\s,(])") + QRegularExpression::escape(key)
                            + QStringLiteral("($|[\\s,)])");
    return QRegularExpression(pattern, QRegularExpression::MultilineOption).match(text).hasMatch();
}
} // namespace

class TestManPage : public QObject
{
    Q_OBJECT

private slots:
    void init() { TestHome::reset(); }

    void everyKeyIsNamed()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        const QString page = renderedPage();
        const QString keysSection = page.section(QLatin1String("\nKEYS\n"), 1)
                                            .section(QLatin1String("\nFILES\n"), 0, 0);
        QVERIFY2(!keysSection.isEmpty(), qPrintable(page));

        MainWindow window;
        QStringList missing;
        auto check = [&](const QKeySequence &key, const QString &owner) {
            const QString text = key.toString(QKeySequence::PortableText);
            if (!text.isEmpty() && !names(keysSection, text))
                missing.append(QStringLiteral("%1 (%2)").arg(text, owner));
        };
        for (const QAction *action : window.findChildren<QAction *>()) {
            for (const QKeySequence &key : action->shortcuts())
                check(key, action->text());
        }
        for (const QShortcut *shortcut : window.findChildren<QShortcut *>())
            check(shortcut->key(), QStringLiteral("shortcut"));
        check(QKeySequence(PicView::cropStartKey), QStringLiteral("crop start"));
        // Keys the views take themselves.
        for (const char *key : {"Home", "End", "Esc", "Return"})
            check(QKeySequence(QLatin1String(key)), QStringLiteral("view"));
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
    }
};

VARNEL_TEST_MAIN(TestManPage)
#include "tst_manpage.moc"
