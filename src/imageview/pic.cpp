#include "pic.h"

#include "base/backdrop.h"

#include "decode/colourmanager.h"
#include "decode/guardedreader.h"
#include "decode/picturedecoder.h"
#include "decode/pictureformats.h"

#include <QColorSpace>
#include <QPainter>
#include <QVideoSurfaceFormat>

#include <cmath>

Pic::Pic()
{
    connect(&movie, &QMovie::frameChanged, this, &Pic::frameChanged);
    connect(&movie, &QMovie::error, this, &Pic::movieFailed);
    connect(&PictureDecoder::instance(), &PictureDecoder::wholeDecoded, this, &Pic::wholeDecoded);
    setAcceptHoverEvents(true);
}

Pic::~Pic()
{
    if (animated)
        stop();
    movie.setDevice(nullptr);
}

bool Pic::leavePicture(const QString &path)
{
    // The movie goes with its picture, paused or not: a movie left paused by
    // a held mouse button would resume at the release and paint its frames
    // over whatever is shown by then.
    dropMovie();
    reduced = false;
    shownFormat = 0;
    shownStamp = FileStamp();
    restPath.clear();
    if (path.isEmpty()) {
        pixmap.fill(Qt::black);
        update();
        return false;
    }
    // The old picture goes before the new one is decoded, so that two
    // full-size pictures never live at once.
    pixmap = QPixmap();
    return true;
}

void Pic::load(const QString &path, int page)
{
    if (!leavePicture(path))
        return;
    GuardedReader reader(path);
    colourConverted = false;
    const bool readable = reader.open() && reader.selectPage(page);
    QImage image = readable ? ColourManager::read(reader, QSize(), -1, &colourConverted) : QImage();
    const QSize whole = image.size();
    shownFormat = image.isNull() ? GuardedReader::Unknown : reader.format();
    setPicture(std::move(image), whole, mayAnimate(reader.format()), path);
    if (!pixmap.isNull())
        emit pictureComplete();
}

void Pic::show(const QString &path, const std::function<double(const QSize &)> &scaleFor)
{
    if (!leavePicture(path))
        return;
    showTaken(PictureDecoder::instance().take(path, scaleFor), path, true);
}

void Pic::showDecoded(DecodedPicture &&decoded, const QString &path)
{
    if (!leavePicture(path))
        return;
    showTaken(std::move(decoded), path, false);
}

void Pic::showTaken(DecodedPicture &&decoded, const QString &path, bool whole)
{
    const bool complete = decoded.isWhole();
    const QSize size = decoded.isNull() ? QSize() : decoded.shownSize;
    colourConverted = decoded.colourConverted;
    shownFormat = decoded.isNull() ? GuardedReader::Unknown : decoded.format;
    setPicture(std::move(decoded.image), size, mayAnimate(decoded.format), path);
    if (pixmap.isNull())
        return;
    if (complete) {
        emit pictureComplete();
        return;
    }
    reduced = true;
    shownStamp = decoded.stamp;
    restPath = path;
    if (whole)
        decodeRest();
}

void Pic::decodeRest()
{
    if (!reduced || restPath.isEmpty())
        return;
    PictureDecoder::instance().decodeWhole(restPath, shownStamp);
    restPath.clear();
}

bool Pic::mayAnimate(int format)
{
    const PictureFormat *row = PictureFormats::of(GuardedReader::Format(format));
    return row && row->animated;
}

void Pic::setPicture(QImage &&image, const QSize &whole, bool animatable, const QString &path)
{
    // Handed over, not copied: on the raster platform the pixmap adopts the
    // image's pixels.
    pixmap = QPixmap::fromImage(std::move(image));
    width = pixmap.isNull() ? 0 : whole.width();
    height = pixmap.isNull() ? 0 : whole.height();
    setTransformOriginPoint(width / 2, height / 2);
    prepareGeometryChange();

    // A GIF plays under its own suffix only; a WebP plays whatever its name.
    animated = !pixmap.isNull() && animatable;
    if (animated)
        animated = startMovie(path);
    if (!animated)
        dropMovie();
    update();
}

void Pic::wholeDecoded(const FileStamp &stamp)
{
    if (!reduced || stamp != shownStamp)
        return;
    completeNow();
}

