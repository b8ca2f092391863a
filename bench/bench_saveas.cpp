// Times Save As of a 24-megapixel picture against a bare write of the same
// pixels.
//
// A generated 6000 x 4000 picture (a gradient with fine detail, so that the
// encoders have work) is opened in a real main window, shown offscreen. Per
// round and format (JPEG at the dialog's quality 80, PNG):
//   save:  the options dialog with no edit, its render and the writer
//          (SaveDialog::accept + SaveDialog::saveImage: the file dialog
//          answered at once, the file written whole into a temporary file
//          that then replaces the target);
//   bare:  QImageWriter::write of the picture's pixels to a plain file, at
//          the same quality;
//   command: the whole Save As command once more (options, write, the
//          batch, the folder read again and the new file opened and decoded).
// Medians of the rounds are printed, with save / bare.
//
// Measured (RelWithDebInfo, offscreen, a shared 16-core machine, 5 rounds):
//   JPEG q80  save 74.8 ms, bare QImageWriter 69.2 ms, ratio 1.08
//   PNG       save 1003.7 ms, bare 993.5 ms, ratio 1.01
//   whole command (write, batch, folder read again, new file decoded) 198 ms
//
// Runs in a private temporary home. Prints the figures; checks nothing.
//
// Usage: bench_saveas [rounds]   (default 5)

#include "app/actionfactory.h"
#include "app/mainwindow.h"
#include "app/resources.h"
#include "app/viewstack.h"
#include "base/prompts.h"
#include "benchsupport.h"
#include "decode/guardedreader.h"
#include "fileops/savedialog.h"
#include "imageview/pic.h"
#include "imageview/picscene.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using Bench::median;

namespace {
QImage makePicture(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb((x * 255) / size.width(), (y * 255) / size.height(), (x ^ y) & 0xff);
    }
    return image;
}

QString answerPath;
int answerFilter = 0;
} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    const QString path = home.path();
    pointHomeAt(path);
    GuardedReader::initDecoderLimits();
    QApplication app(argc, argv);
    initResources();
    const int rounds = argc >= 2 ? qMax(1, QByteArray(argv[1]).toInt()) : 5;

    Prompts::setResponder([](const Prompts::Request &request) -> QVariant {
        if (request.kind == Prompts::Dialog) {
            if (SaveDialog *dialog = qobject_cast<SaveDialog *>(request.dialog)) {
                dialog->accept();
                return dialog->result();
            }
            return int(QDialog::Rejected);
        }
        if (request.kind == Prompts::SaveFile)
            return QStringList {answerPath, SaveDialog::filterText(answerFilter)};
        if (request.kind == Prompts::OpenFile)
            return QString();
        std::fprintf(stderr, "%s: %s\n", qPrintable(request.title), qPrintable(request.text));
        return int(QMessageBox::Ok);
    });

    const QString pics = path + QStringLiteral("/pics");
    QDir().mkpath(pics);
    const QString source = pics + QStringLiteral("/big.jpg");
    if (!makePicture(QSize(6000, 4000)).save(source, "jpeg", 90))
        return 1;

    MainWindow window;
    window.resize(1200, 900);
    window.show();
    QCoreApplication::processEvents();
    window.openFile(source);
    QCoreApplication::processEvents();
    PicScene *scene = window.imageScene();
    QPixmap shown = scene->picture()->picture();
    const QImage pixels = shown.toImage();
    std::printf("picture %d x %d (%.1f MP), %d rounds, medians in ms\n",
                pixels.width(),
                pixels.height(),
                pixels.width() * pixels.height() / 1e6,
                rounds);

    struct Case
    {
        const char *name;
        int filter;
        const char *suffix;
    };
    for (const Case &kind :
         {Case {"JPEG q80", SaveDialog::Jpeg, "jpg"}, Case {"PNG", SaveDialog::Png, "png"}}) {
        std::vector<double> saves;
        std::vector<double> bares;
        for (int round = 0; round < rounds; ++round) {
            QElapsedTimer t;
            const QString bareOut = pics + QStringLiteral("/bare.") + QLatin1String(kind.suffix);
            t.start();
            {
                QImageWriter writer(bareOut, QByteArray(kind.suffix) == "jpg" ? "jpeg" : "png");
                writer.setQuality(80);
                if (!writer.write(pixels))
                    return 1;
            }
            bares.push_back(t.nsecsElapsed() / 1e6);

            answerPath = pics + QStringLiteral("/saved.") + QLatin1String(kind.suffix);
            answerFilter = kind.filter;
            t.start();
            {
                SaveDialog dialog(&shown, QStringLiteral("big.jpg"), QRect(), 1.0, 0, 1, 1);
                dialog.accept();
                QString out;
                bool sameFolder = false;
                bool overwritten = false;
                if (!SaveDialog::saveImage(source, out, sameFolder, overwritten))
                    return 1;
            }
            saves.push_back(t.nsecsElapsed() / 1e6);
        }
        const double save = median(saves);
        const double bare = median(bares);
        std::printf("%-9s save %8.1f   bare QImageWriter %8.1f   ratio %.3f\n",
                    kind.name,
                    save,
                    bare,
                    save / bare);
    }

    // The whole command once, with its reopening of the written file.
    answerPath = pics + QStringLiteral("/command.jpg");
    answerFilter = SaveDialog::Jpeg;
    QElapsedTimer t;
    t.start();
    ActionFactory::actionByName(QStringLiteral("Save &As..."))->trigger();
    std::printf("whole Save As command (JPEG, then the new file opened): %.1f ms\n",
                t.nsecsElapsed() / 1e6);
    return 0;
}
