#pragma once

#include <QAtomicInt>
#include <QColor>
#include <QGraphicsItem>
#include <QImage>
#include <QList>
#include <QSet>
#include <QStaticText>
#include <QString>

#include <atomic>
#include <memory>

class PicState;
class QFont;
class QFontMetrics;
class ThumbScene;

// One cell of the browser grid: a picture scaled into a square box, or a
// folder icon, with the entry's name centred below it. Shared by reference
// count between the browser scene's list and the entry's PicState, so a
// folder shown again reuses its decoded thumbnails; the last release deletes
// it. Everything runs on the GUI thread except load(), which the browser
// scene runs on its own thread pool (ThumbRun): it decodes into its own image
// and leaves the finished result in an inbox that the GUI thread empties,
// handing each result to its item there.
//
// The decoded pictures of all items alive share one memory budget: past
// it, the pictures least recently shown are dropped (never those of cells
// near the browser's view), and such a cell waits again for its picture,
// which the next run reads back from the shared thumbnail cache.
class Thumb : public QGraphicsItem
{
public:
    enum Kind { Picture = 0, Folder = 1, ParentEntry = 2 };
    // Item data keys: the file name of a picture, the name of a folder or of
    // the parent entry. The scene and the main window tell kinds apart by them.
    enum DataKey { PictureNameKey = 1, FolderNameKey = 2 };

    // Thumbnail size the preferences loader sets up at start-up, in pixels.
    static constexpr int standardSize = 120;
    // JPEG decoding quality for thumbnails (QImageReader::setQuality).
    static constexpr int decodeQuality = 55;
    // Bytes of decoded pictures kept for all cells together (about 2,500
    // landscape thumbnails at the standard size).
    static constexpr qint64 pictureBudget = qint64(96) << 20;

    Thumb();
    Thumb(const Thumb &) = delete;
    Thumb &operator=(const Thumb &) = delete;

    void addRef();
    void release();
    int refCount() const { return refs.loadRelaxed(); }

    // Binds the item to an entry of the folder at folderPath; the record's
    // thumb link takes a reference on it.
    void setup(PicState *record, const QString &folderPath);
    // After a rename: takes the record's name again and redraws, keeping the image.
    void refreshFromRecord(PicState *record);
    // Fixes what the next load() reads (path and kind). GUI thread, only while
    // no run decodes this item; publishInputs() then makes it visible to the
    // pool before the run starts.
    void prepareLoad();
    static void publishInputs();
    // Pool thread: decodes the picture (or picks the folder icon) into a
    // complete result and puts it in the inbox with a reference on the item.
    // Touches nothing the GUI thread reads or writes, and no GUI object.
    // True when the inbox was empty, so that the GUI thread is to be told.
    bool load();
    // GUI thread: hands the results in the inbox to their items, in the order
    // they were finished, and repaints their cells. While an item of first
    // still waits for its result, the results of other items are held back
    // (and first loses each item whose result arrived), so that the cells of
    // the first screen all appear before any other; with wholeScreen, the
    // results of first are held back too, until all of them are in, so the
    // screen appears as one piece. Without first, or with it empty,
    // everything held back is handed over too. Then drops pictures over
    // the budget.
    static void takeResults(QSet<Thumb *> *first = nullptr, bool wholeScreen = false);

