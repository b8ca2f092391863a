#pragma once

#include "filestamp.h"
#include "guardedreader.h"

#include <QFuture>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <vector>

// A picture decoded for the image view: the whole picture, or a first decode
// at a reduced size that stands in for it until the whole one arrives.
struct DecodedPicture
{
    FileStamp stamp; // the file as it was read
    QSize shownSize; // pixels of the whole picture as shown (orientation applied)
    QImage image;    // upright: shownSize, or smaller for a reduced decode
    GuardedReader::Format format = GuardedReader::Unknown;
    // The picture's colour profile was applied: image is in the display's
    // colours, no longer the file's own.
    bool colourConverted = false;

    bool isNull() const { return image.isNull(); }
    bool isWhole() const { return !image.isNull() && image.size() == shownSize; }
};

// Decodes the pictures of the image view. One process-wide object on the GUI
// thread (a child of the application), used by the picture item and the
// image scene; it knows neither. Decodes run on a small pool of its own, so
// they never wait behind a thumbnail run; a worker touches only its own
// reader and image and the job's cancel flag, and results are taken on the
// GUI thread. Jobs are matched to files by their FileStamp, however the path
// is spelled, and a result is used only while the file is unchanged.
//
// A picture reaches the screen in up to two steps: take() gives a decode
// good enough for the scale it will be shown at (for a JPEG shown at half
// its size or less, a reduced decode at DCT speed), and the whole picture is
// decoded in the background (decodeWhole) and announced by wholeDecoded().
// Beside the picture on show it keeps at most one other: the neighbour
// prefetched in the direction of travel, or the picture the window is about
// to open (startEarly).
class PictureDecoder : public QObject
{
    Q_OBJECT

public:
    // A reduced first decode is made when the picture is shown at no more
    // than this many eighths of its size; above it the whole decode costs
    // hardly more.
    static constexpr int largestReducedEighths = 4;
    // JPEG quality of reduced first decodes: the fast integer transform and
    // plain chroma upsampling (the whole decode replaces them soon).
    static constexpr int reducedQuality = 49;

    static PictureDecoder &instance();
    ~PictureDecoder() override;

    // Process-wide switches, on by default; tests and benchmarks turn them
    // off to see the program as it was: every picture decoded whole at once,
    // no neighbour read ahead.
    static void setStaged(bool on) { staged = on; }
    static void setPrefetching(bool on) { prefetching = on; }

    // A test's seam: called with the file's path before every decode of a
    // picture's pixels, on the thread that decodes (to slow decodes down, or
    // to see which files were decoded); a decode still running when it is
    // replaced may call the one before.
    using DecodeHook = std::function<void(const QString &path)>;
    static void setDecodeHook(DecodeHook hook);

    // The eighths of its size (1..8) a picture needs to be decoded at to be
    // shown at scale without being enlarged (8: whole).
    static int eighthsFor(double scale);
    // Scale of a picture of shown size fitted into area, at most 1.
    static double fitScale(const QSize &shown, const QSize &area);

    // The first decode of path to show: good for the scale that scaleFor
    // gives for the picture's shown size. A decode started earlier for the
    // same file is used when it is good enough (waited for if it still
    // runs); otherwise the picture is decoded here. Every other picture this
    // object holds or decodes, but the whole decode of the same file, is
    // dropped first, so that the memory of the picture left is free before
    // the next is decoded. A null image when the file cannot be shown.
    DecodedPicture take(const QString &path, const std::function<double(const QSize &)> &scaleFor);
    // Decodes the whole of that file in the background, unless that already
    // runs; wholeDecoded(stamp) follows on the GUI thread.
    void decodeWhole(const QString &path, const FileStamp &stamp);
    // The whole decode of stamp, when it is finished (else a null picture);
    // with wait, waits for one that runs.
    DecodedPicture takeWhole(const FileStamp &stamp, bool wait = false);
    // Reads path whole in the background, to be taken by the next take() of
    // it; replaces the picture prefetched before.
    void prefetch(const QString &path);
    // The picture the window will open, started before the window is built:
    // reduced to fit area, and whole. endEarly() drops what was not taken.
    void startEarly(const QString &path, const QSize &area);
    void endEarly();
    // Drops every picture held or being decoded (they were decoded for
    // settings that changed).
    void dropAll();

    // Pictures passed on the way while a key repeats, read in the
    // background at half the size a fit into area needs, at least an eighth
    // (the coarsest DCT scaling), so that the view has them the moment the
    // steps reach them; passingDecoded(stamp) follows each. take() of
    // another file drops them.
    void decodePassing(const QString &path, const QSize &area);
    // Hands over the finished passing decode of stamp (a null picture for a
    // file that could not be read); false while none has finished.
    bool takePassing(const FileStamp &stamp, DecodedPicture &out);
    // Passing decodes held or running, and dropping one.
    int passingCount() const;
    bool hasPassing(const FileStamp &stamp) const;
    void dropPassing(const FileStamp &stamp);

    // Jobs held, running or finished (for tests).
    int jobCount() const { return int(jobs.size()); }
    // Whole decodes started so far, by any path (for tests and benchmarks).
    static int wholeDecodesMade();
    // Waits until no decode runs (for tests and benchmarks).
    void waitForDecodes() { pool.waitForDone(); }
    bool isPrefetched(const QString &path) const;

signals:
    void wholeDecoded(const FileStamp &stamp);
    void passingDecoded(const FileStamp &stamp);

private:
    struct Job;

    explicit PictureDecoder(QObject *parent);
    std::shared_ptr<Job> start(const QString &path,
                               const FileStamp &stamp,
                               int purpose,
                               int eighths,
                               const QSize &fitInto);
    void finished(const std::shared_ptr<Job> &job);
    // Pool thread.
    static void runJob(Job *job);
    static DecodedPicture decodeJob(const Job &job);
    void drop(const std::shared_ptr<Job> &job);
    void pruneRetired();
    std::shared_ptr<Job> find(const FileStamp &stamp, int purposeMask) const;

    QThreadPool pool;
    std::vector<std::shared_ptr<Job>> jobs; // GUI thread only
    // Dropped jobs whose task may still run on a pool thread.
    std::vector<std::shared_ptr<Job>> retired;

    static void callDecodeHook(const QString &path);
    static inline std::shared_ptr<const DecodeHook> decodeHook;
    static inline bool staged = true;
    static inline bool prefetching = true;
};
