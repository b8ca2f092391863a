/*
 * Carries one picture's view state between a database row and the image view: a row is unpacked
 * into fields, setters alter them and mark the record changed, and bindForCommit packs them back
 * into an insert, update or delete. The flags changed, inStore, inserted and deleted together pick
 * the statement, if one is needed. Reference counting governs the record's lifetime, and the
 * record in turn gives up its thumbnail reference when destroyed.
 */
#include "picstate.h"

#include "browser/folderlist.h"
#include "browser/thumb.h"
#include "store/picstore.h"

#include <QSqlQuery>
#include <QVariant>

PicState::PicState(const QString &name, bool isFolder)
    : name(name)
    , isFolder(isFolder)
{ }

PicState::PicState(const QSqlQuery &row)
    : zoomx(row.value(3).toDouble())
    , zoomy(row.value(4).toDouble())
    , name(PicStore::stored(row.value(0)))
    , centerx(row.value(1).toDouble())
    , centery(row.value(2).toDouble())
    , rotation(row.value(5).toDouble())
    , inStore(true)
{
    // Only zero or nonzero matters to packedBars: a stored 3 gives hbar 1 and vbar 2, which pack
    // to 3 again.
    const int bars = row.value(11).toInt();
    hbar = (bars & 1) ? 1 : 0;
    vbar = (bars & 2) ? 2 : 0;
    const int flips = row.value(10).toInt();
    hflip = (flips & 1) ? -1 : 1;
    vflip = (flips & 2) ? -1 : 1;
    const double croph = row.value(9).toDouble();
    // A stored height of 0 means no crop, so the other three crop columns are then ignored.
    if (croph != 0)
        crop = QRectF(row.value(6).toDouble(),
                      row.value(7).toDouble(),
                      row.value(8).toDouble(),
                      croph);
}

PicState::~PicState()
{
    if (thumb)
        thumb->release();
}

void PicState::addRef()
{
    refs.ref();
}

void PicState::release()
{
    if (!refs.deref())
        delete this;
}

void PicState::markChanged(bool on)
{
    // Only the step from unchanged to changed is counted, so repeated edits before a commit add
    // one.
    if (on && !changed) {
        changed = true;
        FolderList::noteChange();
    } else {
        changed = on;
    }
}

double PicState::setRotation(double degrees, bool absolute)
{
    double value;
    if (absolute) {
        if (degrees == rotation)
            return rotation;
        value = degrees;
    } else {
        // With exactly one flip the sign product is -1 and the step reverses; with both it is 1
        // again. Unflipped, a step of 20 from 350 gives 370, then 10.
        value = rotation + degrees * hflip * vflip;
    }
    // One correction is enough only while value lies in [-360, 720).
    if (value >= 360)
        value -= 360;
    else if (value < 0)
        value += 360;
    rotation = value;
    markChanged(true);
    return rotation;
}

void PicState::flip(bool horizontal)
{
    if (horizontal)
        hflip = -hflip;
    else
        vflip = -vflip;
    markChanged(true);
}

void PicState::rename(const QString &newName)
{
    name = newName;
    if (thumb)
        thumb->refreshFromRecord(this);
}

void PicState::setThumb(Thumb *newThumb)
{
    if (thumb)
        thumb->release();
    thumb = newThumb;
}

void PicState::recordZoom(const QPointF &ratios, int hbarMaximum, int vbarMaximum)
{
    zoomx = ratios.x();
    zoomy = ratios.y();
    hbar = hbarMaximum;
    vbar = vbarMaximum;
    markChanged(true);
}

void PicState::recordView(const QPointF &center, const QRectF &cropRect)
{
    // Qt's fuzzy equality: absolute 1e-12 for points, relative for rectangles.
    if (center == QPointF(centerx, centery) && cropRect == crop)
        return;
    centerx = center.x();
    centery = center.y();
    crop = cropRect;
    markChanged(true);
}

int PicState::packedFlip() const
{
    return (vflip == -1 ? 2 : 0) + (hflip == -1 ? 1 : 0);
}

int PicState::packedBars() const
{
    return (vbar != 0 ? 2 : 0) + (hbar != 0 ? 1 : 0);
}

void PicState::markDeleted()
{
    if (deleted)
        return;
    deleted = true;
    FolderList::noteChange();
}

QSqlQuery *PicState::bindForCommit(QSqlQuery &insert,
                                   QSqlQuery &update,
                                   QSqlQuery &remove,
                                   int folderId)
{
    if (deleted) {
        // Without a row, stored or bound earlier, there is nothing to remove.
        if (!inStore && !inserted)
            return nullptr;
        remove.addBindValue(PicStore::bindable(name));
        remove.addBindValue(folderId);
        return &remove;
    }
    if (!changed)
        return nullptr;

    QSqlQuery *query = inStore ? &update : &insert;
    // Values bind by position: an insert takes folder and name first, an update takes name and
    // folder last, so this order must match the placeholders of both statements.
    if (!inStore) {
        query->addBindValue(folderId);
        query->addBindValue(PicStore::bindable(name));
        inserted = true;
    }
    query->addBindValue(centerx);
    query->addBindValue(centery);
    query->addBindValue(zoomx);
    query->addBindValue(zoomy);
    query->addBindValue(rotation);
    query->addBindValue(crop.x());
    query->addBindValue(crop.y());
    query->addBindValue(crop.width());
    query->addBindValue(crop.height());
    query->addBindValue(packedFlip());
    query->addBindValue(packedBars());
    query->addBindValue(0);
    if (inStore) {
        query->addBindValue(PicStore::bindable(name));
        query->addBindValue(folderId);
    }
    markChanged(false);
    return query;
}

// Leaves name, thumbnail and content print alone; with inStore set, a later edit binds as an
// update.
void PicState::takeView(const PicState &other)
{
    zoomx = other.zoomx;
    zoomy = other.zoomy;
    centerx = other.centerx;
    centery = other.centery;
    hbar = other.hbar;
    vbar = other.vbar;
    crop = other.crop;
    rotation = other.rotation;
    hflip = other.hflip;
    vflip = other.vflip;
    inStore = true;
    changed = false;
}
