#include "picscene.h"

#include "app/mainactions.h"
#include "app/mainwindow.h"
#include "app/proxytoolbar.h"
#include "base/appglobals.h"
#include "base/pathspelling.h"
#include "base/prompts.h"
#include "base/ref.h"
#include "base/settingskeys.h"
#include "browser/folderlist.h"
#include "cropper.h"
#include "decode/colourmanager.h"
#include "decode/guardedreader.h"
#include "decode/picturedecoder.h"
#include "fileops/savedialog.h"
#include "heldkey.h"
#include "pic.h"
#include "picstate.h"
#include "picview.h"
#include "prefs/prefdialog.h"
#include "toolids.h"
#include "twundocmd.h"
#include "unshownreason.h"
#include "viewfollow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsSceneMouseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QTimerEvent>
#include <QUndoStack>

#include <cmath>

namespace {
constexpr double zoomInFactor = 1.2;
constexpr double zoomOutFactor = 0.8333333333333334; // the double nearest 1 / 1.2

// A remembered tool id as a tool to choose: one of the four tools, the Crop
// tool for an id saved while a slideshow stood in for it, else Move.
int toolFromSetting(int id)
{
    if (id & ToolId::SlideshowCrop)
        return ToolId::Crop;
    switch (id) {
    case ToolId::Crop:
    case ToolId::Move:
    case ToolId::Zoom:
    case ToolId::Rotate:
        return id;
    default:
        return ToolId::Move;
    }
}

bool isPositiveZero(double value)
{
    return value == 0.0 && !std::signbit(value);
}
} // namespace

PicScene::PicScene(MainWindow *parent)
    : BaseScene(parent)
    , pic(new Pic)
    , mainWindow(parent)
    , cropper(nullptr)
    , heldKey(new HeldKey(this))
{
    // Before the event that ended the repeats is delivered: a command it
    // runs finds the picture reached on show.
    QObject::connect(heldKey, &HeldKey::released, this, [this] { settleSteps(); });
    QObject::connect(&PictureDecoder::instance(),
                     &PictureDecoder::passingDecoded,
                     this,
                     [this](const FileStamp &stamp) { passingDecoded(stamp); });
    passClock.start();
    addItem(pic);
    pic->setAcceptHoverEvents(true);
    // Once the picture on show is whole, the next one is read ahead.
    connect(pic, &Pic::pictureComplete, this, &PicScene::prefetchNeighbour, Qt::QueuedConnection);
    connect(pic, &Pic::animationBroken, this, [this](int frame) {
        if (view)
            view->setNotice(QCoreApplication::translate("PicScene",
                                                        "Frame %1 cannot be read; the "
                                                        "animation stops here.")
                                    .arg(frame + 1));
    });
    cropper = new Cropper(this);
    addItem(cropper);
}

void PicScene::loadToolCursors()
{
    // Made when a tool first needs one, not while the first picture waits.
    if (!rotatePixmap.isNull())
        return;
    // Hot spots in the middle of each pixmap (QCursor's default).
    const double ratio = view ? view->deviceRatio() : 1.0;
    rotatePixmap = toolCursorPixmap(QStringLiteral("rotateCsrWin"), ratio);
    rotateCursor = QCursor(rotatePixmap);
    zoomPixmap = toolCursorPixmap(QStringLiteral("zoomCsrWin"), ratio);
    zoomCursor = QCursor(zoomPixmap);
    cropPixmap = toolCursorPixmap(QStringLiteral("cropcrosscsr"), ratio);
    cropCursor = QCursor(cropPixmap);
}

QPixmap PicScene::toolCursorPixmap(const QString &name, double ratio)
{
    // The X11 platform takes a cursor pixmap's pixels and hot spot as they
    // are, whatever the pixmap's device pixel ratio: on a screen of another
    // factor the cursor is drawn from its artwork at its size in device
    // pixels (32 view pixels), so that it keeps its size on the screen.
    const int side = qRound(cursorSide * ratio);
    if (side != cursorSide && QGuiApplication::platformName() == QLatin1String("xcb")) {
        QSvgRenderer artwork(QStringLiteral(":/artwork/%1.svg").arg(name));
        if (artwork.isValid()) {
            QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            artwork.render(&painter, QRectF(0, 0, side, side));
            painter.end();
            return QPixmap::fromImage(image);
        }
    }
    return QPixmap(QStringLiteral(":/images/%1.png").arg(name));
}

PicScene::~PicScene()
{
    // The views are gone by now (the window's widget tree dies first): no
    // view, tool bar or window is touched here.
    if (slideTimer)
        killTimer(slideTimer);
    delete pendingCrop; // never pushed: the Crop tool was current
    if (state)
        state->release();
    removeItem(cropper);
    delete cropper;
    removeItem(pic);
    delete pic;
}

void PicScene::titleInfo(QString &path, QString &name)
{
    if (!state)
        return;
    path = currentFilePath();
    name = state->name;
}

