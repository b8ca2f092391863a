#pragma once

#include "browser/basescene.h"
#include "pictureinfo.h"
#include "slideshowplan.h"

#include "decode/filestamp.h"

#include <QBasicTimer>
#include <QCursor>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QTransform>
#include <QVector>

#include <memory>

class Cropper;
class HeldKey;
class MainWindow;
class Pic;
class PicState;
class PicView;
class QPainter;
class TwundoCmd;

// The scene of the Image View, created once by the main window (its parent).
// It holds the one picture item, the crop item, the current picture's view
// state (one reference) and the folder listing the picture belongs to; it
// shows a picture with its remembered view, steps through the folder, owns
// the current tool and the tool cursors, runs the slideshow timer and offers
// the edit operations that the undo commands and the view's tools call.
//
// Scene coordinates are the pixel coordinates of the turned picture: the item
// turns about its middle pixel and is placed so that its turned bounding box
// starts at the scene origin. The view's transform holds only scale and flips.
//
// A picture that cannot be shown (unreadable, too large, not a regular file)
// leaves the picture item empty. The state is then applied but never
// written: zoom, rotation, flips and the recorded centre stay as they were,
// so a file that is only briefly unreadable keeps its remembered view.
class PicScene : public BaseScene
{
public:
    explicit PicScene(MainWindow *parent);
    ~PicScene() override;

    void titleInfo(QString &path, QString &name) override;
    QRectF contentRect() override;
    PicScene *asPicScene() override { return this; }
    void setTool(int id) override;
    void navigate(int code) override;
    bool saveAs(QString &outPath, bool &sameFolder) override;
    bool refresh() override;
    void selectedFiles(QStringList &out) override;
    void removeFiles(const QStringList &filePaths, bool current) override;
    void setViewCursor(int code) override;
    ProxyToolBar *toolBarProxy() override;
    void attachView(BaseView *view) override;

    // Shows that state of that listing; takes over one reference on each.
    void setPicture(FolderList *folder, PicState *newState);
    // Applies the current state to scene and view.
    void showState();
    // The current record with a new reference, and its folder's path.
    PicState *currentState(QString &folderPath) const;
    QString currentFilePath() const;
    // What the info overlay names: the file, its place among the folder's
    // pictures, the picture's size and the view's zoom.
    PictureInfo info() const;
    // Records the view's centre and crop into the current state.
    void recordCurrent();
    // The pages of a multi-page picture (TIFF): the page on show (0-based)
    // and how many there are (1 for every other picture). Each picture
    // comes up at its first page.
    int pageShown() const { return page; }
    int pageCount() const { return pages; }
    // Shows that page of the picture on show, in the picture's remembered
    // view; false, and nothing changes, when there is no such page. A page
    // that cannot be read leaves the view empty with a notice saying so.
    bool showPage(int index);
    // Scene point at the viewport's exact middle (PicView::exactCenter).
    QPointF viewCenter() const;
    // The view widget's area in scene units.
    QRectF visibleRect() const;
    // True when the picture item shows nothing (no file, or one that cannot be shown).
    bool isPictureEmpty() const;
    // Tells in the view why the picture at path, which is not one of its
    // folder's entries, could not be opened.
    void tellUnshown(const QString &path);
    // The picture's file changed on disk: it is read again, its view kept.
    void followFile();
    // The picture's file went: the picture stays, with a note saying so.
    void tellGone(const QString &path);
    // The listing took in changes on disk: the info line counts anew.
    void followListing();
    // Draws the picture as shown (cropped, turned, flipped) at its own
    // pixels, scaled to fill page with its proportions kept, aligned to the
    // page's top-left. page is in the painter's coordinates; a printer's
    // painter starts at the printable area's corner, so page is (0, 0) and
    // that area's size. Nothing is drawn on a painter that is not active,
    // on an empty page or for an empty picture.
    void printPicture(QPainter &painter, const QRect &page);
    // The two halves of printPicture: the picture as shown at its own
    // pixels (null when there is none), made on the GUI thread, and its
    // drawing onto a page, which may run on another thread.
    QImage printImage();
    static void drawForPrint(QPainter &painter, const QRect &page, const QImage &rendered);

    // Edit operations (undo commands, tools, wheel).
    void zoomBy(int kind);
    // With a scale (> 0, device pixels per picture pixel, as zoomScale
    // gives it), the view takes that scale and the ratios are measured for
    // it; else the scale comes from the ratios.
    void setZoom(const QPointF &ratios, double scale = 0);
    // The view's zoom ratios, or (-1, -1) without a view.
    QPointF zoomRatios() const;
    // The view's scale in device pixels per picture pixel (|m11| times the
    // screen's factor: 1 at Actual Size), or 0 without a view.
    double zoomScale() const;
    // A zoom drag ended: the state records the zoom reached.
    void zoomRecorded();
    // Clockwise degrees; relative turns follow the flip signs.
    void setRotation(double degrees, bool absolute);
    double rotation() const;
    // The state's (hflip, vflip), or (0, 0) without a state.
    QPoint flips() const;
    void flipView(bool horizontal);
    void setCrop(const QRectF &rect);
    QRectF cropRect() const;

    // While on, a step (a navigation or a slideshow step) shows the next
    // picture at the zoom and the relative centre of the one it leaves, in
    // place of its remembered view; the record keeps its own view unless the
    // user changes the view shown. Turn, flips and crop stay the picture's own.
    static void setKeepZoom(bool on) { keepZoom = on; }
    static bool isKeepingZoom() { return keepZoom; }

