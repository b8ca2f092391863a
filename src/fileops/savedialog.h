#pragma once

#include "losslessjpeg.h"
#include "picturemetadata.h"

#include <QDialog>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTransform>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QHBoxLayout;
class QImage;
class QLabel;
class QSlider;
class QVBoxLayout;

// The options of one Save As (or one print): which view edits go into the
// written pixels, the output format and the JPEG quality, with the size of
// the result. The image scene makes one on its stack for each run and runs
// it modally; printing makes one it never shows. The working image, the
// chosen format and the quality are class-wide: one dialog exists at a time.
//
// Rectangles are in pixels of the turned, unflipped picture (the image
// scene's frame). Every file is written whole or not at all: into a
// temporary file beside the target that replaces it only once the encoder
// has finished, so a failure leaves whatever was there byte for byte.
//
// Given the file on show (setSource), a JPEG saved as JPEG with only quarter
// turns, flips and a crop is written by moving its coefficients
// (LosslessJpeg), not re-encoded; a line under the options says which of the
// two happens, and a crop off the JPEG's block grid either grows to it or,
// with chkExactCrop, is re-encoded. The file's metadata (PictureMetadata)
// goes into every JPEG, PNG and TIFF written, corrected.
class SaveDialog : public QDialog
{
    Q_OBJECT

public:
    // Format indexes of the combo box and the file dialog's filters.
    enum Format { Jpeg = 0, Png = 1, Tiff = 2, Bmp = 3, Webp = 4 };

    // picture is the picture item's pixmap and must outlive the dialog; name
    // (the file name on show) only chooses the format preselected.
    SaveDialog(QPixmap *picture,
               const QString &name,
               const QRect &crop,
               double zoom,
               double rotation,
               int hflip,
               int vflip,
               QWidget *parent = nullptr);
    ~SaveDialog() override;

    // The file the picture on show was read from (Save As only, never
    // printing): its bytes, header and metadata are read now, so that what
    // is written later is what the dialog planned with.
    void setSource(const QString &path);

    // Applies the checked edits to the working image. False, with nothing
    // rendered, when a step would make more pixels than a picture may have
    // (GuardedReader::maxPixels): such a render is refused, not attempted.
    bool render();

    // Asks for the file name and writes the working image. True when a file
    // was written; sameFolder and overwritten compare the written file with
    // sourcePath in the program's one spelling of a path. pixelsInSrgb: the
    // working image is in sRGB, not in the colours of the source's profile
    // (which a re-encoded file then does not carry). readOwnPixels: a file
    // re-encoded is rendered from sourcePath's own pixels read again
    // (ColourManager::readForSaving), not from the picture the dialog was
    // given (the same size, in the display's colours); sourcePage is the
    // page of a source of sourcePages pages the dialog was given. One page
    // is never written over a file of several: that would lose the others.
    static bool saveImage(const QString &sourcePath,
                          QString &outPath,
                          bool &sameFolder,
                          bool &overwritten,
                          bool pixelsInSrgb = false,
                          bool readOwnPixels = false,
                          int sourcePage = 0,
                          int sourcePages = 1);
    // Writes image to path whole or not at all, in the format its suffix names.
    static bool writeImage(const QString &path, const QImage &image, int quality);

    static const QPixmap *workingImage() { return workImage; }
    static QString filterText(int formatIndex);
    // The suffix a file of the format index gets ("jpg", "png", "tiff", "bmp", "webp").
    static QString formatSuffix(int formatIndex);
    // Whether the options as accepted write the JPEG without re-encoding it.
    static bool savesLosslessly() { return lossless; }

public slots:
    void accept() override;
    void onFormatChanged(int index);
    void onCheckRotateChanged(int state);
    void displaySize(int ignored);

private:
    // One render, planned before any pixel is touched.
    struct Plan
    {
        bool turn = false;
        QTransform transform;
        QSize turned;
        bool cut = false;
        QRect cutRect; // in the turned (and flipped) image
        QSize cropped;
        bool resize = false;
        QSize out;
        bool fits = true; // every step within the pixel budget
        // Moving the JPEG's coefficients instead of rendering; jpeg.output
        // (in the turned picture) is then what is written.
        bool lossless = false;
        LosslessJpeg::Plan jpeg;
        bool offGrid = false; // the crop grows to the block grid unless kept exact
        QString note;         // the line that says which of the two happens
    };
    Plan plan() const;
    // The picture with the plan's steps applied, as render() makes them
    // (on any thread: plain images only).
    static QImage renderImage(const QImage &from, const Plan &p, double zoom);
    void setWorkImage(const QPixmap &next);
    void buildForm();
    void planLossless(Plan &p) const;
    void showNote(const Plan &p);
    static QByteArray encode(const QImage &image, const QByteArray &kind, int quality);
    static bool writeBytes(const QString &path, const QByteArray &bytes);
    struct Source;
    // What one file written needs, copied or shared so that it is read on
    // the writing thread only: no widget, pixmap or class-wide value.
    struct WriteJob
    {
        QString target;
        QByteArray kind; // lower-case suffix
        int quality = -1;
        // The source's bytes are moved losslessly by plan (else pixels are
        // encoded).
        bool lossless = false;
        LosslessJpeg::Plan plan;
        QImage pixels;
        // pixels are the untouched picture, to be rendered by renderPlan
        // (with the resize to zoom) on the writing thread.
        bool render = false;
        // The pixels to render are read again from this file first (its own
        // colours); pixels stay when they cannot be.
        QString ownPixelsFrom;
        int ownPixelsPage = 0; // the page of that file
        Plan renderPlan;
        double zoom = 1;
        std::shared_ptr<const Source> from; // its metadata goes in, if it can
        PictureMetadata::Corrections fix;
    };
    enum class Written { Yes, No, NeedsPixels };
    // Writing thread.
    static Written write(const WriteJob &job);
    // Runs job on the writing thread (BackgroundWrite), the window
    // answering meanwhile.
    static Written writeOffThread(const WriteJob &job);

    // The file on show, as read when the dialog was set up.
    struct Source
    {
        QString path;
        QByteArray bytes;
        bool jpeg = false;
        LosslessJpeg::Header header;
        LosslessJpeg::Turn orientation; // from the file's pixels to upright
        PictureMetadata metadata;
    };

    QVBoxLayout *verticalLayout = nullptr;
    QCheckBox *chkCrop = nullptr;
    QCheckBox *chkRotate = nullptr;
    QCheckBox *chkFlip = nullptr;
    QCheckBox *chkResize = nullptr;
    QLabel *labelSize = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QLabel *label = nullptr;
    QComboBox *comboFormat = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QLabel *labelQuality = nullptr;
    QSlider *slider = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
    QLabel *labelLossless = nullptr;
    QCheckBox *chkExactCrop = nullptr;

    QRect crop;
    double zoom;
    double rotation;
    int hflip;
    int vflip;
    bool cropChoice;
    QPixmap *picture;
    bool qualityRowShown = true;
    bool noteShown = false;
    bool exactShown = false;

    static inline QPixmap *workImage = nullptr;
    static inline bool workOwned = false;
    static inline int sourceFormat = 0;
    static inline int format = 0;
    static inline int quality = -1;
    static inline SaveDialog *active = nullptr;
    static inline std::shared_ptr<Source> source;
    static inline bool lossless = false;
    static inline bool renderPending = false;
    static inline LosslessJpeg::Plan losslessPlan;
};