QRectF PicScene::contentRect()
{
    return pic->boundingRect();
}

bool PicScene::isPictureEmpty() const
{
    return pic->boundingRect().isEmpty();
}

void PicScene::selectedFiles(QStringList &out)
{
    const QString path = currentFilePath();
    if (!path.isEmpty())
        out.append(path);
}

void PicScene::attachView(BaseView *newView)
{
    view = newView ? newView->asPicView() : nullptr;
}

ProxyToolBar *PicScene::toolBarProxy()
{
    if (!proxy && view) {
        proxy = new ProxyToolBar(view, 1);
        addItem(proxy);
    }
    return proxy;
}

void PicScene::setPicture(FolderList *folder, PicState *newState)
{
    if (!folder || !newState) {
        // Both references came for the scene, which shows nothing without both.
        const Ref<PicState> unusedState(newState);
        const Ref<FolderList> unusedFolder(folder);
        return;
    }
    kept = KeptView(); // opened, not stepped to: the picture's own view
    const bool sameListing = !setListing(folder);
    if (sameListing && newState == state) {
        // The picture on show again: the pan and zoom made since it was
        // shown are recorded before its state is applied anew.
        newState->release();
        recordState();
        showState();
        return;
    }
    if (state) {
        recordState();
        state->release();
    }
    state = newState;
    loadCurrent();
    showState();
    forgetEdits();
}

void PicScene::forgetEdits()
{
    if (AppGlobals::undoStack)
        AppGlobals::undoStack->clear();
    // A drag that runs across the change makes no step.
    if (view)
        view->dropPendingCommand();
    // With the Crop tool still current, its step starts from this picture's
    // rectangle: undoing it must not bring back the last picture's.
    if (pendingCrop) {
        delete pendingCrop;
        pendingCrop = new TwundoCmd(this, TwundoCmd::Crop, TwundoCmd::CropToolParam);
    }
}

void PicScene::loadCurrent()
{
    loadPending = false;
    loadTimer.stop();
    dropPassing();
    // A file that is gone fails to load and leaves the item empty; an empty
    // path would blank the picture but keep the previous picture's size.
    if (state && folderList) {
        const QString path = folderList->entryPath(state->name);
        ViewFollow::beforeShowing(folderList->folderId, state, path);
        pic->show(path, [this](const QSize &shown) { return expectedScale(shown); });
        countPages(path);
        // The view stays as it is, with a word on why it is empty.
        if (view)
            view->setNotice(isPictureEmpty() ? UnshownReason::notice(path, false) : QString());
    }
}

void PicScene::countPages(const QString &path)
{
    page = 0;
    pages = 1;
    // Only a TIFF and a HEIF file have pages; a TIFF's directories and a
    // HEIF file's top-level pictures are counted, not decoded.
    const int format = pic->pictureFormat();
    if (format != GuardedReader::Tiff && format != GuardedReader::Heif)
        return;
    GuardedReader reader(path);
    if (reader.open())
        pages = reader.pageCount();
}

bool PicScene::showPage(int index)
{
    if (!state || !folderList || loadPending || index == page || index < 0 || index >= pages)
        return false;
    recordState();
    const QString path = folderList->entryPath(state->name);
    page = index;
    pic->load(path, index);
    if (view)
        view->setNotice(isPictureEmpty() ? QCoreApplication::translate("PicScene",
                                                                       "Page %1 of %2 cannot be "
                                                                       "shown.")
                                                   .arg(index + 1)
                                                   .arg(pages)
                                         : QString());
    showState();
    // Steps recorded on another page's geometry are not undone on this one.
    forgetEdits();
    if (view)
        view->viewport()->update();
    return true;
}

void PicScene::tellUnshown(const QString &path)
{
    if (view)
        view->setNotice(UnshownReason::notice(path, true));
}

void PicScene::followFile()
{
    if (!state || !folderList)
        return;
    recordState();
    loadCurrent();
    showState();
}

void PicScene::tellGone(const QString &path)
{
    if (view)
        view->setNotice(UnshownReason::notice(path, false));
}

void PicScene::followListing()
{
    if (view)
        view->viewport()->update();
}

void PicScene::loadPendingStep()
{
    if (!loadPending)
        return;
    loadCurrent();
    showState();
}

void PicScene::dropPassing()
{
    for (const Passing &p : qAsConst(passing))
        PictureDecoder::instance().dropPassing(p.stamp);
    passing.clear();
    lastStepMs = -1;
}

void PicScene::passingDecoded(const FileStamp &stamp)
{
    for (const Passing &p : qAsConst(passing)) {
        if (p.stamp == stamp)
            passMs = 0.7 * passMs + 0.3 * double(passClock.elapsed() - p.askedMs);
    }
    if (loadPending && heldKey->isRepeating())
        followSteps();
}