void Pic::completeNow()
{
    if (!reduced)
        return;
    decodeRest();
    DecodedPicture decoded = PictureDecoder::instance().takeWhole(shownStamp, true);
    reduced = false;
    // A whole decode that failed leaves the reduced one on show.
    if (!decoded.isWhole() || decoded.shownSize != QSize(width, height))
        return;
    colourConverted = decoded.colourConverted;
    pixmap = QPixmap::fromImage(std::move(decoded.image));
    update();
    emit pictureComplete();
}

void Pic::dropMovie()
{
    if (animated || movie.state() != QMovie::NotRunning)
        stop();
    animated = false;
    movie.setDevice(nullptr);
    movieFile.reset();
}

bool Pic::startMovie(const QString &path)
{
    movieFrames = 0;
    movie.stop();
    movie.setDevice(nullptr);
    GuardedReader reader(path);
    if (!reader.open())
        return false;
    const bool gif = reader.format() == GuardedReader::Gif
                     && path.endsWith(QLatin1String("gif"), Qt::CaseInsensitive);
    // The movie's frames come as stored: a WebP that its EXIF turns stays still, upright.
    const bool webp = reader.format() == GuardedReader::Webp && reader.isAnimated()
                      && reader.transformation() == QImageIOHandler::TransformationNone;
    // AVIF and JPEG XL decoders turn every frame themselves.
    const bool sequence
            = (reader.format() == GuardedReader::Avif || reader.format() == GuardedReader::Jxl)
              && reader.isAnimated();
    // A canvas too large to hold the player's copies of stays still.
    if ((!gif && !webp && !sequence) || !reader.mayPlay())
        return false;
    const QByteArray format = reader.formatName();
    movieFile = reader.takeDevice();
    if (!movieFile)
        return false;
    movie.setFormat(format);
    movie.setDevice(movieFile.get());
    // Counted once: a count asked for during play moves some decoders' file.
    movieFrames = movie.frameCount();
    if (movieFrames <= 1)
        return false;
    // A movie on a fresh device starts at frame 0 by itself; jumping there
    // first would make start() go straight on to frame 1.
    if (movie.currentFrameNumber() > 0)
        movie.jumpToFrame(0);
    movie.start();
    return true;
}

void Pic::movieFailed()
{
    // The movie also reports the end of a round through a decoder that
    // cannot rewind, and goes on to the first frame. A frame short of the
    // count the file gave is broken: the movie would try it every round, so
    // it stops on the last frame it read, which stays on show.
    if (!animated || frameNumber < 0 || frameNumber + 1 >= movieFrames)
        return;
    movie.stop();
    emit animationBroken(frameNumber + 1);
}

void Pic::setAnimationRunning(bool run)
{
    if (movie.state() == QMovie::NotRunning)
        return;
    if (run) {
        animated = true;
        movie.setPaused(false);
    } else {
        movie.setPaused(true);
        pixmap = movie.currentPixmap();
        animated = false;
        update();
    }
}

QRectF Pic::boundingRect() const
{
    return QRectF(0, 0, width, height);
}

void Pic::frameChanged(int number)
{
    frameNumber = number;
    if (number == 0)
        paintedFrame = -1;

    QImage image = movie.currentImage();
    // The movie's frames come in the file's colours; the still picture was
    // shown in the display's.
    if (colourConverted && image.colorSpace().isValid())
        ColourManager::convert(image, image.colorSpace().iccProfile());
    const QVideoFrame frame(image);
    if (!frame.isValid())
        return;
    const QVideoSurfaceFormat running = surfaceFormat();
    if (QAbstractVideoSurface::isActive() && running.pixelFormat() == frame.pixelFormat()
        && running.frameSize() == frame.size()) {
        present(frame);
        return;
    }
    const QVideoSurfaceFormat format(frame.size(),
                                     frame.pixelFormat(),
                                     QAbstractVideoBuffer::NoHandle);
    if (start(format))
        present(frame);
}

QList<QVideoFrame::PixelFormat> Pic::supportedPixelFormats(
        QAbstractVideoBuffer::HandleType handleType) const
{
    if (handleType != QAbstractVideoBuffer::NoHandle)
        return {};
    return {QVideoFrame::Format_RGB32,
            QVideoFrame::Format_ARGB32,
            QVideoFrame::Format_ARGB32_Premultiplied,
            QVideoFrame::Format_RGB565,
            QVideoFrame::Format_RGB555};
}