    // Slideshow.
    void setPlaying(bool on);
    void togglePlaying(bool allowStart);
    bool isPlaying() const { return playing; }
    bool isSlideTimerRunning() const { return slideTimer != 0; }

    // Steps that come while a key repeats move only to the picture to show
    // (the record, the title); the picture is shown from a coarse decode
    // made in the background, and whole once the key is let go. Off, every
    // step loads its picture at once (for benchmarks).
    static void setCoalescing(bool on) { coalescing = on; }
    // A step's picture waits to be loaded.
    bool isLoadPending() const { return loadPending; }

    Pic *picture() const { return pic; }
    Cropper *crop() const { return cropper; }
    PicView *picView() const { return view; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    // The slideshow's own order (SlideshowPlan) when the preferences ask for
    // one; else none, and the slideshow steps through the listing.
    void planSlideshow();
    // One slideshow step in that order; at its end the slideshow stops.
    void stepPlanned();
    // Shows the picture at path, of this listing or of a sub-folder's.
    bool showPlanned(const QString &path);
    // Starts the picture at path on its first page and counts its pages.
    void countPages(const QString &path);
    // The crop rectangle in whole pixels, as Save As and printing take it.
    QRect wholePixelCrop() const;
    void applyToView(PicState *s);
    // Loads the current state's file into the picture item.
    void loadCurrent();
    // Shows the picture the steps reached, if it waits, as any step does.
    void loadPendingStep();
    // The repeating key was let go: the picture reached is shown whole.
    void settleSteps();
    // While a key repeats: shows the picture reached once its passing
    // decode is in, and keeps the decoder on the pictures the steps will
    // reach by the time a decode is over.
    void followSteps();
    void passingDecoded(const FileStamp &stamp);
    // Drops the passing decodes asked for.
    void dropPassing();
    // The scale showState will give the current state's picture of the
    // shown size, in device pixels per picture pixel: its remembered zoom,
    // or the limited fit.
    double expectedScale(const QSize &shown) const;
    // Reads the next picture in the direction of travel ahead.
    void prefetchNeighbour();
    void recordState();
    void recordZoom();
    bool viewMovedSinceShown() const;
    void checkToolAction(int tool);
    void loadToolCursors();
    // The tool cursor NAME (32 view pixels) for a screen of that factor.
    static QPixmap toolCursorPixmap(const QString &name, double ratio);
    static constexpr int cursorSide = 32;
    // Another picture is shown: no undo step made on the last one may act on
    // this one.
    void forgetEdits();

    PicView *view = nullptr;
    Pic *pic;
    PicState *state = nullptr; // one reference held
    MainWindow *mainWindow;
    Cropper *cropper;
    // The crop command opened when the Crop tool was chosen (owned here until
    // then), pushed onto the undo stack when the tool is left.
    TwundoCmd *pendingCrop = nullptr;
    QPixmap rotatePixmap;
    QCursor rotateCursor;
    QPixmap zoomPixmap;
    QCursor zoomCursor;
    QPixmap cropPixmap;
    QCursor cropCursor;
    QCursor shapeCursor {Qt::OpenHandCursor};
    const QCursor *currentCursor = &shapeCursor; // one of the five above
    bool playing = false;
    int slideTimer = 0;
    // The slideshow's order when the user chose one beyond stepping forward
    // through the folder; null for that.
    std::unique_ptr<SlideshowPlan> slidePlan;
    bool slidePlanPartial = false; // made while the listing was still on its way
    HeldKey *heldKey;
    // The current state's picture is not loaded yet: a step while a key
    // repeats moved to it, and its load waits for the event loop.
    bool loadPending = false;
    QBasicTimer loadTimer; // zero-delay, while loadPending
    // The passing decodes asked for while the key repeats, by listing index.
    struct Passing
    {
        FileStamp stamp;
        int index = 0;
        qint64 askedMs = 0; // on passClock
    };
    QVector<Passing> passing;
    QElapsedTimer passClock;
    qint64 lastStepMs = -1; // on passClock
    // Running means (ms): between repeated steps, and of a passing decode.
    double stepMs = 40;
    double passMs = 60;
    static inline bool coalescing = true;
    static inline bool keepZoom = false;
    // The view a step leaves, for the next picture while the zoom is kept:
    // its scale (device pixels per picture pixel) and its centre as a
    // fraction of the scene rectangle. Taken by the next showState.
    struct KeptView
    {
        bool valid = false;
        double scale = 0;
        QPointF centre;
    };
    KeptView kept;
    // The picture on show came up at a kept view (not its remembered one),
    // centred there (scene units): the scroll bars that come after it move
    // the scroll values, not the centre.
    bool shownKept = false;
    QPointF keptCentreShown;
    void keepLeavingView();
    void applyKeptView();
    // +1 or -1: the way the last step went, and the next is likely to go.
    int travel = 1;
    // The page on show of a multi-page picture, and how many it has.
    int page = 0;
    int pages = 1;
    // The view as the last showState left it (scroll values in view pixels).
    // A view not moved since keeps its remembered centre when it is left:
    // measured back from the integer scroll positions, the centre comes out
    // up to a pixel off, and the picture would creep on every showing.
    QPoint shownScroll;
    QTransform shownTransform;
    QSize shownViewport;
};
