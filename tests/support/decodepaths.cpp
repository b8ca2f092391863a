#include "decodepaths.h"

#include "browser/thumb.h"
#include "imageview/pic.h"
#include "imageview/picstate.h"

#include <QFileInfo>
#include <QPainter>
#include <QTest>

namespace DecodePaths {

QSize pictureItem(const QString &path, int playMs)
{
    Pic pic;
    pic.load(path);
    if (playMs > 0 && pic.isAnimated())
        QTest::qWait(playMs);
    // Painted as the view paints it (a still's pixmap, a movie's newest
    // frame), into a small canvas that clips the rest.
    QImage canvas(64, 64, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    pic.paint(&painter, nullptr, nullptr);
    return pic.pictureSize();
}

QImage thumbnail(const QString &path)
{
    const QFileInfo info(path);
    PicState *record = new PicState(info.fileName(), false);
    Thumb *thumb = new Thumb;
    thumb->setup(record, info.path());
    Thumb::publishInputs();
    thumb->load();
    Thumb::takeResults();
    const QImage image = thumb->thumbImage() ? *thumb->thumbImage() : QImage();
    record->release();
    thumb->release();
    return image;
}

} // namespace DecodePaths