void PicScene::followSteps()
{
    if (!loadPending || !state || !folderList)
        return;
    if (!heldKey->isRepeating()) {
        loadPendingStep();
        return;
    }
    PictureDecoder &decoder = PictureDecoder::instance();
    const int at = folderList->current;
    // What the steps have gone past will not be shown.
    for (int i = passing.size() - 1; i >= 0; --i) {
        if ((passing.at(i).index - at) * travel < 0) {
            decoder.dropPassing(passing.at(i).stamp);
            passing.remove(i);
        }
    }
    const QString path = folderList->entryPath(state->name);
    const FileStamp stamp = FileStamp::of(path);
    DecodedPicture ready;
    if (decoder.takePassing(stamp, ready)) {
        // A file that could not be read shows as a step to it would.
        for (int i = passing.size() - 1; i >= 0; --i) {
            if (passing.at(i).stamp == stamp)
                passing.remove(i);
        }
        loadPending = false;
        loadTimer.stop();
        pic->showDecoded(std::move(ready), path);
        countPages(path);
        if (view)
            view->setNotice(isPictureEmpty() ? UnshownReason::notice(path, false) : QString());
        showState();
    } else if (!decoder.hasPassing(stamp)) {
        // Nothing on its way for the picture reached: it is read first.
        passing.append({stamp, at, passClock.elapsed()});
        decoder.decodePassing(path, view ? view->viewport()->size() : QSize());
    }
    // The other decoding thread reads where the steps will be once a decode
    // is over: as many steps ahead as fit into a decode's time.
    const int ahead = qBound(1, int(std::lround(passMs / qMax(1.0, stepMs))), 8);
    for (int k = ahead; passing.size() < 2 && k < ahead + 4; ++k) {
        const int i = at + travel * k;
        if (i < folderList->firstPicture || i > folderList->lastIndex)
            break;
        const QString next = folderList->entryPath(folderList->entries.at(i)->name);
        const FileStamp nextStamp = FileStamp::of(next);
        if (!nextStamp.isValid() || decoder.hasPassing(nextStamp))
            continue;
        passing.append({nextStamp, i, passClock.elapsed()});
        decoder.decodePassing(next, view ? view->viewport()->size() : QSize());
    }
}

void PicScene::settleSteps()
{
    dropPassing(); // what lies ahead will not be reached
    if (loadPending)
        loadPendingStep();
    else
        pic->decodeRest();
}

double PicScene::expectedScale(const QSize &shown) const
{
    if (!state || !view || shown.isEmpty())
        return 1;
    // As applyToView will scale: by the remembered ratios, which refer to
    // the unturned picture, or by the limited fit of the unturned picture.
    // The decode is sized for the screen's device pixels.
    if (kept.valid)
        return kept.scale;
    const double ratio = view->deviceRatio();
    const QSize port = view->viewport()->size();
    const bool remembered = state->zoomx > 0 && state->zoomy > 0 && std::isfinite(state->zoomx)
                            && std::isfinite(state->zoomy);
    if (remembered)
        return ratio
               * qMin(port.width() / (shown.width() * state->zoomx),
                      port.height() / (shown.height() * state->zoomy));
    const double fit
            = qMin((port.width() - 4.0) / shown.width(), (port.height() - 4.0) / shown.height());
    return qMin(fit * ratio, PicView::maxInitialZoom());
}

void PicScene::prefetchNeighbour()
{
    // While a key repeats the decoding threads read what the steps reach.
    if (!state || !folderList || pic->isReduced() || isPictureEmpty() || heldKey->isRepeating())
        return;
    const QString next = folderList->neighbourPath(travel);
    if (!next.isEmpty())
        PictureDecoder::instance().prefetch(next);
}

