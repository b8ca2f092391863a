#pragma once

#include <QIcon>
#include <QIconEngine>

// A command's icon: its picture and the 24-pixel twin drawn for sizes up to
// 24 pixels (tool bars, menus). Each file is read the first time a size that
// needs it is drawn, not when the icon is made: a catalogue of icons made at
// start-up decodes only what the first paint shows.
class TwinIconEngine : public QIconEngine
{
public:
    TwinIconEngine(const QString &file, const QString &twinFile);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode,
               QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode = QIcon::Normal,
                                QIcon::State state = QIcon::Off) const override;
    QIconEngine *clone() const override;

private:
    // The icon with the file that serves size read into it.
    QIcon &loadedFor(const QSize &size);

    QIcon icon;
    QString file;     // the icon's own size (32 pixels)
    QString twinFile; // 24 pixels
    bool fileRead = false;
    bool twinRead = false;
};
