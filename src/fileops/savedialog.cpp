#include "savedialog.h"

#include "backgroundwrite.h"
#include "base/pathspelling.h"
#include "base/prompts.h"
#include "base/settingskeys.h"
#include "decode/colourmanager.h"
#include "decode/guardedreader.h"
#include "decode/pictureformats.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QPolygonF>
#include <QPushButton>
#include <QSaveFile>
#include <QSlider>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <cmath>

namespace {
// The size QPixmap::transformed(t, Qt::SmoothTransformation) gives a picture
// of size src, by the arithmetic Qt's own transform uses: a scale rounds up
// (an image of 99.5 pixels is 100 wide), a quarter turn swaps the sides, any
// other turn takes the whole pixels its corners reach. The size label and
// the budget check thus know a render's size before it is made.
QSize transformedSize(const QSize &src, const QTransform &t)
{
    const int ws = src.width();
    const int hs = src.height();
    if (ws <= 0 || hs <= 0)
        return QSize(0, 0);
    const QTransform mat = QImage::trueMatrix(t, ws, hs);
    if (mat.type() <= QTransform::TxScale) {
        if (mat.type() == QTransform::TxNone || (mat.m11() == -1. && mat.m22() == -1.))
            return src;
        const double wd = std::abs(mat.m11()) * ws + 0.9999;
        const double hd = std::abs(mat.m22()) * hs + 0.9999;
        if (wd > INT_MAX || hd > INT_MAX)
            return QSize(INT_MAX, INT_MAX);
        return QSize(int(wd), int(hd));
    }
    if (mat.type() <= QTransform::TxRotate && mat.m11() == 0 && mat.m22() == 0
        && ((mat.m12() == 1. && mat.m21() == -1.) || (mat.m12() == -1. && mat.m21() == 1.)))
        return src.transposed();
    return mat.map(QPolygonF(QRectF(0, 0, ws, hs))).boundingRect().toAlignedRect().size();
}

bool withinBudget(const QSize &size)
{
    return double(size.width()) * double(size.height()) <= double(GuardedReader::maxPixels);
}

// A suffix that names a picture format at all, readable or writable. A name
// ending in anything else ("holiday.2010", or no suffix) gets the suffix of
// the format chosen in the file dialog.
bool isPictureSuffix(const QString &suffix)
{
    const QByteArray s = suffix.toLower().toLatin1();
    if (s.isEmpty())
        return false;
    return QImageWriter::supportedImageFormats().contains(s)
           || QImageReader::supportedImageFormats().contains(s);
}
} // namespace

SaveDialog::SaveDialog(QPixmap *picture,
                       const QString &name,
                       const QRect &crop,
                       double zoom,
                       double rotation,
                       int hflip,
                       int vflip,
                       QWidget *parent)
    : QDialog(parent)
    , crop(crop)
    , zoom(zoom)
    , rotation(rotation)
    , hflip(hflip)
    , vflip(vflip)
    , cropChoice(crop.isValid())
    , picture(picture)
{
    buildForm();
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    workImage = picture;
    workOwned = false;
    format = 0;
    sourceFormat = 0;
    active = this;
    source.reset();
    lossless = false;
    renderPending = false;

    const bool cropValid = crop.isValid();
    chkCrop->setEnabled(cropValid);
    chkCrop->setChecked(cropValid);
    chkRotate->setEnabled(rotation != 0);
    chkRotate->setChecked(rotation != 0);
    chkFlip->setEnabled(hflip == -1 || vflip == -1);
    chkFlip->setChecked(hflip == -1 || vflip == -1);
    chkResize->setEnabled(zoom != 1.0);
    chkResize->setChecked(false);

    displaySize(0);
    chkResize->setText(tr("Resize from Zoom Level - %1%").arg(qRound(zoom * 100)));

    connect(comboFormat,
            QOverload<int>::of(&QComboBox::currentIndexChanged),
            this,
            &SaveDialog::onFormatChanged);
    connect(chkRotate, &QCheckBox::stateChanged, this, &SaveDialog::onCheckRotateChanged);
    connect(chkCrop, &QCheckBox::stateChanged, this, &SaveDialog::displaySize);
    connect(chkResize, &QCheckBox::stateChanged, this, &SaveDialog::displaySize);
    connect(chkExactCrop, &QCheckBox::stateChanged, this, &SaveDialog::displaySize);

    const QVector<const PictureFormat *> written = PictureFormats::written();
    for (int i = 0; i < written.size(); ++i)
        comboFormat->addItem(QLatin1String(written[i]->saveName), i);

    // A name that mentions another written format's suffix starts there; JPEG otherwise.
    for (int i = 1; i < written.size() && sourceFormat == 0; ++i) {
        for (const QString &suffix : written[i]->dottedSuffixes()) {
            if (name.contains(suffix, Qt::CaseInsensitive)) {
                sourceFormat = i;
                comboFormat->setCurrentIndex(sourceFormat);
                break;
            }
        }
    }

    buttonBox->button(QDialogButtonBox::Ok)->setText(tr("&Continue..."));
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(10);
}