bool Pic::start(const QVideoSurfaceFormat &format)
{
    if (!isFormatSupported(format))
        return false;
    frameFormat = QVideoFrame::imageFormatFromPixelFormat(format.pixelFormat());
    return QAbstractVideoSurface::start(format);
}

void Pic::stop()
{
    if (movie.state() != QMovie::NotRunning)
        movie.stop();
    if (QAbstractVideoSurface::isActive())
        QAbstractVideoSurface::stop();
    paintedFrame = -1;
    frameNumber = -1;
    currentFrame = QVideoFrame();
}

bool Pic::present(const QVideoFrame &frame)
{
    if (frameNumber > paintedFrame) {
        currentFrame = frame;
        update();
        return true;
    }
    if (QAbstractVideoSurface::isActive())
        return true;
    setError(QAbstractVideoSurface::StoppedError);
    return false;
}

bool Pic::mapsPixelToPixel(const QTransform &t)
{
    // Scale 1 in device pixels, mirrored or turned by quarter turns.
    const auto one = [](double v) { return std::abs(std::abs(v) - 1) < 1e-9; };
    const auto zero = [](double v) { return std::abs(v) < 1e-9; };
    const bool straight = one(t.m11()) && one(t.m22()) && zero(t.m12()) && zero(t.m21());
    const bool quarter = zero(t.m11()) && zero(t.m22()) && one(t.m12()) && one(t.m21());
    return t.isAffine() && (straight || quarter);
}

void Pic::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    Q_UNUSED(option)
    Q_UNUSED(widget)
    if (pixmap.isNull())
        return;
    // One picture pixel on one device pixel (Actual Size at any screen
    // factor) is copied, not resampled: smoothing would blur every pixel by
    // the fraction of a device pixel that centring leaves, and a turned
    // picture on a fraction would lose a row to sampling on pixel edges. So
    // the picture goes onto whole device pixels, unsmoothed.
    // What shows through a transparent picture, behind it.
    if (Backdrop::isActive() && pixmap.hasAlphaChannel())
        Backdrop::paint(painter, boundingRect());
    const QPainter::RenderHints hints = painter->renderHints();
    const QTransform world = painter->worldTransform();
    const QTransform device = painter->deviceTransform();
    const bool exact
            = pixmap.width() == width && pixmap.height() == height && mapsPixelToPixel(device);
    if (exact) {
        painter->setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing, false);
        const QTransform whole(qRound(device.m11()),
                               qRound(device.m12()),
                               qRound(device.m21()),
                               qRound(device.m22()),
                               qRound(device.dx()),
                               qRound(device.dy()));
        // The rest of the way to the device (the screen's factor) stays.
        const QTransform rest = world.inverted() * device;
        painter->setWorldTransform(whole * rest.inverted());
    }
    if (!animated) {
        if (pixmap.width() == width && pixmap.height() == height)
            painter->drawPixmap(0, 0, pixmap);
        else // a reduced first decode, enlarged into the whole picture's place
            painter->drawPixmap(boundingRect(), pixmap, QRectF(pixmap.rect()));
    } else {
        paintFrame(painter);
    }
    if (exact) {
        painter->setWorldTransform(world);
        painter->setRenderHints(hints);
    }
}

// Paints the newest accepted frame straight from its mapped memory. Between
// frames (a repaint, or a movie that has stopped) the last accepted frame is
// painted again, so the picture never vanishes.
void Pic::paintFrame(QPainter *painter)
{
    if (!currentFrame.isValid() || !currentFrame.map(QAbstractVideoBuffer::ReadOnly))
        return;
    const QTransform saved = painter->transform();
    if (surfaceFormat().scanLineDirection() == QVideoSurfaceFormat::BottomToTop) {
        painter->scale(1, -1);
        painter->translate(0, -boundingRect().height());
    }
    // The frame's own geometry, so a frame of another size is never over-read.
    const QImage image(currentFrame.bits(),
                       currentFrame.width(),
                       currentFrame.height(),
                       currentFrame.bytesPerLine(),
                       frameFormat);
    painter->drawImage(boundingRect(), image, QRectF(0, 0, image.width(), image.height()));
    painter->setTransform(saved);
    paintedFrame = frameNumber;
    currentFrame.unmap();
}
