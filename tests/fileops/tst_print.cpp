/*
 * Prints pictures through the main window and examines the result as pixels. Some tests paint onto
 * a white image, where the area covered and a few sample colours can be compared with a picture
 * scaled by Qt. Others go through the print and preview actions: a handler installed beforehand
 * answers the dialog and points its printer at a PDF, which Ghostscript turns back into an image.
 * In both cases the printed part is found as whatever is no longer white, so the sheets start out
 * white and the pictures use colours well away from it.
 */
#include "testmain.h"

#include "../app/commandharness.h"
#include "fixtures.h"
#include "imageview/pic.h"
#include "promptlog.h"
#include "testfolder.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>

using namespace CommandHarness;

Q_DECLARE_METATYPE(QPrinter *)

namespace {
// The rectangle of pixels that are not white (a page's printed part).
QRect inkBox(const QImage &page)
{
    // RGB32 guarantees four bytes per pixel, which the cast to QRgb below depends on.
    const QImage image = page.convertToFormat(QImage::Format_RGB32);
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // One channel below 235 is enough, so pure red (255, 0, 0) counts as ink. Nearly white
            // pixels, as smoothing may leave at an edge, do not.
            if (qRed(line[x]) < 235 || qGreen(line[x]) < 235 || qBlue(line[x]) < 235)
                box |= QRect(x, y, 1, 1);
        }
    }
    // Stays a null rectangle when the page is blank, which is how callers recognise that nothing
    // was drawn.
    return box;
}

// Rectangles are compared and reported as text, so a failed check shows position and size at once.
QString describe(const QRect &r)
{
    return QStringLiteral("(%1, %2, %3 x %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The first page of a PDF as pixels, at 72 dots per inch (one pixel a point).
QImage rasterize(const QString &pdf, QString &error)
{
    // A missing tool is reported through the error string and a null image, so the test fails with
    // a hint on what to install.
    const QString gs = QStandardPaths::findExecutable(QStringLiteral("gs"));
    if (gs.isEmpty()) {
        error = QStringLiteral("ghostscript (gs) is missing: scripts/setup.sh installs it");
        return QImage();
    }
    const QString png = pdf + QStringLiteral(".png");
    QProcess run;
    run.start(gs,
              {"-q",
               "-dNOPAUSE",
               "-dBATCH",
               "-dSAFER",
               "-sDEVICE=png16m",
               "-r72",
               "-dFirstPage=1",
               "-dLastPage=1",
               "-sOutputFile=" + png,
               pdf});
    // Covers a program that did not start, one that ran for over a minute and one that reported
    // failure. In each case the caller gets a null image, with whatever was written to standard
    // error as the explanation.
    if (!run.waitForFinished(60000) || run.exitCode() != 0) {
        error = QString::fromLocal8Bit(run.readAllStandardError());
        return QImage();
    }
    return QImage(png);
}

// A PDF printer on A4 with 20 mm margins all round.
void preparePdf(QPrinter &printer, const QString &path)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                      QPageLayout::Portrait,
                                      QMarginsF(20, 20, 20, 20),
                                      QPageLayout::Millimeter));
}
} // namespace

// Printing and print preview: the picture as shown, fitted to the printable
// area from its top-left corner.
class TestPrint : public QObject
{
    Q_OBJECT

    TestFolder dir;

private slots:
    // Only the settings are reset, not the folder. Tests therefore create "pics" themselves, which
    // is harmless when it already exists, and overwrite their files for each row.
    void init() { TestHome::reset(); }

