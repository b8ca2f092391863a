#include "picturedecoder.h"

#include "colourmanager.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPointer>
#include <QScopeGuard>
#include <QtConcurrent>

#include <cmath>

namespace {

// The cancel flag of the decode this thread runs, if any. A decode that is
// stopped runs out of data, and the decoder says so; that is no news.
thread_local const std::atomic<bool> *runningDecode = nullptr;
QtMessageHandler previousHandler = nullptr;

void quietWhenStopped(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (runningDecode && runningDecode->load(std::memory_order_relaxed))
        return;
    previousHandler(type, context, text);
}

std::atomic<int> wholeDecodes {0};

// What a job is for (bits: a whole early decode becomes the whole decode of
// the picture on show once that picture is shown).
enum Purpose { Early = 1, Whole = 2, Prefetch = 4, Passing = 8 };
// The eighths of a passing decode: chosen by the worker from the header.
constexpr int passingEighths = -1;

// Decodes from an opened reader at eighths of the shown size (8: whole), in
// the display's colours. Only JPEG decodes reduced at DCT speed; other
// formats are always decoded whole.
DecodedPicture decodeOpened(GuardedReader &reader, int eighths)
{
    DecodedPicture out;
    out.stamp = reader.stamp();
    out.shownSize = reader.size();
    out.format = reader.format();
    if (eighths < 8 && reader.format() == GuardedReader::Jpeg) {
        // Sizes rounded down, so that the decoder's own choice of scale is
        // exactly eighths (it takes the smallest scale at least this large).
        const QSize stored = reader.storedSize();
        const QSize reduced(qMax(1, stored.width() * eighths / 8),
                            qMax(1, stored.height() * eighths / 8));
        out.image = ColourManager::read(reader,
                                        reduced,
                                        PictureDecoder::reducedQuality,
                                        &out.colourConverted);
    } else {
        wholeDecodes.fetch_add(1, std::memory_order_relaxed);
        out.image = ColourManager::read(reader, QSize(), -1, &out.colourConverted);
        // The picture as decoded, upright, is what is shown: a decoder may
        // crop what its header declares (an AVIF's or HEIF's clean aperture).
        if (!out.image.isNull())
            out.shownSize = out.image.size();
    }
    return out;
}

} // namespace

struct PictureDecoder::Job
{
    QString path;
    FileStamp stamp; // as found when the job was started
    int purpose = 0;
    int eighths = 8; // of the shown size; 0: as fitting into fitInto needs
    QSize fitInto;
    std::atomic<bool> cancel {false};
    // The GUI thread sets it (release) once the fields above are written; the
    // worker reads it (acquire) before it reads them.
    std::atomic<bool> published {false};
    // The worker's result, its only write, handed over by outputReady.
    DecodedPicture output;
    std::atomic<bool> outputReady {false};
    QFuture<void> future;
    QFutureWatcher<void> *watcher = nullptr;
    bool done = false; // output was taken into result (GUI thread)
    DecodedPicture result;

    // The eighths this job gives for a picture of shown size: 8 for a whole
    // decode, 0 when it will give nothing of use.
    int plannedEighths(const QSize &shown, GuardedReader::Format format) const
    {
        if (done) {
            if (result.isNull())
                return 0;
            return result.isWhole() ? 8
                                    : qMax(1, 8 * result.image.width() / qMax(1, shown.width()));
        }
        if (eighths == 8)
            return 8;
        const int planned = eighths ? eighths : eighthsFor(fitScale(shown, fitInto));
        // The whole decode beside it covers this picture; only a JPEG is
        // decoded reduced.
        if (planned > largestReducedEighths || format != GuardedReader::Jpeg)
            return 0;
        return planned;
    }
};

PictureDecoder &PictureDecoder::instance()
{
    static QPointer<PictureDecoder> decoder;
    if (!decoder)
        decoder = new PictureDecoder(QCoreApplication::instance());
    return *decoder;
}

