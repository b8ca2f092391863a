// Renders Varnel's own artwork (resources/artwork/*.svg) to the pictures
// used by the program (resources/images/). Not part of the normal build;
// run render.sh after changing an SVG and commit the resulting files.
//
// Usage: render ARTWORK_DIR IMAGES_DIR ICONS_DIR
//
// The program's own icon goes to ICONS_DIR (resources/icons/) as NAME-SIZE.png
// at the sizes of the desktop icon theme; the install rules put these and the
// SVG itself (the scalable size) into the hicolor theme.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>
#include <QTextStream>
#include <QVector>

namespace {

enum class Kind {
    Icon,   // tool bar / menu icon: NAME.png at 32x32 and NAME24.png at 24x24
    Icon24, // help browser icon: NAME24.png at 24x24 only
    Cursor, // mouse cursor: NAME.png at 32x32, hot spot in the centre
    Svg,    // kept as SVG and rendered at run time: copied as NAME.svg
    AppIcon // the program's icon: NAME-SIZE.png in ICONS_DIR for each theme size
};

const int kAppIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

struct Artwork
{
    const char *name;
    Kind kind;
};

const Artwork kArtwork[] = {
        {"open", Kind::Icon},           {"fullscreen", Kind::Icon},
        {"thumbs", Kind::Icon},         {"left", Kind::Icon},
        {"right", Kind::Icon},          {"play", Kind::Icon},
        {"stop", Kind::Icon},           {"windowed", Kind::Icon},
        {"zoomin", Kind::Icon},         {"zoomout", Kind::Icon},
        {"zoomfit", Kind::Icon},        {"zoomtool", Kind::Icon},
        {"rotatetool", Kind::Icon},     {"croptool", Kind::Icon},
        {"movetool", Kind::Icon},       {"home", Kind::Icon24},
        {"browseBack", Kind::Icon24},   {"browseForward", Kind::Icon24},
        {"cropcrosscsr", Kind::Cursor}, {"zoomCsrWin", Kind::Cursor},
        {"rotateCsrWin", Kind::Cursor}, {"folderWin", Kind::Svg},
        {"parentFolderWin", Kind::Svg}, {"varnel", Kind::AppIcon},
};

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

bool renderPng(QSvgRenderer &svg, int size, const QString &outPath)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        svg.render(&painter, QRectF(0, 0, size, size));
    }
    if (!image.save(outPath, "PNG")) {
        err() << "cannot write " << outPath << Qt::endl;
        return false;
    }
    QTextStream(stdout) << outPath << " (" << size << "x" << size << ")" << Qt::endl;
    return true;
}

bool copySvg(const QString &from, const QString &to)
{
    if (QFile::exists(to) && !QFile::remove(to)) {
        err() << "cannot replace " << to << Qt::endl;
        return false;
    }
    if (!QFile::copy(from, to)) {
        err() << "cannot copy " << from << " to " << to << Qt::endl;
        return false;
    }
    QFile::setPermissions(to,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                  | QFile::ReadOther);
    QTextStream(stdout) << to << " (SVG)" << Qt::endl;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        err() << "usage: render ARTWORK_DIR IMAGES_DIR ICONS_DIR" << Qt::endl;
        return 2;
    }
    const QDir artDir(args.at(1));
    const QDir outDir(args.at(2));
    const QDir iconDir(args.at(3));
    if (!artDir.exists() || !outDir.exists() || !iconDir.exists()) {
        err() << "missing directory" << Qt::endl;
        return 2;
    }

    bool ok = true;
    QSet<QString> known;
    for (const Artwork &a : kArtwork) {
        const QString name = QString::fromLatin1(a.name);
        known.insert(name + QStringLiteral(".svg"));
        const QString src = artDir.filePath(name + QStringLiteral(".svg"));
        QSvgRenderer svg(src);
        if (!svg.isValid()) {
            err() << "invalid or missing SVG: " << src << Qt::endl;
            ok = false;
            continue;
        }
        switch (a.kind) {
        case Kind::Icon:
            ok &= renderPng(svg, 32, outDir.filePath(name + QStringLiteral(".png")));
            ok &= renderPng(svg, 24, outDir.filePath(name + QStringLiteral("24.png")));
            break;
        case Kind::Icon24:
            ok &= renderPng(svg, 24, outDir.filePath(name + QStringLiteral("24.png")));
            break;
        case Kind::Cursor:
            ok &= renderPng(svg, 32, outDir.filePath(name + QStringLiteral(".png")));
            break;
        case Kind::Svg:
            ok &= copySvg(src, outDir.filePath(name + QStringLiteral(".svg")));
            break;
        case Kind::AppIcon:
            for (int size : kAppIconSizes)
                ok &= renderPng(svg,
                                size,
                                iconDir.filePath(name + QStringLiteral("-%1.png").arg(size)));
            break;
        }
    }

    // Every SVG in the artwork directory must be listed above.
    const QStringList present = artDir.entryList({QStringLiteral("*.svg")}, QDir::Files);
    for (const QString &file : present) {
        if (!known.contains(file)) {
            err() << "artwork not listed in render.cpp: " << file << Qt::endl;
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
