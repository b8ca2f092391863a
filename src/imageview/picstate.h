#pragma once

#include <QAtomicInt>
#include <QPointF>
#include <QRectF>
#include <QString>

#include "decode/filestamp.h"
#include "store/contentprint.h"

class QSqlQuery;
class Thumb;

// The remembered view of one entry of a listed folder: centre, zoom ratios,
// rotation, flips, crop and scroll-bar state. Owned by reference count: the
// folder listing holds the first reference, the image scene one for its
// current picture. A changed record is counted against the current listing
// and written to the picture settings store in batches.
class PicState
{
public:
    // Record for a directory entry the store did not know.
    PicState(const QString &name, bool isFolder);
    // Record from a row of "SELECT name, centerx, centery, zoomx, zoomy, rotation,
    // cropx, cropy, cropw, croph, flip, bars FROM Pics ...", positioned on that row.
    explicit PicState(const QSqlQuery &row);

    PicState(const PicState &) = delete;
    PicState &operator=(const PicState &) = delete;

    void addRef();
    void release();
    int refCount() const { return refs.loadRelaxed(); }

    void markChanged(bool on);
    // The row is to go at the next commit; counted as a change, so that the
    // commit runs.
    void markDeleted();

    // Clockwise degrees; relative steps follow the flip signs. Returns the new
    // rotation, kept in [0, 360) by one normalising step.
    double setRotation(double degrees, bool absolute);
    void flip(bool horizontal);
    void rename(const QString &newName);
    // Takes over the reference the thumbnail took for this record.
    void setThumb(Thumb *newThumb);

    // Zoom ratios of the view and the maxima of its scroll bars.
    void recordZoom(const QPointF &ratios, int hbarMaximum, int vbarMaximum);
    // The scene's present centre and crop rectangle; marks the record changed
    // only when either differs from what it holds.
    void recordView(const QPointF &center, const QRectF &cropRect);

    // Binds this record's values to the statement its state calls for and
    // returns it, or null when there is nothing to write.
    QSqlQuery *bindForCommit(QSqlQuery &insert, QSqlQuery &update, QSqlQuery &remove, int folderId);

    // Packed columns of the store.
    int packedFlip() const;
    int packedBars() const;

    double zoomx = 0;
    double zoomy = 0;
    QString name;
    double centerx = 0; // scene units of the turned picture
    double centery = 0;
    int hbar = 0;
    int vbar = 0;
    QRectF crop;            // scene units of the turned picture; empty = no crop
    Thumb *thumb = nullptr; // holds one reference on the thumbnail
    double rotation = 0;    // clockwise degrees in [0, 360)
    int hflip = 1;
    int vflip = 1;
    bool changed = false;
    bool inStore = false;
    bool isFolder = false;
    bool deleted = false;
    // Bound as an insert in this run: the store may hold a row though
    // inStore is false.
    bool inserted = false;
    // The file's content print as last read, and whether the store is yet
    // to hold it (written with the next batch once the view is stored).
    ContentPrint print;
    FileStamp printStamp; // the file's version the print was read from
    bool printPending = false;
    // The store's print was compared with print once this run.
    bool printChecked = false;

    // Takes the view of other (read from the store) as its own stored view.
    void takeView(const PicState &other);

private:
    ~PicState();

    QAtomicInt refs {1};
};