PictureDecoder::PictureDecoder(QObject *parent)
    : QObject(parent)
{
    // The picture on show and one beside it.
    pool.setMaxThreadCount(2);
    if (!previousHandler)
        previousHandler = qInstallMessageHandler(quietWhenStopped);
}

PictureDecoder::~PictureDecoder()
{
    for (const std::shared_ptr<Job> &job : jobs)
        job->cancel.store(true, std::memory_order_relaxed);
    for (const std::shared_ptr<Job> &job : retired)
        job->cancel.store(true, std::memory_order_relaxed);
    pool.waitForDone();
}

int PictureDecoder::wholeDecodesMade()
{
    return wholeDecodes.load(std::memory_order_relaxed);
}

void PictureDecoder::setDecodeHook(DecodeHook hook)
{
    std::atomic_store(&decodeHook,
                      hook ? std::make_shared<const DecodeHook>(std::move(hook))
                           : std::shared_ptr<const DecodeHook>());
}

void PictureDecoder::callDecodeHook(const QString &path)
{
    if (const std::shared_ptr<const DecodeHook> hook = std::atomic_load(&decodeHook))
        (*hook)(path);
}

int PictureDecoder::eighthsFor(double scale)
{
    if (!(scale > 0) || !std::isfinite(scale))
        return 8;
    // A percent of slack: scroll bars that come or go change the scale a little.
    const int eighths = int(std::ceil(8 * scale * 0.99 - 1e-9));
    return qBound(1, eighths, 8);
}

double PictureDecoder::fitScale(const QSize &shown, const QSize &area)
{
    if (shown.isEmpty() || area.isEmpty())
        return 1;
    return qMin(1.0,
                qMin(double(area.width()) / shown.width(), double(area.height()) / shown.height()));
}

std::shared_ptr<PictureDecoder::Job> PictureDecoder::start(
        const QString &path, const FileStamp &stamp, int purpose, int eighths, const QSize &fitInto)
{
    auto job = std::make_shared<Job>();
    job->path = path;
    job->stamp = stamp;
    job->purpose = purpose;
    job->eighths = eighths;
    job->fitInto = fitInto;
    job->published.store(true, std::memory_order_release);
    // The task gets the job's address only: this object keeps the job alive
    // until the task is over (in jobs, or retired once dropped).
    job->future = QtConcurrent::run(&pool, &PictureDecoder::runJob, job.get());
    job->watcher = new QFutureWatcher<void>(this);
    const std::weak_ptr<Job> weak = job;
    connect(job->watcher, &QFutureWatcherBase::finished, this, [this, weak] {
        if (const std::shared_ptr<Job> finishedJob = weak.lock())
            finished(finishedJob);
    });
    job->watcher->setFuture(job->future);
    jobs.push_back(job);
    return job;
}

void PictureDecoder::runJob(Job *job)
{
    // The worker reads only the fields fixed before the job was published
    // and the cancel flag, and writes only output.
    job->published.load(std::memory_order_acquire);
    job->output = decodeJob(*job);
    job->outputReady.store(true, std::memory_order_release);
}

DecodedPicture PictureDecoder::decodeJob(const Job &job)
{
    if (job.cancel.load(std::memory_order_relaxed))
        return DecodedPicture();
    GuardedReader reader(job.path);
    reader.setCancelFlag(&job.cancel);
    runningDecode = &job.cancel;
    const auto done = qScopeGuard([] { runningDecode = nullptr; });
    if (!reader.open())
        return DecodedPicture();
    int eighths = job.eighths;
    if (eighths == passingEighths)
        eighths = qMax(1, eighthsFor(fitScale(reader.size(), job.fitInto)) / 2);
    if (eighths == 0) {
        eighths = eighthsFor(fitScale(reader.size(), job.fitInto));
        if (eighths > largestReducedEighths || reader.format() != GuardedReader::Jpeg) {
            // Not worth a reduced decode, or no format but JPEG decodes
            // reduced: the whole one runs beside it, and one whole copy of
            // the picture at a time is all the memory it may take.
            DecodedPicture header;
            header.stamp = reader.stamp();
            header.shownSize = reader.size();
            header.format = reader.format();
            return header;
        }
    }
    callDecodeHook(job.path);
    return decodeOpened(reader, eighths);
}

