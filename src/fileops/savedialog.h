#pragma once

#include <QDialog>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTransform>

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
class SaveDialog : public QDialog
{
    Q_OBJECT

public:
    // Format indexes of the combo box and the file dialog's filters.
    enum Format { Jpeg = 0, Png = 1, Tiff = 2, Bmp = 3 };

    // picture is the picture item's pixmap and must outlive the dialog; name
    // (the file name on show) only chooses the format preselected.
    SaveDialog(QPixmap *picture, const QString &name, const QRect &crop, double zoom,
               double rotation, int hflip, int vflip, QWidget *parent = nullptr);
    ~SaveDialog() override;

    // Applies the checked edits to the working image. False, with nothing
    // rendered, when a step would make more pixels than a picture may have
    // (GuardedReader::maxPixels): such a render is refused, not attempted.
    bool render();
    // The size render() gives with the boxes as they are, pixel for pixel.
    QSize outputSize() const;

    // Asks for the file name and writes the working image. True when a file
    // was written; sameFolder and overwritten compare the written file with
    // sourcePath in the program's one spelling of a path.
    static bool saveImage(const QString &sourcePath, QString &outPath, bool &sameFolder,
                          bool &overwritten);
    // Writes image to path whole or not at all, in the format its suffix names.
    static bool writeImage(const QString &path, const QImage &image, int quality);

    static const QPixmap *workingImage() { return workImage; }
    static int chosenFormat() { return format; }
    static int chosenQuality() { return quality; }
    static QString filterText(int formatIndex);
    // The suffix a file of the format index gets ("jpg", "png", "tiff", "bmp").
    static QString formatSuffix(int formatIndex);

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
    };
    Plan plan() const;
    void setWorkImage(const QPixmap &next);
    void buildForm();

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

    QRect crop;
    double zoom;
    double rotation;
    int hflip;
    int vflip;
    bool cropChoice;
    QPixmap *picture;
    bool qualityRowShown = true;

    static inline QPixmap *workImage = nullptr;
    static inline bool workOwned = false;
    static inline int sourceFormat = 0;
    static inline int format = 0;
    static inline int quality = -1;
};
