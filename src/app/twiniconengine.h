#pragma once

#include <QIcon>
#include <QIconEngine>

// A command's icon: its picture and the 24-pixel twin drawn for sizes up to
// 24 pixels (tool bars, menus). Each file is read the first time a size that
// needs it is drawn, not when the icon is made: a catalogue of icons made at
// start-up decodes only what the first paint shows. Sizes neither picture
// has and larger than the twin (a tool bar on a screen of factor 1.5 or 2
// asks for 36 or 48 device pixels) are drawn from the icon's SVG artwork at
// that size, so the icon is as sharp there as at its own sizes.
class TwinIconEngine : public QIconEngine
{
public:
    // artworkFile may be empty or missing: the pictures are then scaled.
    TwinIconEngine(const QString &file,
                   const QString &twinFile,
                   const QString &artworkFile = QString());

    // The artwork that the picture file (":/images/NAME.png") was drawn
    // from (":/artwork/NAME.svg").
    static QString artworkFor(const QString &file);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode = QIcon::Normal,
                                QIcon::State state = QIcon::Off) const override;
    QIconEngine *clone() const override;

private:
    // The icon with the file that serves size read into it, or drawn at that
    // size from the artwork.
    QIcon &loadedFor(const QSize &size);
    bool drawsFromArtwork(const QSize &size) const;
    void drawArtwork(const QSize &size);

    QIcon icon;
    QString file;     // the icon's own size (32 pixels)
    QString twinFile; // 24 pixels
    QString artworkFile;
    QList<QSize> drawn; // sizes drawn from the artwork into icon
    bool fileRead = false;
    bool twinRead = false;
};