void PictureDecoder::finished(const std::shared_ptr<Job> &job)
{
    if (job->done || !job->future.isFinished())
        return;
    job->done = true;
    if (job->outputReady.load(std::memory_order_acquire))
        job->result = std::move(job->output);
    // A result for another file than the one the job was started for is none.
    if (job->result.stamp != job->stamp)
        job->result = DecodedPicture();
    const bool held = std::find(jobs.cbegin(), jobs.cend(), job) != jobs.cend();
    if ((job->purpose & Whole) && held)
        emit wholeDecoded(job->stamp);
    if ((job->purpose & Passing) && held)
        emit passingDecoded(job->stamp);
}

void PictureDecoder::drop(const std::shared_ptr<Job> &job)
{
    job->cancel.store(true, std::memory_order_relaxed);
    jobs.erase(std::remove(jobs.begin(), jobs.end(), job), jobs.end());
    if (job->watcher)
        job->watcher->disconnect(this);
    // A pool thread may still run it: it is kept until its run is over.
    retired.push_back(job);
    pruneRetired();
}

void PictureDecoder::pruneRetired()
{
    for (auto it = retired.begin(); it != retired.end();) {
        if (!(*it)->future.isFinished()) {
            ++it;
            continue;
        }
        if ((*it)->watcher)
            (*it)->watcher->deleteLater();
        it = retired.erase(it);
    }
}

std::shared_ptr<PictureDecoder::Job> PictureDecoder::find(const FileStamp &stamp,
                                                          int purposeMask) const
{
    for (const std::shared_ptr<Job> &job : jobs) {
        if (job->stamp == stamp && (job->purpose & purposeMask) && job->eighths == 8)
            return job;
    }
    return nullptr;
}

DecodedPicture PictureDecoder::take(const QString &path,
                                    const std::function<double(const QSize &)> &scaleFor)
{
    const FileStamp stamp = FileStamp::of(path);
    // The picture left and whatever was read ahead for another one go first.
    const std::vector<std::shared_ptr<Job>> held = jobs;
    for (const std::shared_ptr<Job> &job : held) {
        if (job->stamp != stamp)
            drop(job);
    }

    if (stamp.isValid() && !jobs.empty()) {
        QSize shown;
        GuardedReader::Format format = GuardedReader::Unknown;
        for (const std::shared_ptr<Job> &job : jobs) {
            if (job->done && job->result.shownSize.isValid()) {
                shown = job->result.shownSize;
                format = job->result.format;
            }
        }
        if (!shown.isValid()) {
            GuardedReader header(path);
            if (header.open() && header.stamp() == stamp) {
                shown = header.size();
                format = header.format();
            }
        }
        if (shown.isValid()) {
            int needed = staged ? eighthsFor(scaleFor(shown)) : 8;
            if (needed > largestReducedEighths)
                needed = 8;
            // A finished decode that is good enough, the whole one first;
            // else the quickest of those running that will be.
            std::shared_ptr<Job> chosen;
            int chosenEighths = 0;
            for (const std::shared_ptr<Job> &job : jobs) {
                const int planned = job->plannedEighths(shown, format);
                if (planned < needed)
                    continue;
                const bool better
                        = !chosen || (job->done && !chosen->done)
                          || (job->done == chosen->done
                              && (job->done ? planned > chosenEighths : planned < chosenEighths));
                if (better) {
                    chosen = job;
                    chosenEighths = planned;
                }
            }
            if (chosen) {
                if (!chosen->done) {
                    chosen->future.waitForFinished();
                    finished(chosen);
                }
                const DecodedPicture result = chosen->result;
                drop(chosen);
                if (!result.isNull() && result.stamp == stamp)
                    return result;
            }
        }
    }

    GuardedReader reader(path);
    if (!reader.open())
        return DecodedPicture();
    int needed = staged ? eighthsFor(scaleFor(reader.size())) : 8;
    if (needed > largestReducedEighths)
        needed = 8;
    callDecodeHook(path);
    return decodeOpened(reader, needed);
}

