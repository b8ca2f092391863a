#include "testfolder.h"
#include "testmain.h"

#include "../app/commandharness.h"
#include "../imageview/viewharness.h"
#include "browser/folderlist.h"
#include "fileops/backgroundwrite.h"
#include "fixtures.h"
#include "imageview/toolids.h"
#include "promptlog.h"
#include "saveasharness.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QSemaphore>
#include <QTimer>

#include <atomic>
#include <mutex>

using namespace SaveAsHarness;
using namespace ViewHarness;
using CommandHarness::action;

// Save As writes on a thread of its own: the window goes on answering (it
// repaints and steps) while the file is made, a second save of the same
// file waits for the first, and what follows a save is done for the
// picture that was saved, whichever is on show by then.
class TestBackgroundSave : public QObject
{
    Q_OBJECT

    TestFolder dir;
    std::mutex lock;    // not QMutex: its slow path is not seen by the thread sanitizer
    QStringList writes; // what the writer was given, in its order
    std::atomic<int> writing {0};
    std::atomic<int> mostAtOnce {0};
    QSemaphore gate; // each write waits here until the test opens it

    QString path(const QString &name) const { return dir.filePath(name); }

    static QColor colourAt(const QString &file)
    {
        const QImage image(file);
        return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
    }
    static bool near(const QColor &a, const QColor &b)
    {
        return a.isValid() && qAbs(a.red() - b.red()) < 16 && qAbs(a.green() - b.green()) < 16
               && qAbs(a.blue() - b.blue()) < 16;
    }
    bool picture(const QString &name, const QColor &colour)
    {
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(colour);
        return Fixtures::write(path(name),
                               image,
                               name.endsWith(QLatin1String("jpg")) ? "jpeg" : "png");
    }
    // A red a.SUFFIX and a green b.SUFFIX in an emptied folder, the window
    // started and showing the red one.
    bool showRedBesideGreen(MainWindow &window, const QString &suffix)
    {
        if (!dir.clear() || !picture("a." + suffix, Qt::red) || !picture("b." + suffix, Qt::green)
            || !start(window))
            return false;
        window.openFile(path("a." + suffix));
        return true;
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void init()
    {
        TestHome::reset();
        writes.clear();
        writing = 0;
        mostAtOnce = 0;
        gate.acquire(gate.available());
        BackgroundWrite::setHook([this](const QString &what) {
            const int now = ++writing;
            int seen = mostAtOnce.load();
            while (now > seen && !mostAtOnce.compare_exchange_weak(seen, now)) { }
            {
                std::lock_guard<std::mutex> locked(lock);
                writes << what;
            }
            gate.acquire();
            --writing;
        });
    }

    void cleanup()
    {
        BackgroundWrite::setHook(nullptr);
        gate.release(8); // a failed case leaves no write waiting
    }

    // While the file is being written the window's event loop runs: a step
    // to the next picture happens then, and the target does not exist
    // until the whole file is in. Overwriting the picture saved drops that
    // picture's record, not the record of the picture stepped to.
    void windowStepsWhileWriting_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("target");
        QTest::newRow("png re-encoded into a new file") << "png"
                                                        << "new.png";
        QTest::newRow("jpeg blocks copied into a new file") << "jpg"
                                                            << "new.jpg";
        QTest::newRow("png over the picture itself") << "png"
                                                     << "a.png";
    }
    void windowStepsWhileWriting()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, target);
        MainWindow window;
        QVERIFY(showRedBesideGreen(window, suffix));
        PicScene *picScene = window.imageScene();
        PicState *saved = shownState(picScene);
        QVERIFY(saved);
        saved->addRef();
        const QString targetPath = path(target);
        const bool overwriting = QFileInfo::exists(targetPath);

        bool answered = false;
        bool existedWhileWriting = true;
        QString shownWhileWriting;
        QTimer during;
        during.setInterval(0);
        connect(&during, &QTimer::timeout, this, [&] {
            {
                std::lock_guard<std::mutex> locked(lock);
                if (writes.isEmpty())
                    return; // the write has not begun
            }
            during.stop();
            answered = true;
            existedWhileWriting = overwriting ? false : QFileInfo::exists(targetPath);
            picScene->navigate(NavCode::Next);
            shownWhileWriting = shownState(picScene)->name;
            gate.release();
        });
        during.start();
        answerSaveOptions(nullptr);
        answerFile(targetPath, suffix == QLatin1String("png") ? SaveDialog::Png : SaveDialog::Jpeg);
        action("Save &As...")->trigger();
        during.stop();

        QVERIFY2(answered, "the event loop never ran while the file was written");
        QVERIFY(!existedWhileWriting);
        QCOMPARE(shownWhileWriting, QStringLiteral("b.") + suffix);
        QCOMPARE(PromptLog::instance().count(Prompts::Information), 0);
        QVERIFY2(near(colourAt(targetPath), Qt::red), qPrintable(colourAt(targetPath).name()));
        QCOMPARE(saved->deleted, overwriting);
        if (overwriting) {
            // The step went on to b; its record is untouched by the save.
            FolderList *listing = FolderList::currentFolderList();
            QVERIFY(listing);
            const int b = listing->nameIndex.value(QStringLiteral("b.") + suffix, -1);
            QVERIFY(b >= 0);
            QVERIFY(!listing->entries.at(b)->deleted);
        }
        saved->release();
    }

    // A second Save As of the same file, started while the first is still
    // being written, waits for it: the writes never overlap, and the file
    // left is the second one.
    void secondSaveWaitsForTheFirst()
    {
        MainWindow window;
        QVERIFY(showRedBesideGreen(window, QStringLiteral("png")));
        PicScene *picScene = window.imageScene();
        const QString targetPath = path("out.png");

        answerSaveOptions(nullptr);
        answerFile(targetPath, SaveDialog::Png);
        int secondStarted = 0;
        int writesBeforeGateOpened = -1;
        QTimer during;
        during.setInterval(0);
        connect(&during, &QTimer::timeout, this, [&] {
            {
                std::lock_guard<std::mutex> locked(lock);
                if (writes.isEmpty())
                    return;
            }
            during.stop();
            ++secondStarted;
            picScene->navigate(NavCode::Next); // b, green, is saved second
            // Opens the writer's gate from inside the second save's wait,
            // once the second save has had its chance to begin writing.
            QTimer::singleShot(0, this, [&] {
                QTimer::singleShot(0, this, [&] {
                    std::lock_guard<std::mutex> locked(lock);
                    writesBeforeGateOpened = writes.size();
                    gate.release(2);
                });
            });
            answerSaveOptions(nullptr);
            answerFile(targetPath, SaveDialog::Png);
            action("Save &As...")->trigger();
        });
        during.start();
        action("Save &As...")->trigger();
        during.stop();

        QStringList prompts;
        for (const PromptLog::Entry &entry : PromptLog::instance().entries())
            prompts << QStringLiteral("%1:%2").arg(entry.kind).arg(entry.title);
        QCOMPARE(secondStarted, 1);
        QVERIFY2(writes.size() == 2, qPrintable(prompts.join(QLatin1Char(' '))));
        QCOMPARE(writesBeforeGateOpened, 1); // the second waited behind the first
        QCOMPARE(writes, QStringList({"Saving out.png", "Saving out.png"}));
        QCOMPARE(mostAtOnce.load(), 1);
        QCOMPARE(PromptLog::instance().count(Prompts::Information), 0);
        QVERIFY2(near(colourAt(targetPath), Qt::green), qPrintable(colourAt(targetPath).name()));
    }

    // Printing draws and spools the page on the writing thread: the window
    // answers meanwhile, and the page is of the picture printed, though the
    // view stepped on.
    void printsWhileTheWindowAnswers()
    {
        MainWindow window;
        QVERIFY(showRedBesideGreen(window, QStringLiteral("png")));
        const QString pdf = path("page.pdf");
        PromptLog::instance().answerWith([&](const Prompts::Request &request) {
            QPrintDialog *dialog = qobject_cast<QPrintDialog *>(request.dialog);
            if (!dialog)
                return QVariant(int(QDialog::Rejected));
            dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
            dialog->printer()->setOutputFileName(pdf);
            return QVariant(int(QDialog::Accepted));
        });
        bool answered = false;
        QTimer during;
        during.setInterval(0);
        connect(&during, &QTimer::timeout, this, [&] {
            {
                std::lock_guard<std::mutex> locked(lock);
                if (writes.isEmpty())
                    return;
            }
            during.stop();
            answered = true;
            window.imageScene()->navigate(NavCode::Next);
            gate.release();
        });
        during.start();
        action("&Print...")->trigger();
        during.stop();
        QVERIFY2(answered, "the event loop never ran while the page was made");
        QCOMPARE(writes, QStringList {"Printing a.png"});
        QCOMPARE(shownState(window.imageScene())->name, QStringLiteral("b.png"));
        QVERIFY(QFileInfo(pdf).size() > 0);
    }
};

VARNEL_TEST_MAIN(TestBackgroundSave)
#include "tst_backgroundsave.moc"