SaveDialog::~SaveDialog()
{
    if (workOwned)
        delete workImage;
    workImage = nullptr;
    workOwned = false;
    if (active == this)
        active = nullptr;
    source.reset();
    renderPending = false;
}

void SaveDialog::setSource(const QString &path)
{
    source.reset();
    auto next = std::make_unique<Source>();
    next->path = path;
    // Through the guarded reader: a regular file of sane size whose header
    // passed the same checks as when it was shown.
    GuardedReader reader(path);
    if (reader.open()) {
        next->jpeg = reader.format() == GuardedReader::Jpeg;
        next->orientation = LosslessJpeg::Turn::fromOrientation(reader.transformation());
        const std::unique_ptr<QFile> file = reader.takeDevice();
        if (file)
            next->bytes = file->readAll();
        if (next->jpeg)
            next->header = LosslessJpeg::readHeader(next->bytes);
        next->metadata.read(next->bytes);
    }
    source = std::move(next);
    displaySize(0);
}

void SaveDialog::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("SaveDialog"));
    resize(330, 281);
    setMinimumSize(330, 0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    setWindowTitle(tr("Save Options"));

    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    const auto box = [this](const char *objectName, const QString &text) {
        QCheckBox *check = new QCheckBox(text, this);
        check->setObjectName(QLatin1String(objectName));
        verticalLayout->addWidget(check);
        return check;
    };
    chkCrop = box("chkCrop", tr("Save Cropping"));
    chkRotate = box("chkRotate", tr("Save Rotation"));
    chkFlip = box("chkFlip", tr("Save Horizontal/Vertical Flip"));
    chkResize = box("chkResize", tr("Resize from Zoom Level"));
    labelSize = new QLabel(tr("Image Size: 000 x 000"), this);
    labelSize->setObjectName(QStringLiteral("labelSize"));
    verticalLayout->addWidget(labelSize);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    label = new QLabel(tr("Format:"), this);
    label->setObjectName(QStringLiteral("label"));
    horizontalLayout->addWidget(label);
    comboFormat = new QComboBox(this);
    comboFormat->setObjectName(QStringLiteral("comboFormat"));
    comboFormat->setMinimumWidth(130);
    horizontalLayout->addWidget(comboFormat);
    label->setBuddy(comboFormat);
    horizontalLayout->addItem(
            new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(horizontalLayout);

    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    labelQuality = new QLabel(tr("Quality:"), this);
    labelQuality->setObjectName(QStringLiteral("labelQuality"));
    labelQuality->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    horizontalLayout_2->addWidget(labelQuality);
    slider = new QSlider(Qt::Horizontal, this);
    slider->setObjectName(QStringLiteral("slider"));
    slider->setRange(0, 100);
    slider->setValue(80);
    horizontalLayout_2->addWidget(slider);
    labelQuality->setBuddy(slider); // names the slider to assistive technology
    verticalLayout->addLayout(horizontalLayout_2);

    // Whether a JPEG is written without re-encoding: shown for a JPEG saved
    // as JPEG; the box only while a crop would grow to the block grid.
    labelLossless = new QLabel(this);
    labelLossless->setObjectName(QStringLiteral("labelLossless"));
    labelLossless->setWordWrap(true);
    labelLossless->setVisible(false);
    verticalLayout->addWidget(labelLossless);
    chkExactCrop = new QCheckBox(tr("Keep the exact crop (re-encodes)"), this);
    chkExactCrop->setObjectName(QStringLiteral("chkExactCrop"));
    chkExactCrop->setVisible(false);
    verticalLayout->addWidget(chkExactCrop);

    verticalLayout->addItem(new QSpacerItem(20, 8, QSizePolicy::Minimum, QSizePolicy::Expanding));
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                     Qt::Horizontal,
                                     this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    verticalLayout->addWidget(buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &SaveDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &SaveDialog::reject);
}

namespace {
// The written format of a Format box index; JPEG for one out of range.
const PictureFormat &writtenFormat(int formatIndex)
{
    const QVector<const PictureFormat *> written = PictureFormats::written();
    return *written.value(formatIndex, written.first());
}
} // namespace

QString SaveDialog::filterText(int formatIndex)
{
    return QCoreApplication::translate("SaveDialog", writtenFormat(formatIndex).saveFilter);
}

QString SaveDialog::formatSuffix(int formatIndex)
{
    return QLatin1String(writtenFormat(formatIndex).suffixes.first().name);
}

void SaveDialog::onFormatChanged(int index)
{
    format = comboFormat->itemData(index).toInt();
    // WebP is lossy at a quality too.
    const bool show = format == Jpeg || format == Webp;
    if (show != qualityRowShown) {
        qualityRowShown = show;
        labelQuality->setVisible(show);
        slider->setVisible(show);
        adjustSize();
        adjustSize();
    }
    // Only a JPEG written as JPEG can keep its blocks, and a crop that grows
    // to them changes the size written.
    displaySize(0);
}

void SaveDialog::onCheckRotateChanged(int state)
{
    if (crop.isValid()) {
        chkCrop->setEnabled(state == Qt::Checked);
        if (state != Qt::Unchecked) {
            chkCrop->setChecked(cropChoice);
        } else {
            cropChoice = chkCrop->isChecked();
            chkCrop->setChecked(false);
        }
    }
    displaySize(0);
}

// The size of what will be written, as the render makes it.
void SaveDialog::displaySize(int)
{
    const Plan p = plan();
    labelSize->setText(tr("Image Size: %1 x %2").arg(p.out.width()).arg(p.out.height()));
    showNote(p);
}

void SaveDialog::showNote(const Plan &p)
{
    if (!labelLossless)
        return;
    const bool note = !p.note.isEmpty();
    const bool exact = p.offGrid;
    labelLossless->setText(p.note);
    if (note == noteShown && exact == exactShown)
        return;
    noteShown = note;
    exactShown = exact;
    labelLossless->setVisible(note);
    chkExactCrop->setVisible(exact);
    adjustSize();
    adjustSize();
}

// Decides between moving the JPEG's blocks and rendering, and says which.
void SaveDialog::planLossless(Plan &p) const
{
    if (!source || !source->jpeg || format != Jpeg)
        return;
    const QString reencoded = tr("Re-encoded at the chosen quality: %1");
    const LosslessJpeg::Header &header = source->header;
    const QSize upright = source->orientation.transposes() ? header.size.transposed() : header.size;
    if (!header.ok || !picture || picture->size() != upright) {
        p.note = reencoded.arg(tr("this JPEG's blocks cannot be moved as they are."));
        return;
    }
    if (p.resize) {
        p.note = reencoded.arg(tr("a resized picture cannot be saved without loss."));
        return;
    }
    bool exact = true;
    const LosslessJpeg::Turn edit
            = p.turn ? LosslessJpeg::Turn::fromTransform(p.transform, upright, &exact)
                     : LosslessJpeg::Turn();
    if (!exact) {
        p.note = reencoded.arg(tr("only quarter turns can be saved without loss."));
        return;
    }
    const LosslessJpeg::Plan jpeg = LosslessJpeg::plan(header,
                                                       source->orientation.then(edit),
                                                       p.cut ? p.cutRect : QRect());
    if (!jpeg.possible) {
        if (jpeg.refusal == LosslessJpeg::Plan::EdgeBlocks)
            p.note = reencoded.arg(tr("this turn or flip would bring the JPEG's partial edge "
                                      "blocks to the start; crop them away to save without loss."));
        return;
    }
    if (jpeg.extended) {
        p.offGrid = true;
        if (chkExactCrop->isChecked()) {
            p.note = reencoded.arg(
                    tr("the exact crop does not start on the JPEG's %1-pixel blocks.")
                            .arg(jpeg.grid));
            return;
        }
    }
    p.lossless = true;
    p.jpeg = jpeg;
    p.out = jpeg.output.size();
    p.fits = true; // nothing is rendered
    p.note = jpeg.extended
                     ? tr("Saved without loss: the crop grows to %1 x %2 to start on the JPEG's "
                          "%3-pixel blocks.")
                               .arg(jpeg.output.width())
                               .arg(jpeg.output.height())
                               .arg(jpeg.grid)
                     : tr("Saved without loss: the JPEG's own blocks are moved, not "
                          "re-encoded.");
}

SaveDialog::Plan SaveDialog::plan() const
{
    Plan p;
    QSize size = picture ? picture->size() : QSize(0, 0);
    const bool flip = chkFlip->isChecked();
    if (chkRotate->isChecked() || flip) {
        p.turn = true;
        if (flip)
            p.transform.scale(hflip, vflip);
        if (chkRotate->isChecked())
            p.transform.rotate(rotation);
        size = transformedSize(size, p.transform);
        p.turned = size;
        p.fits = p.fits && withinBudget(size);
    }
    if (chkCrop->isChecked()) {
        // The rectangle lies in the turned picture as the screen showed it;
        // a flip mirrors the whole turned picture, so the part the user saw
        // is the rectangle mirrored about the flipped image's own sides.
        QRect cut = crop;
        if (flip && hflip == -1)
            cut.moveLeft(size.width() - crop.left() - crop.width());
        if (flip && vflip == -1)
            cut.moveTop(size.height() - crop.top() - crop.height());
        p.cut = true;
        p.cutRect = cut;
        size = cut.intersected(QRect(QPoint(0, 0), size)).size();
        p.cropped = size;
    }
    if (chkResize->isChecked()) {
        p.resize = true;
        const double w = std::abs(zoom) * size.width();
        const double h = std::abs(zoom) * size.height();
        if (!(w * h <= double(GuardedReader::maxPixels)) || !std::isfinite(zoom)) {
            p.fits = false;
            size = QSize(int(qMin(w + 0.9999, double(INT_MAX))),
                         int(qMin(h + 0.9999, double(INT_MAX))));
        } else {
            size = transformedSize(size, QTransform::fromScale(zoom, zoom));
        }
    }
    p.fits = p.fits && withinBudget(size);
    p.out = size;
    planLossless(p);
    return p;
}

void SaveDialog::setWorkImage(const QPixmap &next)
{
    QPixmap *made = new QPixmap(next);
    if (workOwned)
        delete workImage;
    workImage = made;
    workOwned = true;
}

bool SaveDialog::render()
{
    const Plan p = plan();
    if (!p.fits)
        return false;
    // Always from the untouched picture.
    if (workOwned)
        delete workImage;
    workImage = picture;
    workOwned = false;
    if (!workImage)
        return true;
    if (p.turn)
        setWorkImage(workImage->transformed(p.transform, Qt::SmoothTransformation));
    if (p.cut)
        setWorkImage(workImage->copy(p.cutRect));
    if (p.resize)
        setWorkImage(workImage->transformed(QTransform::fromScale(zoom, zoom),
                                            Qt::SmoothTransformation));
    return true;
}

QImage SaveDialog::renderImage(const QImage &from, const Plan &p, double zoom)
{
    if (from.isNull() || !p.fits)
        return QImage();
    QImage out = from;
    if (p.turn)
        out = out.transformed(p.transform, Qt::SmoothTransformation);
    if (p.cut)
        out = out.copy(p.cutRect);
    if (p.resize)
        out = out.transformed(QTransform::fromScale(zoom, zoom), Qt::SmoothTransformation);
    return out;
}

void SaveDialog::accept()
{
    // A render past the budget could only end with the system killing the
    // program: it is refused and the dialog stays open for other choices.
    const Plan p = plan();
    lossless = p.lossless;
    losslessPlan = p.jpeg;
    // The render is made on the writing thread, once the name is chosen;
    // a lossless save renders nothing unless that name asks for another
    // format after all.
    renderPending = true;
    if (!p.fits) {
        Prompts::information(this, tr("Error"), tr("Unable to write file"));
        return;
    }
    quality = slider->value();
    QDialog::accept();
}

namespace {
// Passes an encoder's output on to the file and remembers any write or seek
// that failed. The file's own error does not last: a later seek that works
// clears it (QFileDevice::seek), and an encoder that seeks back to finish its
// header (TIFF) would hide the write that ran out of room or past the
// file-size limit, leaving a cut file to be committed.
class CheckedOutput : public QIODevice
{
public:
    explicit CheckedOutput(QFileDevice &file)
        : file(file)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    bool failed() const { return lost; }
    bool isSequential() const override { return false; }
    qint64 size() const override { return file.size(); }
    bool seek(qint64 pos) override
    {
        if (!file.seek(pos)) {
            lost = true;
            return false;
        }
        return QIODevice::seek(pos);
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override
    {
        const qint64 written = file.write(data, length);
        if (written != length)
            lost = true;
        return written;
    }

private:
    QFileDevice &file;
    bool lost = false;
};

// The target is replaced only once the whole file is written and on disk; a
// folder without room or without write access never sees a partial file.
template<typename Fill>
bool writeAtomically(const QString &path, Fill fill)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A write cut short (a full disk, a file-size limit) is not always told
    // by the writer, and QSaveFile commits it: the bytes on disk are counted
    // against the bytes written before the file may replace the target.
    if (!fill(file) || !file.flush() || file.error() != QFileDevice::NoError
        || file.size() != file.pos()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool writable(const QByteArray &kind)
{
    return !kind.isEmpty() && QImageWriter::supportedImageFormats().contains(kind);
}
} // namespace

bool SaveDialog::writeImage(const QString &path, const QImage &image, int quality)
{
    const QByteArray kind = QFileInfo(path).suffix().toLower().toLatin1();
    if (image.isNull() || !writable(kind))
        return false;
    return writeAtomically(path, [&](QSaveFile &file) {
        CheckedOutput output(file);
        QImageWriter writer(&output, kind);
        writer.setQuality(quality);
        return writer.write(image) && !output.failed();
    });
}

bool SaveDialog::writeBytes(const QString &path, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return false;
    return writeAtomically(path,
                           [&](QSaveFile &file) { return file.write(bytes) == bytes.size(); });
}

QByteArray SaveDialog::encode(const QImage &image, const QByteArray &kind, int quality)
{
    if (image.isNull() || !writable(kind))
        return QByteArray();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, kind);
    writer.setQuality(quality);
    return writer.write(image) ? bytes : QByteArray();
}

bool SaveDialog::saveImage(const QString &sourcePath,
                           QString &outPath,
                           bool &sameFolder,
                           bool &overwritten,
                           bool pixelsInSrgb,
                           bool readOwnPixels,
                           int sourcePage,
                           int sourcePages)
{
    sameFolder = false;
    overwritten = false;
    QStringList filters;
    for (int i = Jpeg; i <= Webp; ++i)
        filters << filterText(i);
    const QString filter = filters.join(QLatin1String(";;"));

    // With another format than the picture's the extension goes, so that the
    // chosen format's filter supplies the new one.
    QString proposed = sourcePath;
    if (format != sourceFormat) {
        const int dot = proposed.lastIndexOf(QLatin1Char('.'));
        if (dot > proposed.lastIndexOf(QLatin1Char('/')))
            proposed.remove(dot, 5);
    }

    QString target;
    for (;;) {
        QString selected = filterText(format);
        outPath = Prompts::saveFileName(nullptr, tr("Save As"), proposed, filter, &selected);
        if (outPath.isEmpty())
            return false;
        target = outPath;
        if (isPictureSuffix(QFileInfo(target).suffix()))
            break;
        // Not every file dialog appends the filter's extension: a name
        // without one gets it here. The dialog asked about the name it was
        // given, so replacing a file of the completed name is asked here.
        int chosen = format;
        for (int i = Jpeg; i <= Webp; ++i) {
            if (selected == filterText(i))
                chosen = i;
        }
        target += QLatin1Char('.') + formatSuffix(chosen);
        const QFileInfo completed(target);
        if (!completed.exists() && !completed.isSymLink())
            break;
        const QMessageBox::StandardButton answer
                = Prompts::question(nullptr,
                                    tr("Save As"),
                                    tr("<span style='font-weight: normal'>%1 already exists.<br>"
                                       "Do you want to replace it?</span>")
                                            .arg(QDir::toNativeSeparators(target)),
                                    QMessageBox::Yes | QMessageBox::No,
                                    QMessageBox::No);
        if (answer == QMessageBox::Yes)
            break;
        proposed = target;
    }

    const QString replaced = QFileInfo(target).canonicalFilePath();
    if (sourcePages > 1 && !replaced.isEmpty()
        && PathSpelling::same(replaced, QFileInfo(sourcePath).canonicalFilePath())) {
        Prompts::information(nullptr,
                             tr("Save As"),
                             tr("%1 has %2 pages; saving the page on show in its place would "
                                "lose the others. Save it under another name.")
                                     .arg(QFileInfo(sourcePath).fileName())
                                     .arg(sourcePages));
        return false;
    }
    const QByteArray kind = QFileInfo(target).suffix().toLower().toLatin1();
    // Everything the writing thread needs is taken now: while it runs, the
    // window answers, and another Save As may replace what is class-wide.
    WriteJob job;
    job.target = target;
    job.kind = kind;
    job.quality = quality;
    if (source && source->path == sourcePath && PictureMetadata::canCarry(kind))
        job.from = source;
    job.fix.dropGps = Keys::DropGpsOnSave.read();
    const PictureFormat *targetFormat = PictureFormats::bySuffix(QString::fromLatin1(kind));
    job.lossless = lossless && source && source->path == sourcePath && targetFormat
                   && targetFormat->reader == GuardedReader::Jpeg;
    Written outcome = Written::NeedsPixels;
    if (job.lossless) {
        job.from = source; // the bytes to move, and their metadata
        job.plan = losslessPlan;
        SaveDialog *const planner = active;
        outcome = writeOffThread(job);
        if (outcome == Written::NeedsPixels && active != planner)
            outcome = Written::No; // the dialog that planned it is gone
    }
    if (outcome == Written::NeedsPixels) {
        // Re-encoded: the name asks for another format, or the file could
        // not be transformed as planned (it shows what the screen showed).
        job.lossless = false;
        if (renderPending && active) {
            renderPending = false;
            lossless = false;
            // On the raster platform a shallow copy of the picture's pixels,
            // which the writing thread only reads.
            job.renderPlan = active->plan();
            if (job.renderPlan.fits && active->picture)
                job.pixels = active->picture->toImage();
            job.render = true;
            job.zoom = active->zoom;
            if (readOwnPixels) {
                job.ownPixelsFrom = sourcePath;
                job.ownPixelsPage = sourcePage;
            }
        } else {
            job.pixels = workImage ? workImage->toImage() : QImage();
            // Rendered from the picture shown: the display's colours, sRGB
            // where the display has no profile.
            pixelsInSrgb = pixelsInSrgb || readOwnPixels;
        }
        if (job.from && job.from->path != sourcePath)
            job.from.reset();
        job.fix.dropProfile = pixelsInSrgb;
        outcome = writeOffThread(job);
    }
    if (outcome != Written::Yes) {
        Prompts::information(nullptr, tr("Error"), tr("Unable to write file"));
        return false;
    }
    outPath = target;
    // One spelling for both sides: a folder reached through a link, or
    // spelled another way, is still the picture's own folder.
    sameFolder = !sourcePath.isEmpty()
                 && PathSpelling::same(PathSpelling::folderOf(outPath),
                                       PathSpelling::folderOf(sourcePath));
    // The file itself, links resolved: writing through a link to the
    // picture replaced the picture too.
    const QString written = QFileInfo(outPath).canonicalFilePath();
    overwritten = !written.isEmpty()
                  && PathSpelling::same(written, QFileInfo(sourcePath).canonicalFilePath());
    return true;
}

SaveDialog::Written SaveDialog::write(const WriteJob &job)
{
    QByteArray bytes;
    QSize pixelsOut;
    bool dropProfile = false;
    if (job.lossless) {
        if (!job.from)
            return Written::NeedsPixels;
        bytes = LosslessJpeg::transform(job.from->bytes, job.plan);
        if (bytes.isEmpty())
            return Written::NeedsPixels;
        pixelsOut = job.plan.output.size();
    } else {
        QImage base = job.pixels;
        bool inSrgb = job.fix.dropProfile;
        if (!job.ownPixelsFrom.isEmpty() && !base.isNull()) {
            GuardedReader reader(job.ownPixelsFrom);
            bool toSrgb = false;
            // Another page than the one given is never taken for it.
            QImage own;
            if (reader.open() && reader.selectPage(job.ownPixelsPage))
                own = ColourManager::readForSaving(reader, &toSrgb);
            if (own.size() == base.size()) {
                base = std::move(own);
                inSrgb = toSrgb;
            } else {
                inSrgb = true; // the display's colours, sRGB where it has no profile
            }
        }
        dropProfile = inSrgb;
        const QImage pixels = job.render ? renderImage(base, job.renderPlan, job.zoom) : base;
        pixelsOut = pixels.size();
        if (!job.from || job.from->metadata.isEmpty())
            return writeImage(job.target, pixels, job.quality) ? Written::Yes : Written::No;
        bytes = encode(pixels, job.kind, job.quality);
        if (bytes.isEmpty())
            return Written::No;
    }
    if (job.from) {
        PictureMetadata::Corrections fix = job.fix;
        fix.pixels = pixelsOut;
        fix.dropProfile = dropProfile;
        // Metadata the library refuses to write is left out; the picture
        // itself is still saved.
        job.from->metadata.writeInto(bytes, fix);
    }
    return writeBytes(job.target, bytes) ? Written::Yes : Written::No;
}

SaveDialog::Written SaveDialog::writeOffThread(const WriteJob &job)
{
    return Written(BackgroundWrite::run([job] { return int(write(job)); },
                                        tr("Saving %1").arg(QFileInfo(job.target).fileName())));
}
