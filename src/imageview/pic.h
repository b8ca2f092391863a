#pragma once

#include "decode/filestamp.h"

#include <QAbstractVideoSurface>
#include <QGraphicsItem>
#include <QMovie>
#include <QPixmap>
#include <QVideoFrame>

#include <functional>

struct DecodedPicture;
#include <memory>

class QFile;

// The graphics item that shows the current picture in the image scene. It
// paints the picture at its own origin; the scene turns and places it and the
// view scales and flips the whole view. Animated GIFs play in the same item:
// its own QMovie decodes the frames and hands each one, as a QVideoFrame, to
// the item's video-surface side, which keeps the newest frame and repaints.
class Pic : public QAbstractVideoSurface, public QGraphicsItem
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)

public:
    Pic();
    ~Pic() override;

    // Shows the picture file at path, decoded whole here; an empty path
    // blanks the picture (the size stays). Either way an animation shown
    // before is stopped and dropped. page picks a page of a multi-page
    // file; one that cannot be read leaves the item empty.
    void load(const QString &path, int page = 0);
    // Shows the picture file at path as the image scene does: first a decode
    // good for the scale scaleFor gives for the picture's size (for a JPEG
    // shown at half its size or less, a reduced decode, drawn enlarged into
    // the item), then, decoded in the background, the whole picture in its
    // place. The item has the whole picture's size from the start, so every
    // geometry is what it will be.
    void show(const QString &path, const std::function<double(const QSize &)> &scaleFor);
    // Shows a decode of path made beforehand (a picture passed while a key
    // repeats), reduced; its whole decode waits for decodeRest() (a picture
    // passed on the way to another needs none).
    void showDecoded(DecodedPicture &&decoded, const QString &path);
    // Starts the whole decode of a reduced picture shown without one.
    void decodeRest();
    // True while a reduced first decode stands in for the whole picture.
    bool isReduced() const { return reduced; }
    // The picture on show was converted from its colour profile to the display's.
    bool isColourConverted() const { return colourConverted; }
    // Waits for the whole picture, for what needs every pixel of it.
    void completeNow();
    // Pauses (false) or resumes (true) an animation around mouse drags.
    void setAnimationRunning(bool run);

    // True when t (item to device pixels) puts each picture pixel on one
    // device pixel: scale 1, flipped or turned by quarter turns only.
    static bool mapsPixelToPixel(const QTransform &t);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    QList<QVideoFrame::PixelFormat> supportedPixelFormats(
            QAbstractVideoBuffer::HandleType handleType) const override;
    bool start(const QVideoSurfaceFormat &format) override;
    void stop() override;
    bool present(const QVideoFrame &frame) override;

    // Read-only views of the item's state.
    const QPixmap &picture() const { return pixmap; }
    QSize pictureSize() const { return QSize(width, height); }
    bool isAnimated() const { return animated; }
    // The GuardedReader::Format of the picture on show (Unknown for none).
    int pictureFormat() const { return shownFormat; }
    int lastFrameNumber() const { return frameNumber; }
    int lastPaintedFrame() const { return paintedFrame; }
    QMovie::MovieState movieState() const { return movie.state(); }
    // How long the frame last announced stays on show (milliseconds).
    int frameDelay() const { return movie.nextFrameDelay(); }
    bool isSurfaceActive() const { return QAbstractVideoSurface::isActive(); }

public slots:
    void frameChanged(int frameNumber);

signals:
    // The whole picture is on show (after show() or load()).
    void pictureComplete();
    // The animation stopped at a frame (0-based) its decoder could not
    // read; the last frame read stays on show.
    void animationBroken(int frame);

private slots:
    void wholeDecoded(const FileStamp &stamp);
    void movieFailed();

private:
    // Shows image as the picture of the given whole size (pixels; empty
    // when there is none), starting the movie of an animated GIF.
    // A format of this GuardedReader::Format can be an animation.
    static bool mayAnimate(int format);
    void setPicture(QImage &&image, const QSize &whole, bool animatable, const QString &path);
    void showTaken(DecodedPicture &&decoded, const QString &path, bool whole);
    // Drops the picture on show and its movie; for an empty path blanks the
    // picture and returns false.
    bool leavePicture(const QString &path);
    void paintFrame(QPainter *painter);
    bool startMovie(const QString &path);
    // Stops the movie, paused or running, and lets go of its file.
    void dropMovie();

    QPixmap pixmap;
    QMovie movie;
    QImage::Format frameFormat = QImage::Format_Invalid;
    QVideoFrame currentFrame;
    int width = 0; // pixels of the picture after the last load
    int height = 0;
    bool animated = false;
    int frameNumber = -1;
    int paintedFrame = -1;
    int movieFrames = 0; // the frames the movie's file says it has
    // The open file the movie decodes from; the movie does not own it.
    std::unique_ptr<QFile> movieFile;
    // A reduced first decode is shown; the whole decode of this file follows.
    bool reduced = false;
    bool colourConverted = false;
    int shownFormat = 0;
    FileStamp shownStamp;
    // The file of a reduced picture whose whole decode has not been started.
    QString restPath;
};