    // The budget of decoded pictures (pictureBudget unless changed) and the
    // bytes kept now; GUI thread.
    static void setPictureBudget(qint64 bytes);
    static qint64 pictureBudgetBytes() { return budget; }
    static qint64 keptPictureBytes() { return keptBytes; }
    // Bytes one more picture is likely to take: the mean of those kept.
    static qint64 typicalPictureBytes();
    // Drops pictures, least recently shown first, until the kept ones fit the
    // budget; cells near the browser's view keep theirs.
    static void trimToBudget();
    // Whether a result was handed over under a name the item no longer has
    // (a rename during the read): the item is to be read again.
    bool wantsRetry() const { return retry; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // What the item shows; GUI thread.
    int entryKind() const { return kind; }
    QString entryPath() const;
    const QImage *thumbImage() const { return image; }
    // Top-left corner of the image inside the cell.
    QPoint imageOffset() const { return QPoint(imageLeft, imageTop); }
    double captionOffset() const;
    QString captionString() const;
    // The caption kept once a result arrived: empty for a picture that could
    // not be decoded, and while none arrived (the cell then draws its
    // caption and the frame of its box, so the grid never looks empty).
    QString shownCaption() const { return captionShown ? captionString() : QString(); }
    // Place of this item's result in the order results reached the GUI
    // thread (1 for the first of the process); 0 while none arrived.
    int arrival() const { return arrivalNumber; }
    bool hasResult() const { return arrivalNumber != 0; }
    // Place of this item's result in the order the pool finished them; 0
    // while none arrived.
    int finishOrder() const { return finishNumber; }

    // Cell geometry: S, m, W, H; the two folder icons, rendered at S x S when
    // first used.
    static void initThumbMetrics(int size);
    static void releaseThumbFont();
    static int thumbSize() { return S; }
    // Device pixels per view pixel of the screen the browser is on: pictures
    // are decoded at S times this many pixels and drawn at S view pixels.
    // Taken by each picture as it is read (any thread).
    static void setDeviceRatio(double ratio);
    static int thumbMargin() { return m; }
    static int cellWidth() { return W; }
    static int cellHeight() { return H; }
    // GUI thread: rendered on first use.
    static const QImage &folderIcon();
    static const QImage &parentIcon();
    static QFont captionFont();

    // The browser scene, on which the cells are repainted when their results
    // arrive.
    static void setBrowserScene(ThumbScene *scene);
    static ThumbScene *browserScene();

private:
    // What load() hands to the GUI thread: complete before it is posted and
    // never changed afterwards.
    struct Loaded
    {
        QString path;     // the path that was read
        int finished = 0; // place in the order the pool finished results
        QImage picture;   // null when decoding failed, and for folders
        int left = 0;
        int top = 0;
    };

    struct Delivery;

    ~Thumb() override;

    // The items holding a decoded picture, most recently shown first; GUI
    // thread. Shown moves the item to the front.
    void linkShown();
    void unlinkShown();
    void dropPicture();
    static void ensureFont();
    void ensureCaption() const;
    void bind(PicState *record, const QString &folderPath);
    // GUI thread: the result of load() reaches the item.
    void deliver(const Loaded &result);
    void repaintCell();

    const QImage *image = nullptr; // owned for a picture; a shared icon for a folder
    int imageLeft = 0;
    int imageTop = 0;
    // The entry: its folder (one string shared by the folder's cells) and
    // its name (shared with its record), so that a cell of a large folder
    // costs little until it is shown.
    QString folder;
    QString name;
    // The elided name and its layout, made when first needed.
    mutable QString caption;
    mutable double captionX = -1;
    mutable std::unique_ptr<QStaticText> captionLayout;
    // Whether the caption stays once the result arrived (not for a picture
    // that could not be decoded); while none arrived it is always drawn.
    bool captionShown = false;
    QAtomicInt refs {1};
    int kind = Picture;

    // Input of load(), written only while no run decodes the item.
    QString sourceFolder;
    QString sourceName;
    int sourceKind = Picture;
    int arrivalNumber = 0;
    int finishNumber = 0;
    bool retry = false;
    // Links of the list of items holding a picture; GUI thread.
    Thumb *newer = nullptr;
    Thumb *older = nullptr;
    bool linked = false;

    // The frame a picture's cell shows until its picture arrives.
    static inline const QColor pendingFrame {64, 64, 64};

    static inline int S = 120; // picture box side
    static inline std::atomic<double> deviceRatio {1.0};
    static inline int m = 10;  // margin
    static inline int W = 140; // cell width
    static inline int H = 149; // cell height
    static void renderIcons();
    static inline QImage folderIconImage;
    static inline QImage parentIconImage;
    static inline int iconSide = 0;
    static inline bool iconsRendered = false;
    static inline QFont *font = nullptr;
    static inline QFontMetrics *metrics = nullptr;
    static inline int arrivals = 0;
    // Results finished on the pool, newest first; taken by the GUI thread.
    static std::atomic<Delivery *> inbox;
    static std::atomic<int> finishedCount;
    // Results taken from the inbox but held back for the first screen, in
    // the order they were finished; GUI thread.
    static inline QList<Delivery *> heldBack;
    // Results of the first screen held back until all of it is in.
    static inline QList<Delivery *> heldFirst;
    static inline Thumb *newest = nullptr;
    static inline Thumb *oldest = nullptr;
    static inline qint64 keptBytes = 0;
    static inline int keptPictures = 0;
    static inline qint64 budget = pictureBudget;
    // Counts publishInputs(); its release and load()'s acquire order what the
    // GUI thread prepared before what the pool reads.
    static std::atomic<int> inputs;
};