void PictureDecoder::decodeWhole(const QString &path, const FileStamp &stamp)
{
    if (!stamp.isValid())
        return;
    if (const std::shared_ptr<Job> running = find(stamp, Early | Whole | Prefetch)) {
        running->purpose |= Whole;
        if (running->done) {
            // Announced from the event loop, as a decode finishing would be.
            QMetaObject::invokeMethod(
                    this, [this, stamp] { emit wholeDecoded(stamp); }, Qt::QueuedConnection);
        }
        return;
    }
    start(path, stamp, Whole, 8, QSize());
}

DecodedPicture PictureDecoder::takeWhole(const FileStamp &stamp, bool wait)
{
    const std::shared_ptr<Job> job = find(stamp, Early | Whole | Prefetch);
    if (!job)
        return DecodedPicture();
    if (!job->done) {
        if (!wait)
            return DecodedPicture();
        job->future.waitForFinished();
        finished(job);
    }
    const DecodedPicture result = job->result;
    drop(job);
    return result;
}

void PictureDecoder::prefetch(const QString &path)
{
    if (!prefetching)
        return;
    const FileStamp stamp = FileStamp::of(path);
    if (!stamp.isValid() || find(stamp, Early | Whole | Prefetch))
        return;
    // One picture read ahead at a time.
    const std::vector<std::shared_ptr<Job>> held = jobs;
    for (const std::shared_ptr<Job> &job : held) {
        if (job->purpose == Prefetch)
            drop(job);
    }
    start(path, stamp, Prefetch, 8, QSize());
}

bool PictureDecoder::isPrefetched(const QString &path) const
{
    const FileStamp stamp = FileStamp::of(path);
    const std::shared_ptr<Job> job = find(stamp, Prefetch);
    return job && job->purpose == Prefetch;
}

void PictureDecoder::startEarly(const QString &path, const QSize &area)
{
    const FileStamp stamp = FileStamp::of(path);
    if (!stamp.isValid())
        return;
    if (staged)
        start(path, stamp, Early, 0, area);
    start(path, stamp, Early, 8, QSize());
}

void PictureDecoder::dropAll()
{
    const std::vector<std::shared_ptr<Job>> held = jobs;
    for (const std::shared_ptr<Job> &job : held)
        drop(job);
}

void PictureDecoder::endEarly()
{
    const std::vector<std::shared_ptr<Job>> held = jobs;
    for (const std::shared_ptr<Job> &job : held) {
        if (job->purpose == Early)
            drop(job);
    }
}

void PictureDecoder::decodePassing(const QString &path, const QSize &area)
{
    const FileStamp stamp = FileStamp::of(path);
    if (!stamp.isValid() || hasPassing(stamp))
        return;
    start(path, stamp, Passing, passingEighths, area);
}

bool PictureDecoder::takePassing(const FileStamp &stamp, DecodedPicture &out)
{
    for (const std::shared_ptr<Job> &held : jobs) {
        if ((held->purpose & Passing) && held->stamp == stamp && held->done) {
            const std::shared_ptr<Job> job = held; // drop() takes it out of jobs
            out = job->result;
            drop(job);
            return true;
        }
    }
    return false;
}

int PictureDecoder::passingCount() const
{
    return int(std::count_if(jobs.cbegin(), jobs.cend(), [](const std::shared_ptr<Job> &job) {
        return (job->purpose & Passing) != 0;
    }));
}

bool PictureDecoder::hasPassing(const FileStamp &stamp) const
{
    return std::any_of(jobs.cbegin(), jobs.cend(), [&](const std::shared_ptr<Job> &job) {
        return (job->purpose & Passing) && job->stamp == stamp;
    });
}

void PictureDecoder::dropPassing(const FileStamp &stamp)
{
    const std::vector<std::shared_ptr<Job>> held = jobs;
    for (const std::shared_ptr<Job> &job : held) {
        if ((job->purpose & Passing) && job->stamp == stamp)
            drop(job);
    }
}