void PicScene::showState()
{
    if (!state || !AppGlobals::mainActions || !view)
        return;
    view->setFlags(PicView::Busy, true);
    const QRectF r = pic->boundingRect();
    setSceneRect(r);
    cropper->setBounds(r);
    applyToView(state);
    applyKeptView();
    cropper->setHandleScale(std::abs(view->transform().m11()));
    view->setFlags(PicView::Busy, false);
    shownScroll = QPoint(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
    shownTransform = view->transform();
    shownViewport = view->viewport()->size();

    // Every shown picture starts with the default tool; with "most recently
    // used" the first picture gets the tool of the last run.
    const int defaultTool = PrefDialog::sceneDefaultTool();
    if (defaultTool != ToolId::None) {
        if (defaultTool != ToolId::current) {
            setTool(defaultTool);
            checkToolAction(defaultTool);
        }
    } else if (ToolId::current == ToolId::None) {
        setTool(toolFromSetting(Keys::MRUTool.read()));
        checkToolAction(ToolId::current);
    }
}

// The only place where a state becomes a screen transform; the order matters.
void PicScene::applyToView(PicState *s)
{
    // The viewport gets the size it had when the zoom was recorded.
    const bool policiesSet = view->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded;
    if (policiesSet) {
        view->setHorizontalScrollBarPolicy(s->hbar ? Qt::ScrollBarAlwaysOn
                                                   : Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(s->vbar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    }
    setCrop(QRectF(0, 0, 0, 0));
    view->resetTransform();

    const QPointF center(s->centerx, s->centery);
    const bool centerUsable = std::isfinite(center.x()) && std::isfinite(center.y());
    if (centerUsable)
        view->centerOn(center);

    const bool remembered
            = s->zoomx > 0 && s->zoomy > 0 && std::isfinite(s->zoomx) && std::isfinite(s->zoomy);
    if (remembered)
        view->setZoomRatios(QPointF(s->zoomx, s->zoomy));
    else if (isPictureEmpty())
        view->setZoomRatios(QPointF(0, 0)); // nothing to fit: no ratios of another picture
    else
        view->fitToRect(sceneRect(), true);

    if (s->hflip == -1 || s->vflip == -1)
        view->scale(s->hflip, s->vflip);
    setRotation(s->rotation, true);
    if (!s->crop.isEmpty() && !isPictureEmpty()) {
        // The file may have been replaced by a smaller picture since: the
        // crop is clipped to the picture as it is now, or dropped when it
        // does not meet it (taken into the record without marking it
        // changed, as a first centre is).
        const QRectF clipped = s->crop.intersected(cropper->pictureBounds());
        s->crop = clipped.isEmpty() ? QRectF(0, 0, 0, 0) : clipped;
    }
    setCrop(s->crop);
    if (policiesSet) {
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    const bool firstShowing = isPositiveZero(s->centerx) && isPositiveZero(s->centery);
    if (firstShowing) {
        // Taken without marking the record changed.
        if (!isPictureEmpty()) {
            const QPointF shown = viewCenter();
            s->centerx = shown.x();
            s->centery = shown.y();
        }
    } else if (centerUsable) {
        // Last, once the scale, the turn, the crop and the bars are settled,
        // and by the convention viewCenter reads it with: the view comes
        // back to the very pixel it was left at.
        view->centerExactlyOn(center);
    }
}

PicState *PicScene::currentState(QString &folderPath) const
{
    if (!state || !folderList)
        return nullptr;
    folderPath = folderList->path;
    state->addRef();
    return state;
}

PictureInfo PicScene::info() const
{
    PictureInfo facts;
    if (!folderList || !state)
        return facts;
    const QString path = folderList->entryPath(state->name);
    facts.name = state->name;
    facts.count = folderList->entryCount(false);
    const int index = folderList->nameIndex.value(state->name, -1);
    if (index >= folderList->firstPicture)
        facts.position = index - folderList->firstPicture + 1;
    facts.pixels = pic->pictureSize();
    facts.page = page + 1;
    facts.pages = pages;
    const QFileInfo file(path);
    facts.bytes = file.exists() ? file.size() : -1;
    facts.zoomPercent = isPictureEmpty() ? 0 : zoomScale() * 100.0;
    return facts;
}

QString PicScene::currentFilePath() const
{
    if (!folderList || !state)
        return QString();
    // The entry as the listing and the browser spell it (the folder canonical,
    // then the entry's own name), so that paths handed out here are found
    // there; a link among the pictures is named as the link.
    const QString path = folderList->entryPath(state->name);
    return QFileInfo::exists(path) ? path : QString();
}

void PicScene::recordCurrent()
{
    recordState();
}

// An empty picture item has no view worth remembering.
void PicScene::recordState()
{
    // A picture stepped past before it was ever shown has no view to record.
    if (!state || !view || isPictureEmpty() || loadPending)
        return;
    const bool moved = viewMovedSinceShown();
    const QPointF center = moved ? viewCenter() : QPointF(state->centerx, state->centery);
    state->recordView(center, cropRect());
    // A kept view the user moved is the picture's view now, zoom and all:
    // its centre without its zoom would come back elsewhere.
    if (moved && shownKept)
        recordZoom();
}

void PicScene::keepLeavingView()
{
    kept = KeptView();
    if (!keepZoom || !state || !view || isPictureEmpty() || loadPending)
        return;
    const QRectF area = sceneRect();
    if (!(area.width() > 0 && area.height() > 0))
        return;
    const QPointF c = viewCenter();
    kept.valid = true;
    kept.scale = view->deviceScale();
    kept.centre = QPointF((c.x() - area.x()) / area.width(), (c.y() - area.y()) / area.height());
}

void PicScene::applyKeptView()
{
    shownKept = false;
    const KeptView taken = kept;
    kept = KeptView();
    if (!taken.valid || isPictureEmpty() || !(taken.scale > 0))
        return;
    const double s = taken.scale / view->deviceRatio();
    if (!(s >= PicView::minScale && s <= PicView::maxScale))
        return;
    view->setScale(s);
    const QRectF area = sceneRect();
    view->centerExactlyOn(QPointF(area.x() + taken.centre.x() * area.width(),
                                  area.y() + taken.centre.y() * area.height()));
    shownKept = true;
    keptCentreShown = view->exactCenter();
}

bool PicScene::viewMovedSinceShown() const
{
    if (shownKept) {
        // A pixel on screen, in scene units.
        const double s = std::abs(view->transform().m11());
        const QPointF off = (view->exactCenter() - keptCentreShown) * s;
        return view->transform() != shownTransform || std::abs(off.x()) > 1
               || std::abs(off.y()) > 1;
    }
    return view->horizontalScrollBar()->value() != shownScroll.x()
           || view->verticalScrollBar()->value() != shownScroll.y()
           || view->transform() != shownTransform || view->viewport()->size() != shownViewport;
}

void PicScene::recordZoom()
{
    if (state && !isPictureEmpty()) {
        // The bars the ratios were measured with, not the bars' ranges: bars
        // that a new range brings or takes show or go only later.
        const QPoint bars = view->ratioScrollBars();
        state->recordZoom(view->zoomRatios(), bars.x(), bars.y());
    }
    cropper->setHandleScale(std::abs(view->transform().m11()));
}

QPointF PicScene::viewCenter() const
{
    if (!view)
        return QPointF();
    return view->exactCenter();
}

QRectF PicScene::visibleRect() const
{
    if (!view)
        return QRectF();
    return view->mapToScene(QRect(0, 0, view->width(), view->height())).boundingRect();
}

void PicScene::zoomBy(int kind)
{
    if (!state || !view || isPictureEmpty())
        return;
    switch (kind) {
    case ZoomKind::In:
        view->scaleBy(zoomInFactor, true);
        break;
    case ZoomKind::Out:
        view->scaleBy(zoomOutFactor, true);
        break;
    case ZoomKind::Fit:
        view->fitToRect(sceneRect(), false);
        break;
    case ZoomKind::FitLimited:
        view->fitToRect(sceneRect(), true);
        break;
    case ZoomKind::ActualSize:
        view->scaleBy(1.0, false);
        break;
    case ZoomKind::FitWidth:
    case ZoomKind::FitHeight:
    case ZoomKind::Fill:
        view->fitSide(sceneRect(), kind);
        break;
    default:
        break;
    }
    recordZoom();
}

void PicScene::setZoom(const QPointF &ratios, double scale)
{
    if (!view)
        return;
    if (scale > 0 && !isPictureEmpty())
        view->setScale(scale / view->deviceRatio());
    else
        view->setZoomRatios(ratios);
    recordZoom();
}

QPointF PicScene::zoomRatios() const
{
    return view ? view->zoomRatios() : QPointF(-1, -1);
}

double PicScene::zoomScale() const
{
    return view ? view->deviceScale() : 0;
}

void PicScene::zoomRecorded()
{
    if (view)
        recordZoom();
}

void PicScene::setRotation(double degrees, bool absolute)
{
    if (!state || !view || !std::isfinite(degrees))
        return;
    const bool cropped = cropper->mode() == Cropper::Cropped;
    QScrollBar *hbar = view->horizontalScrollBar();
    QScrollBar *vbar = view->verticalScrollBar();
    const int hValue = hbar->value();
    const int hMax = hbar->maximum();
    const int vValue = vbar->value();
    const int vMax = vbar->maximum();

    // An empty item keeps the remembered rotation as it is.
    const double r = isPictureEmpty() ? state->rotation : state->setRotation(degrees, absolute);
    pic->setRotation(r);
    const QRectF item = pic->boundingRect();
    const QSizeF turned = QTransform().rotate(r).mapRect(item).size();
    cropper->setBounds(QRectF(QPointF(0, 0), turned));
    if (cropped)
        return; // the turn happens under the fixed crop window

    setSceneRect(QRectF(QPointF(0, 0), turned));
    pic->setPos((turned.width() - item.width()) * 0.5, (turned.height() - item.height()) * 0.5);
    // Keep the view's centre: each bar moves by half the change of its range.
    if (hbar->maximum() != 0)
        hbar->setValue(int((hbar->maximum() - hMax) * 0.5 + hValue));
    if (vbar->maximum() != 0)
        vbar->setValue(int((vbar->maximum() - vMax) * 0.5 + vValue));
}

double PicScene::rotation() const
{
    return state ? state->rotation : 0;
}

QPoint PicScene::flips() const
{
    return state ? QPoint(state->hflip, state->vflip) : QPoint(0, 0);
}

void PicScene::flipView(bool horizontal)
{
    if (!state || !view || isPictureEmpty())
        return;
    state->flip(horizontal);
    if (horizontal)
        view->scale(-1, 1);
    else
        view->scale(1, -1);
}

void PicScene::setCrop(const QRectF &rect)
{
    cropper->setCrop(rect, pic);
}

QRectF PicScene::cropRect() const
{
    return cropper->cropRect();
}

void PicScene::setTool(int id)
{
    if (!view || !cropper)
        return;
    const int old = ToolId::current;
    if (id == old && AppGlobals::mainActions) {
        // Choosing the current tool again swaps to the previous one.
        id = ToolId::previous;
        if (id == ToolId::None)
            id = old == ToolId::Move ? ToolId::Zoom : ToolId::Move;
        ToolId::previous = id;
        checkToolAction(id);
    }
    ToolId::previous = old;

    if (old & ToolId::DragTools)
        view->setFlags(old & ToolId::DragTools, false);
    if (old & ToolId::Crop) {
        // Leaving the tool always shows the crop; the step it opened is
        // pushed when there is a stack to take it (its first redo records
        // the rectangle reached).
        cropper->setMode(Cropper::Cropped, pic);
        TwundoCmd *step = pendingCrop;
        pendingCrop = nullptr;
        if (step && AppGlobals::undoStack)
            AppGlobals::undoStack->push(step);
        else
            delete step;
        view->setCropper(nullptr);
    }

    ToolId::current = id;
    switch (id) {
    case ToolId::Zoom:
        setViewCursor(CursorCode::Zoom);
        break;
    case ToolId::Rotate:
        setViewCursor(CursorCode::Rotate);
        break;
    case ToolId::Crop:
        delete pendingCrop;
        pendingCrop = new TwundoCmd(this, TwundoCmd::Crop, TwundoCmd::CropToolParam);
        cropper->setMode(Cropper::Editing, pic);
        setViewCursor(CursorCode::Crop);
        view->setCropper(cropper);
        break;
    default:
        setViewCursor(Qt::OpenHandCursor);
        break;
    }
    if (id & ToolId::DragTools)
        view->setFlags(id & ToolId::DragTools, true);
}

void PicScene::checkToolAction(int tool)
{
    if (AppGlobals::mainActions)
        AppGlobals::mainActions->checkToolAction(tool);
}

void PicScene::setViewCursor(int code)
{
    if (!view)
        return;
    QWidget *port = view->viewport();
    switch (code) {
    case CursorCode::Blank:
        port->setCursor(QCursor(Qt::BlankCursor));
        return;
    case CursorCode::Zoom:
        loadToolCursors();
        currentCursor = &zoomCursor;
        break;
    case CursorCode::Rotate:
        loadToolCursors();
        currentCursor = &rotateCursor;
        break;
    case CursorCode::Crop:
        loadToolCursors();
        currentCursor = &cropCursor;
        break;
    case CursorCode::SizeAll:
        shapeCursor = QCursor(Qt::SizeAllCursor);
        currentCursor = &shapeCursor;
        break;
    case CursorCode::Current:
        break;
    default:
        // Any other code is a cursor shape; a value that is none keeps the cursor.
        if (code >= 0 && code <= Qt::LastCursor) {
            shapeCursor = QCursor(Qt::CursorShape(code));
            currentCursor = &shapeCursor;
        }
        break;
    }
    if (proxy && proxy->isCursorOverBar())
        return;
    port->setCursor(*currentCursor);
}

void PicScene::navigate(int code)
{
    if (!folderList)
        return;
    recordState();
    keepLeavingView();
    switch (code) {
    case NavCode::Next:
    case NavCode::Previous:
        travel = code == NavCode::Next ? 1 : -1;
        state = folderList->step(state, travel, false);
        break;
    case NavCode::First:
    case NavCode::Last:
        if (state)
            state->release();
        // From the first picture the way on is forward, from the last back.
        travel = code == NavCode::First ? 1 : -1;
        state = code == NavCode::First ? folderList->first(false) : folderList->last();
        // A listing without pictures may still end with a sub-folder.
        if (state && state->isFolder) {
            state->release();
            state = nullptr;
        }
        break;
    default:
        return;
    }
    if (!state) {
        kept = KeptView();
        return;
    }
    if (coalescing && heldKey->isRepeating()) {
        // Steps may come faster than pictures decode; they must not queue
        // behind the decodes. Only the last one's picture is shown, once
        // the events that wait are handled and its decode is in.
        const qint64 now = passClock.elapsed();
        if (lastStepMs >= 0 && now - lastStepMs < 1000)
            stepMs = 0.7 * stepMs + 0.3 * double(now - lastStepMs);
        lastStepMs = now;
        loadPending = true;
        if (!loadTimer.isActive())
            loadTimer.start(0, this);
    } else {
        loadCurrent();
        showState();
    }
    // The wheel and the Home and End keys step here too, not only the
    // navigation commands: the title names the picture on show, and no
    // undo step made on the picture left may act on this one.
    forgetEdits();
    if (mainWindow)
        mainWindow->updateTitle(this, false);
}

QRect PicScene::wholePixelCrop() const
{
    const QRectF c = cropRect();
    return QRect(qRound(c.x()), qRound(c.y()), qRound(c.width()), qRound(c.height()));
}

bool PicScene::saveAs(QString &outPath, bool &sameFolder)
{
    settleSteps();
    if (!state || !view)
        return false;
    const QRect c = wholePixelCrop();
    if (ToolId::current != ToolId::Crop && c.isValid() && !sceneRect().contains(QRectF(c))) {
        // Pays the shift a turn while cropped left owing and clamps the
        // rectangle into the picture; the dialog still gets c.
        cropper->setMode(Cropper::Editing, pic);
        cropper->setMode(Cropper::Cropped, pic);
    }
    const double zoom = zoomScale(); // 1 at Actual Size on any screen
    // The whole picture, not the reduced first decode that may still be on
    // show; a shallow copy of the item's pixmap, alive until the dialog is gone.
    pic->completeNow();
    QPixmap shown = pic->picture();
    if (shown.size() != pic->pictureSize()) {
        // The whole picture could not be decoded: what is on show is too
        // coarse to be written as the picture.
        Prompts::information(nullptr,
                             QCoreApplication::translate("SaveDialog", "Error"),
                             QCoreApplication::translate("SaveDialog", "Unable to write file"));
        return false;
    }
    // What is on show may be in the display's colours: the file is written
    // from its own pixels, which its profile describes (a CMYK picture, which
    // is not written as CMYK, in sRGB, also when shown unmanaged). They are
    // read again on the writing thread, and only when they are written.
    GuardedReader reader(currentFilePath());
    const bool ownPixels = pic->isColourConverted() || ColourManager::isCmykJpeg(reader);
    bool result = false;
    bool overwritten = false;
    // The window answers while the file is written, and may step to another
    // picture meanwhile: what follows the save is for the picture saved.
    PicState *saved = state;
    saved->addRef();
    const Ref<PicState> savedHeld(saved); // given back however the save ends
    const QString savedPath = currentFilePath();
    {
        SaveDialog dialog(&shown,
                          state->name,
                          c,
                          zoom,
                          state->rotation,
                          state->hflip,
                          state->vflip,
                          nullptr);
        dialog.setSource(savedPath);
        if (Prompts::exec(&dialog) == QDialog::Accepted)
            result = SaveDialog::saveImage(savedPath,
                                           outPath,
                                           sameFolder,
                                           overwritten,
                                           false,
                                           ownPixels,
                                           page,
                                           pages);
    }
    if (overwritten)
        saved->markDeleted();
    else if (saved == state)
        recordState();
    return result;
}

void PicScene::printPicture(QPainter &painter, const QRect &page)
{
    if (!painter.isActive() || page.width() <= 0 || page.height() <= 0)
        return;
    drawForPrint(painter, page, printImage());
}

QImage PicScene::printImage()
{
    settleSteps();
    if (!state)
        return QImage();
    pic->completeNow(); // every pixel, not the reduced first decode
    QPixmap shown = pic->picture();
    if (shown.size() != pic->pictureSize())
        return QImage(); // the whole picture could not be decoded
    SaveDialog dialog(&shown,
                      state->name,
                      wholePixelCrop(),
                      1.0,
                      state->rotation,
                      state->hflip,
                      state->vflip,
                      nullptr);
    if (!dialog.render())
        return QImage();
    const QPixmap *rendered = SaveDialog::workingImage();
    if (!rendered || rendered->isNull())
        return QImage();
    return rendered->toImage();
}

void PicScene::drawForPrint(QPainter &painter, const QRect &page, const QImage &rendered)
{
    if (rendered.isNull() || !painter.isActive() || page.width() <= 0 || page.height() <= 0)
        return;
    const double pw = page.width();
    const double ph = page.height();
    const double iw = rendered.width();
    const double ih = rendered.height();
    double width;
    double height;
    if (pw / ph < iw / ih) {
        width = pw;
        height = ih * pw / iw;
    } else {
        height = ph;
        width = ph * iw / ih;
    }
    painter.drawImage(QRect(page.left(), page.top(), int(width), int(height)), rendered);
}

bool PicScene::refresh()
{
    if (!state || !pic)
        return false;
    // The page on show stays, while the file still has it.
    const int shownPage = page;
    loadCurrent();
    showState();
    if (shownPage > 0)
        showPage(shownPage);
    return true;
}

void PicScene::removeFiles(const QStringList &givenPaths, bool current)
{
    if (!state)
        return;
    const QStringList filePaths = PathSpelling::entries(givenPaths);
    if (current && folderList)
        folderList->removeFiles(filePaths);
    if (folderList && folderList->entryCount(false) > 0) {
        const QString path = currentFilePath();
        if (path.isEmpty() || filePaths.contains(path))
            navigate(NavCode::Next);
        return;
    }
    state->release();
    state = nullptr;
    pic->load(QString());
    if (view)
        view->setNotice(QString());
    update();
    if (mainWindow)
        mainWindow->clearView();
}

void PicScene::setPlaying(bool on)
{
    if (!folderList || !state)
        return;
    if (view && BaseView::windowMode() == BaseView::FullScreen) {
        // The full-screen tool bar slides out of the way of a starting
        // slideshow (the pointer goes below it) and back in when it stops.
        QPoint pointer = view->viewport()->mapFromGlobal(QCursor::pos());
        if (proxy)
            proxy->moveCursorForBar(playing, pointer);
        setViewCursor(playing ? CursorCode::Current : CursorCode::Blank);
        // Hover state and cursor are refreshed by a move without buttons,
        // where the pointer is (or was sent): a move at the top-left corner
        // would call the tool bar back in at once.
        QMouseEvent move(QEvent::MouseMove,
                         QPointF(pointer),
                         Qt::NoButton,
                         Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &move);
    }
    playing = on;
    if (on) {
        if (ToolId::current == ToolId::Crop) {
            setTool(ToolId::Move);
            ToolId::current |= ToolId::SlideshowCrop;
        }
        recordState();
        if (view)
            view->setHideDelay(PicView::slideshowHideDelayMs);
        if (slideTimer)
            killTimer(slideTimer);
        slideTimer = startTimer(PrefDialog::slideIntervalMs());
        planSlideshow();
    } else {
        slidePlan.reset();
        if (ToolId::current & ToolId::SlideshowCrop) {
            ToolId::current &= ToolId::IdMask;
            setTool(ToolId::Crop);
        }
        if (view)
            view->setHideDelay(PicView::hideDelayMs);
        // The slideshow command stops the timer itself (togglePlaying(false)).
    }
}

void PicScene::togglePlaying(bool allowStart)
{
    if (slideTimer) {
        killTimer(slideTimer);
        slideTimer = 0;
    } else if (allowStart) {
        slideTimer = startTimer(PrefDialog::slideIntervalMs());
    }
}

void PicScene::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == loadTimer.timerId()) {
        loadTimer.stop();
        followSteps();
        return;
    }
    if (event->timerId() != slideTimer || slideTimer == 0) {
        BaseScene::timerEvent(event);
        return;
    }
    if (!folderList)
        return;
    if (slidePlan) {
        stepPlanned();
        return;
    }
    // The outgoing picture's view is not recorded on slideshow steps.
    keepLeavingView();
    travel = 1;
    state = folderList->step(state, 1, false);
    if (!state)
        return;
    loadCurrent();
    showState();
    // The stack waits for the slideshow's end, but a drag running across
    // the step makes no step of its own.
    if (view)
        view->dropPendingCommand();
    if (mainWindow)
        mainWindow->setTitle(state->name);
}

void PicScene::planSlideshow()
{
    slidePlan.reset();
    const SlideshowPlan::Options options = SlideshowPlan::stored();
    if (options.isPlain())
        return; // the listing's own steps, wrapping
    QStringList pictures;
    for (int i = folderList->firstPicture; i <= folderList->lastIndex; ++i)
        pictures.append(folderList->entryPath(folderList->entries.at(i)->name));
    slidePlan = std::make_unique<SlideshowPlan>();
    slidePlan->begin(pictures, folderList->path, currentFilePath(), options);
    // A listing still on its way holds only the pictures opened so far.
    slidePlanPartial = folderList->pending;
}

void PicScene::stepPlanned()
{
    // The order is made again from the whole listing once it is in; until
    // then the picture stays.
    if (folderList->pending)
        return;
    if (slidePlanPartial)
        planSlideshow();
    // A picture gone since the slideshow began is passed over; a whole
    // round of them ends the slideshow.
    for (int tries = slidePlan->round().size(); tries > 0; --tries) {
        const QString path = slidePlan->next();
        if (path.isEmpty())
            break;
        if (showPlanned(path)) {
            if (view)
                view->dropPendingCommand();
            if (mainWindow)
                mainWindow->setTitle(state->name);
            return;
        }
    }
    // The end of a slideshow that does not begin again: it stops on the
    // picture reached.
    if (AppGlobals::mainActions)
        AppGlobals::mainActions->endSlideshow(false);
}

bool PicScene::showPlanned(const QString &path)
{
    const QFileInfo info(path);
    if (PathSpelling::canonical(info.path()) == folderList->path) {
        PicState *next = folderList->find(info.fileName());
        if (!next)
            return false;
        // The outgoing picture's view is not recorded on slideshow steps.
        travel = 1;
        state->release();
        state = next;
        loadCurrent();
        showState();
        return true;
    }
    // A picture of a sub-folder: its folder's listing takes over, as when
    // the picture is opened.
    return FolderList::openPicture(path, this, false);
}

void PicScene::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() == Qt::NoModifier) {
        if (event->key() == Qt::Key_Home)
            navigate(NavCode::First);
        else if (event->key() == Qt::Key_End)
            navigate(NavCode::Last);
    }
    // Every key is taken here, so the view never scrolls on keys.
    event->accept();
}

void PicScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    if (mainWindow)
        mainWindow->showSyncedThumb();
    event->accept();
}