    // The expected rectangle is the picture scaled by the smaller of the two page ratios. For 200
    // x 100 on 400 x 600 these are 2 and 6, so it becomes 400 x 200. In the last row the turn
    // gives 150 x 200, the crop leaves 50 x 60, and on 100 x 200 the factor 2 gives 100 x 120.
    void printsOnAnImage_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<double>("rotation");
        QTest::addColumn<QRectF>("crop");
        QTest::addColumn<QSize>("page");
        QTest::addColumn<QRect>("printed");
        QTest::newRow("landscape on a portrait page fills the width")
                << QSize(200, 100) << 0.0 << QRectF() << QSize(400, 600) << QRect(0, 0, 400, 200);
        QTest::newRow("a small picture is enlarged to the page width")
                << QSize(100, 100) << 0.0 << QRectF() << QSize(1000, 1400)
                << QRect(0, 0, 1000, 1000);
        QTest::newRow("a tall picture fills the height")
                << QSize(100, 300) << 0.0 << QRectF() << QSize(600, 600) << QRect(0, 0, 200, 600);
        QTest::newRow("turned and cropped as shown")
                << QSize(200, 150) << 90.0 << QRectF(10, 20, 50, 60) << QSize(100, 200)
                << QRect(0, 0, 100, 120);
    }
    void printsOnAnImage()
    {
        QFETCH(QSize, picture);
        QFETCH(double, rotation);
        QFETCH(QRectF, crop);
        QFETCH(QSize, page);
        QFETCH(QRect, printed);
        QDir().mkpath(dir.filePath("pics"));
        const QImage source = Fixtures::gradient(picture, Qt::red, Qt::darkBlue);
        QVERIFY(source.save(dir.filePath("pics/p.png")));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath("pics/p.png"));
        // The turn comes before the crop, because the crop rectangle is given in the coordinates
        // of the turned picture. The expected image below is built in the same order.
        if (rotation != 0)
            window.imageScene()->setRotation(rotation, true);
        if (!crop.isEmpty())
            window.imageScene()->setCrop(crop);

        QImage sheet(page, QImage::Format_RGB32);
        sheet.fill(Qt::white);
        {
            // The block ends the painter before the sheet's pixels are read.
            QPainter painter(&sheet);
            window.imageScene()->printPicture(painter, sheet.rect());
        }
        QCOMPARE(describe(inkBox(sheet)), describe(printed));

        // What is printed is the picture as shown, scaled.
        QImage shown = source;
        if (rotation != 0)
            shown = shown.transformed(QTransform().rotate(rotation));
        if (!crop.isEmpty())
            shown = shown.copy(crop.toRect());
        // The aspect ratio can be ignored because the expected rectangle already has the picture's
        // proportions.
        const QImage expected
                = shown.scaled(printed.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Three quarters along both sides, for example (300, 150) in a 400 x 200 print. Being off
        // centre, it would land on another part of the gradient if the picture were turned the
        // wrong way round.
        const QPoint probe(printed.width() * 3 / 4, printed.height() * 3 / 4);
        const QColor got = sheet.pixelColor(probe);
        const QColor want = expected.pixelColor(probe);
        // The differences of the three channels are added up. Below 40 is accepted, since the
        // printing code and the scaling here need not interpolate in exactly the same way.
        QVERIFY2(qAbs(got.red() - want.red()) + qAbs(got.green() - want.green())
                                 + qAbs(got.blue() - want.blue())
                         < 40,
                 qPrintable(got.name() + " printed where the picture shows " + want.name()));
    }

    // A large JPEG is first shown from a reduced decode; printing right
    // after opening it prints the whole picture's pixels under the crop.
    void printsTheWholePictureRightAfterOpening()
    {
        QDir().mkpath(dir.filePath("pics"));
        const QImage source = Fixtures::gradient(QSize(3200, 2400), Qt::red, Qt::darkBlue);
        QVERIFY(source.save(dir.filePath("pics/big.jpg"), "jpeg", 95));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath("pics/big.jpg"));
        // Guards the premise: if the full picture were already in place, the test would pass
        // without touching the case it is meant for.
        QVERIFY2(window.imageScene()->picture()->isReduced(),
                 "the picture should still be shown from its reduced decode");
        // The bottom right sixteenth of the picture, ending exactly at 3200 x 2400. It is given in
        // pixels of the full picture, although a smaller decode is on screen.
        const QRect crop(2400, 1800, 800, 600);
        window.imageScene()->setCrop(QRectF(crop));

        QImage sheet(QSize(400, 300), QImage::Format_RGB32);
        sheet.fill(Qt::white);
        {
            QPainter painter(&sheet);
            window.imageScene()->printPicture(painter, sheet.rect());
        }
        // The 800 x 600 crop has the proportions of the 400 x 300 sheet, so at half size it must
        // cover the sheet completely.
        QCOMPARE(describe(inkBox(sheet)), describe(sheet.rect()));
        const QImage expected = source.copy(crop).scaled(sheet.size(),
                                                         Qt::IgnoreAspectRatio,
                                                         Qt::SmoothTransformation);
        // Two points near opposite corners, so a wrong offset or scale of the crop shows up in at
        // least one of the colours. The tolerance also absorbs the JPEG's compression loss.
        for (const QPoint probe : {QPoint(20, 20), QPoint(380, 280)}) {
            const QColor got = sheet.pixelColor(probe);
            const QColor want = expected.pixelColor(probe);
            QVERIFY2(qAbs(got.red() - want.red()) + qAbs(got.green() - want.green())
                                     + qAbs(got.blue() - want.blue())
                             < 40,
                     qPrintable(got.name() + " printed where the picture shows " + want.name()));
        }
    }

    void nothingToPrintDrawsNothing_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("a picture that cannot be shown") << "empty";
        QTest::newRow("an empty page") << "page";
        QTest::newRow("a painter that did not begin") << "painter";
    }
    void nothingToPrintDrawsNothing()
    {
        QFETCH(QString, what);
        QDir().mkpath(dir.filePath("pics"));
        QVERIFY(Fixtures::gradient(QSize(50, 40)).save(dir.filePath("pics/good.png")));
        // Both files are written for every row, and the row decides which one is opened. Only the
        // "empty" row uses the broken one.
        QVERIFY(Fixtures::writeHostile(dir.filePath("pics/broken.png"), QStringLiteral("empty")));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(
                dir.filePath(what == QLatin1String("empty") ? "pics/broken.png" : "pics/good.png"));
        QImage sheet(QSize(300, 300), QImage::Format_RGB32);
        sheet.fill(Qt::white);
        if (what == QLatin1String("painter")) {
            // This painter has no device. The call has to return without drawing, and the sheet
            // naturally stays white.
            QPainter idle;
            window.imageScene()->printPicture(idle, sheet.rect());
        } else {
            QPainter painter(&sheet);
            // A page with no width but a height of 300, so the scale cannot be worked out from the
            // height alone.
            window.imageScene()->printPicture(painter,
                                              what == QLatin1String("page") ? QRect(0, 0, 0, 300)
                                                                            : sheet.rect());
        }
        QVERIFY2(inkBox(sheet).isEmpty(), qPrintable(describe(inkBox(sheet))));
    }

    // On a printer the painter starts at the printable area's corner: the
    // picture goes there, as wide as that area, never into the margins.
    void staysInThePrintableArea_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("print dialog") << "print";
        QTest::newRow("print preview") << "preview";
    }
    void staysInThePrintableArea()
    {
        QFETCH(QString, how);
        QDir().mkpath(dir.filePath("pics"));
        QVERIFY(Fixtures::gradient(QSize(300, 200), Qt::red, Qt::darkBlue)
                        .save(dir.filePath("pics/p.png")));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath("pics/p.png"));
        const QString pdf = dir.filePath(how + ".pdf");
        // Has to be installed before the action is triggered, since the dialog is answered during
        // that call. It captures the PDF path by reference, so that variable must outlive the
        // trigger.
        PromptLog::instance().answerWith([&](const Prompts::Request &request) {
            if (QPrintDialog *dialog = qobject_cast<QPrintDialog *>(request.dialog)) {
                preparePdf(*dialog->printer(), pdf);
                // Accepting makes the application go on and print with the printer that was just
                // prepared.
                return QVariant(int(QDialog::Accepted));
            }
            if (QPrintPreviewDialog *preview
                = qobject_cast<QPrintPreviewDialog *>(request.dialog)) {
                preparePdf(*preview->printer(), pdf);
                // Stands in for the preview asking for its pages: the application's slot draws
                // into the PDF through this signal. The dialog is then closed with Rejected below,
                // which is fine because the drawing is already done.
                emit preview->paintRequested(preview->printer());
            }
            return QVariant(int(QDialog::Rejected));
        });
        action(how == QLatin1String("print") ? "&Print..." : "Print Preview...")->trigger();
        QCOMPARE(PromptLog::instance().count(Prompts::Dialog), 1);
        if (how == QLatin1String("print"))
            QCOMPARE(PromptLog::instance().last().title, QStringLiteral("Print Image"));
        QVERIFY(QFileInfo(pdf).size() > 0);

        QString error;
        const QImage page = rasterize(pdf, error);
        QVERIFY2(!page.isNull(), qPrintable(error));
        // A4 is 210 x 297 mm, and at 72 dots per inch that rounds to 595 x 842 pixels.
        QCOMPARE(page.size(), QSize(595, 842)); // A4 in points
        const double margin = 20 / 25.4 * 72;   // 56.7 points
        const QRect ink = inkBox(page);
        const QString seen = describe(ink);
        QVERIFY2(qAbs(ink.left() - margin) <= 2 && qAbs(ink.top() - margin) <= 2, qPrintable(seen));
        // QRect::right() is the last column inside the rectangle, hence the + 1 to get the outer
        // edge. It should lie near 595 - 56.7 = 538.3, with 2 pixels allowed for rounding.
        QVERIFY2(qAbs(ink.right() + 1 - (595 - margin)) <= 2, qPrintable(seen));
        // The picture is 300 x 200, so the height must be two thirds of the width: about 321 for a
        // printed width of 482.
        QVERIFY2(qAbs(ink.height() - ink.width() * 2.0 / 3.0) <= 3, qPrintable(seen));
    }

    void cancelledPrintPrintsNothing()
    {
        QDir().mkpath(dir.filePath("pics"));
        QVERIFY(Fixtures::gradient(QSize(30, 20)).save(dir.filePath("pics/p.png")));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath("pics/p.png"));
        const QString pdf = dir.filePath("cancelled.pdf");
        PromptLog::instance().answerWith([&](const Prompts::Request &request) {
            // The printer is pointed at the PDF even though the answer is a refusal. If the
            // application printed anyway, the file would appear at this path and the check below
            // would fail.
            if (QPrintDialog *dialog = qobject_cast<QPrintDialog *>(request.dialog))
                preparePdf(*dialog->printer(), pdf);
            return QVariant(int(QDialog::Rejected));
        });
        action("&Print...")->trigger();
        QVERIFY(!QFileInfo::exists(pdf));
    }
};

VARNEL_TEST_MAIN(TestPrint)
#include "tst_print.moc"
