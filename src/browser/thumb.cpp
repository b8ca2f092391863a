#include "thumb.h"

#include "base/backdrop.h"

#include "decode/thumbcache.h"
#include "decode/thumbnailreader.h"
#include "imageview/picstate.h"
#include "thumbscene.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGraphicsScene>
#include <QPainter>
#include <QSvgRenderer>

#include <atomic>
#include <cmath>

namespace {

// The browser scene, on which cells are repainted; GUI thread only.
ThumbScene *browserSceneShown = nullptr;

QImage renderIcon(QSvgRenderer &renderer, int side)
{
    QImage icon(side, side, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    renderer.render(&painter);
    return icon;
}

} // namespace

// A finished result on its way to the GUI thread, holding a reference on its
// thumbnail until it is handed over.
struct Thumb::Delivery
{
    Thumb *thumb;
    Loaded result;
    Delivery *next;
};

std::atomic<Thumb::Delivery *> Thumb::inbox {nullptr};
std::atomic<int> Thumb::inputs {0};
std::atomic<int> Thumb::finishedCount {0};

Thumb::Thumb()
{
    ensureFont();
    setFlag(QGraphicsItem::ItemIsSelectable);
}

Thumb::~Thumb()
{
    unlinkShown();
    if (image != &folderIconImage && image != &parentIconImage)
        delete image;
}

void Thumb::addRef()
{
    refs.ref();
}

void Thumb::release()
{
    if (!refs.deref())
        delete this;
}

void Thumb::ensureFont()
{
    if (font)
        return;
    font = new QFont(QStringLiteral("Lucida Sans"), 9);
    metrics = new QFontMetrics(*font);
}

QFont Thumb::captionFont()
{
    ensureFont();
    return *font;
}

void Thumb::releaseThumbFont()
{
    delete metrics;
    metrics = nullptr;
    delete font;
    font = nullptr;
}

void Thumb::initThumbMetrics(int size)
{
    // Pool threads read the metrics: they change only when the size does,
    // which happens while no run is going.
    if (size == S && iconSide == S)
        return;
    S = size;
    m = qMax(S / 12, 7);
    W = S + 2 * m;
    H = W + 9;
    // Rendered when first shown, not at start-up: the Image View does not
    // need them. Only the GUI thread hands the icons to cells and paints.
    iconSide = S;
    iconsRendered = false;
}

void Thumb::renderIcons()
{
    if (iconsRendered)
        return;
    iconsRendered = true;
    // The icon objects stay where they are: folder thumbnails point at them.
    // At the screen's device pixels, drawn at iconSide view pixels.
    const int side = qRound(iconSide * deviceRatio.load(std::memory_order_relaxed));
    QSvgRenderer renderer(QStringLiteral(":/images/folderWin.svg"));
    folderIconImage = renderIcon(renderer, side);
    renderer.load(QStringLiteral(":/images/parentFolderWin.svg"));
    parentIconImage = renderIcon(renderer, side);
    const double ratio = iconSide > 0 ? double(side) / iconSide : 1.0;
    folderIconImage.setDevicePixelRatio(ratio);
    parentIconImage.setDevicePixelRatio(ratio);
}

const QImage &Thumb::folderIcon()
{
    renderIcons();
    return folderIconImage;
}

const QImage &Thumb::parentIcon()
{
    renderIcons();
    return parentIconImage;
}

void Thumb::setBrowserScene(ThumbScene *scene)
{
    browserSceneShown = scene;
}

ThumbScene *Thumb::browserScene()
{
    return browserSceneShown;
}

void Thumb::setup(PicState *record, const QString &folderPath)
{
    if (!record)
        return;
    bind(record, folderPath);
    prepareLoad();
}

void Thumb::bind(PicState *record, const QString &folderPath)
{
    addRef();
    record->setThumb(this); // gives back the reference the record held before
    if (record->isFolder)
        kind = record->name.startsWith(QLatin1String("..")) ? ParentEntry : Folder;
    folder = folderPath;
    name = record->name;
    const int key = kind == Picture ? PictureNameKey : FolderNameKey;
    const int other = kind == Picture ? FolderNameKey : PictureNameKey;
    setData(key, name);
    if (data(other).isValid())
        setData(other, QVariant());
    caption.clear();
    captionX = -1;
    captionLayout.reset();
}

void Thumb::ensureCaption() const
{
    if (captionX >= 0)
        return;
    ensureFont();
    caption = metrics->elidedText(name, Qt::ElideMiddle, S - m, 0);
    captionX = (W - metrics->horizontalAdvance(caption)) / 2;
}

QString Thumb::captionString() const
{
    ensureCaption();
    return caption;
}

double Thumb::captionOffset() const
{
    ensureCaption();
    return captionX;
}

QString Thumb::entryPath() const
{
    return QDir(folder).filePath(name);
}

void Thumb::refreshFromRecord(PicState *record)
{
    if (!record)
        return;
    // A cell that could not be decoded stays without a caption.
    bind(record, folder);
    update();
}

void Thumb::prepareLoad()
{
    sourceFolder = folder;
    sourceName = name;
    sourceKind = kind;
}

void Thumb::setDeviceRatio(double ratio)
{
    if (std::isfinite(ratio))
        deviceRatio.store(qMax(1.0, ratio), std::memory_order_relaxed);
}

bool Thumb::load()
{
    // Sees what prepareLoad wrote before the run was published.
    inputs.load(std::memory_order_acquire);
    Loaded result;
    result.path = QDir(sourceFolder).filePath(sourceName);
    if (sourceKind == Picture) {
        // From the shared cache, the camera's own thumbnail, or a decode at
        // the box's size in the screen's device pixels (up to the cache's
        // large size: a 240-pixel thumbnail at factor 2 goes to large/).
        const double ratio = deviceRatio.load(std::memory_order_relaxed);
        const int side = qMax(S, qMin(qRound(S * ratio), ThumbCache::largeSide));
        QImage picture = ThumbnailReader::read(result.path, side, decodeQuality).image;
        picture.setDevicePixelRatio(double(side) / S);
        if (!picture.isNull()) {
            const int iw = picture.width();
            const int ih = picture.height();
            if (ih < iw) {
                result.left = m;
                result.top = int(std::floor((W - ih * S / iw) * 0.5));
            } else {
                result.top = m;
                result.left = int(std::floor((W - iw * S / ih) * 0.5));
            }
            result.picture = picture;
        }
    } else {
        result.left = m;
        result.top = m;
    }

    // Published through the inbox: the GUI thread's exchange sees the whole
    // result. Nothing here calls into Qt's event system or the scene; the
    // browser scene takes the results when the run reports progress or ends.
    addRef();
    result.finished = finishedCount.fetch_add(1, std::memory_order_relaxed) + 1;
    auto *delivery = new Delivery {this, std::move(result), nullptr};
    Delivery *head = inbox.load(std::memory_order_relaxed);
    do {
        delivery->next = head;
    } while (!inbox.compare_exchange_weak(head,
                                          delivery,
                                          std::memory_order_release,
                                          std::memory_order_relaxed));
    return head == nullptr;
}

void Thumb::publishInputs()
{
    inputs.fetch_add(1, std::memory_order_release);
}

void Thumb::takeResults(QSet<Thumb *> *first, bool wholeScreen)
{
    Delivery *arrived = inbox.exchange(nullptr, std::memory_order_acquire);
    // Newest first in the inbox: turned round, the results come in the order
    // they were finished, after those already held back.
    QList<Delivery *> ordered;
    for (; arrived; arrived = arrived->next)
        ordered.prepend(arrived);
    QList<Delivery *> due = heldBack + ordered;
    heldBack.clear();

    const auto handOver = [](Delivery *delivery) {
        delivery->thumb->deliver(delivery->result);
        delivery->thumb->release();
        delete delivery;
    };
    if (first && !first->isEmpty()) {
        for (Delivery *delivery : qAsConst(due)) {
            if (!first->remove(delivery->thumb))
                heldBack.append(delivery);
            else if (wholeScreen)
                heldFirst.append(delivery);
            else
                handOver(delivery);
        }
        if (!first->isEmpty() && wholeScreen)
            return;
        // The first screen's cells are shown before any other.
        for (Delivery *delivery : qAsConst(heldFirst))
            handOver(delivery);
        heldFirst.clear();
        if (!first->isEmpty())
            return;
        due = heldBack;
        heldBack.clear();
    } else {
        due = heldFirst + due;
        heldFirst.clear();
    }
    for (Delivery *delivery : qAsConst(due))
        handOver(delivery);
    trimToBudget();
}

void Thumb::setPictureBudget(qint64 bytes)
{
    budget = bytes;
    trimToBudget();
}

qint64 Thumb::typicalPictureBytes()
{
    if (keptPictures > 0)
        return qMax<qint64>(1, keptBytes / keptPictures);
    // A landscape picture of 4:3 at the box's size.
    return qint64(S) * (S * 3 / 4) * 4;
}

void Thumb::trimToBudget()
{
    ThumbScene *browser = browserScene();
    Thumb *thumb = oldest;
    while (thumb && keptBytes > budget) {
        Thumb *next = thumb->newer;
        if (!(browser && thumb->scene() == browser && browser->isNearView(thumb)))
            thumb->dropPicture();
        thumb = next;
    }
}

void Thumb::linkShown()
{
    if (linked && newest == this)
        return;
    unlinkShown();
    older = newest;
    newer = nullptr;
    if (newest)
        newest->newer = this;
    newest = this;
    if (!oldest)
        oldest = this;
    linked = true;
    keptBytes += image->sizeInBytes();
    ++keptPictures;
}

void Thumb::unlinkShown()
{
    if (!linked)
        return;
    if (newer)
        newer->older = older;
    else
        newest = older;
    if (older)
        older->newer = newer;
    else
        oldest = newer;
    newer = older = nullptr;
    linked = false;
    keptBytes -= image->sizeInBytes();
    --keptPictures;
}

void Thumb::dropPicture()
{
    unlinkShown();
    delete image;
    image = nullptr;
    arrivalNumber = 0;
    finishNumber = 0;
    captionShown = false;
    update();
}

void Thumb::deliver(const Loaded &result)
{
    if (kind != Picture) {
        image = kind == ParentEntry ? &parentIcon() : &folderIcon();
        imageLeft = result.left;
        imageTop = result.top;
        captionShown = true;
    } else if (result.picture.isNull()) {
        // Renamed while it was read: the old name may be gone, so it waits for
        // another try rather than staying empty.
        retry = result.path != entryPath();
        if (retry)
            return;
        // An empty cell: no image, no caption.
    } else {
        retry = false;
        unlinkShown();
        if (image != &folderIconImage && image != &parentIconImage)
            delete image;
        image = new QImage(result.picture);
        imageLeft = result.left;
        imageTop = result.top;
        captionShown = true;
        linkShown();
    }
    arrivalNumber = ++arrivals;
    finishNumber = result.finished;
    repaintCell();
}

void Thumb::repaintCell()
{
    ThumbScene *browser = browserScene();
    if (browser && scene() == browser)
        browser->invalidate(QRectF(pos(), QSizeF(W, H)), QGraphicsScene::AllLayers);
}

QRectF Thumb::boundingRect() const
{
    return QRectF(0, 0, W, H);
}

void Thumb::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    Q_UNUSED(option)
    Q_UNUSED(widget)
    if (isSelected())
        painter->fillRect(QRect(QPoint(0, 0), QPoint(W - 1, H - 1)), Qt::darkGray);
    if (image && !image->isNull() && image->height() / image->devicePixelRatio() < H) {
        // Behind pictures only: a folder's icon keeps the cell's background.
        if (kind == Picture && Backdrop::isActive() && image->hasAlphaChannel())
            Backdrop::paint(painter,
                            QRectF(QPointF(imageLeft, imageTop),
                                   QSizeF(image->size()) / image->devicePixelRatio()));
        painter->drawImage(QPoint(imageLeft, imageTop), *image);
        if (linked)
            linkShown();
    }
    const bool waiting = !hasResult();
    if (waiting && kind == Picture) {
        // Until the picture arrives: the frame of its box.
        painter->setPen(pendingFrame);
        painter->drawRect(QRect(m, m, S - 1, S - 1));
    }
    ensureFont();
    painter->setPen(Qt::white);
    painter->setFont(*font);
    // The caption shows at once; a picture that cannot be decoded loses it.
    if (!waiting && !captionShown)
        return;
    ensureCaption();
    if (!captionLayout)
        captionLayout = std::make_unique<QStaticText>(caption);
    painter->drawStaticText(QPoint(int(captionX), S + m + 1), *captionLayout);
}
