// Saves what a window of the X display shows as a PNG: the screenshots of
// the AppStream metainfo are taken with it (tools/make-screenshots.sh).
// Arguments: the window id (decimal or 0x hex, as xdotool prints it) and the
// file to write.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 3) {
        err << "usage: varnel-grabwindow WINDOW-ID FILE.png\n";
        return 2;
    }
    bool ok = false;
    const WId window = QString::fromLocal8Bit(argv[1]).toULongLong(&ok, 0);
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!ok || !screen) {
        err << "varnel-grabwindow: no window " << argv[1] << " or no screen\n";
        return 2;
    }
    const QPixmap shot = screen->grabWindow(window);
    if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        err << "varnel-grabwindow: could not grab or write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
