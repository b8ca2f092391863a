/*
 * Checks that pictures whose names are not valid UTF-8 keep their identity from the text codec up
 * to the window's commands. Before each test a new folder is filled with two pictures whose names
 * look alike once decoded carelessly, and their different sizes tell which one was really opened.
 * The helpers make and read files through system calls on raw bytes, so the checks do not lean on
 * the name conversion they test. The later tests pass decoded names to the application and compare
 * the outcome with the bytes on disk.
 */
#include "testmain.h"

#include "../fileops/fileopsharness.h"
#include "../fileops/saveasharness.h"
#include "base/pathspelling.h"
#include "base/settingskeys.h"
#include "browser/folderlist.h"
#include "commandharness.h"
#include "fileops/renamedialog.h"
#include "imageview/pic.h"
#include "imageview/picstate.h"
#include "promptlog.h"
#include "store/picstore.h"
#include "testfolder.h"

#include <QBuffer>
#include <QLineEdit>
#include <QMimeData>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace CommandHarness;
using namespace FileOpsHarness;
using namespace SaveAsHarness;

namespace {

// Whether a file of exactly these bytes is there, asked of the system itself.
bool existsRaw(const QByteArray &path)
{
    // lstat does not follow links, so a dangling link counts as there too.
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

// A PNG of the given size made with raw bytes for its name, past Qt's names.
bool writeRawPicture(const QByteArray &path, const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    // The PNG is encoded in memory first, because saving by name would take the path through Qt's
    // own conversion.
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return false;
    // O_EXCL makes a second file under an existing name fail, so the two lookalike names can never
    // quietly end up as one overwritten file.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // A short write counts as failure. The close comes first in the condition below, so it runs
    // even then and the descriptor is not leaked.
    const bool written = ::write(fd, png.constData(), size_t(png.size())) == png.size();
    return ::close(fd) == 0 && written;
}

// Reads the whole file in pieces. A file that cannot be opened gives a marker text, which keeps it
// apart from an empty one in a comparison.
QByteArray rawBytes(const QByteArray &path)
{
    QByteArray out;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "<missing>";
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0)
        out.append(chunk, int(n));
    ::close(fd);
    return out;
}

// Two names that Qt's plain UTF-8 decoding takes for one: the second is the
// first with each invalid byte spelled as U+FFFD.
const QByteArray odd("bad\xff\xfe.png");
// FF and FE each become EF BF BD, so this name has 13 bytes where the first has 9.
const QByteArray lookalike("bad\xef\xbf\xbd\xef\xbf\xbd.png");
const QSize oddSize(10, 10);
const QSize lookalikeSize(20, 20);

} // namespace

// File names are the file system's bytes: a name that is not valid UTF-8 is
// listed, shown and acted on as itself, never as another file.
class TestFileNames : public QObject
{
    Q_OBJECT

    TestFolder dir;
    // Absolute path in bytes without a closing slash, set by init(); raw() adds the separator.
    QByteArray folder;
    // Grows over the whole run, since Qt Test calls init() on the same object before each test
    // row: pics1, pics2 and so on.
    int runs = 0;

    QByteArray raw(const QByteArray &name) const { return folder + '/' + name; }
    // The text form handed to the application. It stands for the right file only as long as
    // decoding loses no byte, which namesKeepTheirBytes() checks.
    QString named(const QByteArray &name) const { return QFile::decodeName(raw(name)); }

private slots:
    void init()
    {
        TestHome::reset();
        // The Delete row prepares no answer to a prompt, so the question must be off.
        Keys::ConfirmDelete.write(false);
        // A new folder each time: one whose names Qt cannot spell could not
        // be emptied.
        folder = QFile::encodeName(QDir(dir.path()).canonicalPath()) + "/pics"
                 + QByteArray::number(++runs);
        // mkdir fails on a folder that already exists, so a test cannot start among the files of
        // an earlier one.
        QVERIFY(::mkdir(folder.constData(), 0755) == 0);
        QVERIFY(writeRawPicture(raw(odd), oddSize));
        QVERIFY(writeRawPicture(raw(lookalike), lookalikeSize));
    }

    // Turned into text and back (QFile's names, the command line through
    // the locale's codec), every name is the bytes it was.
    void namesKeepTheirBytes_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("validUtf8");
        QTest::newRow("invalid bytes") << odd << false;
        QTest::newRow("stray continuation byte") << QByteArray("a\x80z.jpg") << false;
        QTest::newRow("sequence cut off at the end") << QByteArray("a.jpg\xc3") << false;
        // E2 announces three bytes, but the dot comes after two.
        QTest::newRow("sequence cut off inside") << QByteArray("a\xe2\x82.jpg") << false;
        // Decoded loosely, C0 AF gives 2F, the slash, which would turn one name into a path of two
        // parts.
        QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf.jpg") << false;
        // ED A0 80 works out as D800, the first surrogate, which UTF-8 does not allow.
        QTest::newRow("encoded surrogate") << QByteArray("a\xed\xa0\x80.jpg") << false;
        // F4 90 80 80 works out as 110000 hex, one past the last code point 10FFFF.
        QTest::newRow("past the last code point") << QByteArray("a\xf4\x90\x80\x80.jpg") << false;
        QTest::newRow("Latin-1 name") << QByteArray("caf\xe9.jpg") << false;
        QTest::newRow("accents") << QByteArray("\xc3\xa9t\xc3\xa9 \xe2\x82\xac.jpg") << true;
        QTest::newRow("beyond the BMP") << QByteArray("\xf0\x9f\x93\xb7.jpg") << true;
        // The literal is split because "a" is a hex digit and would be read as part of the escape
        // before it. A decoder that drops a leading byte order mark would lose three bytes here.
        QTest::newRow("byte order mark first") << QByteArray("\xef\xbb\xbf"
                                                             "a.jpg")
                                               << true;
        // U+FFFD is a legal character in a name, so it cannot serve as the sign of an invalid
        // byte.
        QTest::newRow("the replacement character itself") << lookalike << true;
    }
    void namesKeepTheirBytes()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, validUtf8);
        const QString text = QFile::decodeName(name);
        QCOMPARE(QFile::encodeName(text).toHex(), name.toHex());
        QCOMPARE(QString::fromLocal8Bit(name).toLocal8Bit().toHex(), name.toHex());
        if (validUtf8) {
            // A valid name must decode to its ordinary text, not to some private spelling that
            // merely survives the round trip.
            QCOMPARE(text.toUtf8().toHex(), name.toHex());
        } else {
            QVERIFY(text != QFile::decodeName(lookalike));
            // A replacement character would have forgotten which byte it stood for.
            QVERIFY(!text.contains(QChar(QChar::ReplacementCharacter)));
        }
    }

    // A stream read in pieces (QTextStream under the locale's codec) gets a
    // sequence split between two pieces whole.
    void splitSequenceIsJoined()
    {
        QTextCodec *codec = QTextCodec::codecForLocale();
        QTextDecoder decoder(codec);
        // The four bytes end in C3, the first half of an accented letter. The decoder has to hold
        // it back until A9 arrives in the next call.
        QString text = decoder.toUnicode("caf\xc3", 4);
        text += decoder.toUnicode("\xa9!", 2);
        QCOMPARE(text, QString::fromUtf8("caf\xc3\xa9!"));
    }

    void browserListsBothNames()
    {
        MainWindow window;
        QVERIFY(start(window));
        window.openFolder(QFile::decodeName(folder));
        QStringList names = browserNames(window);
        names.removeAll(QString());
        // Both lists are sorted, so only the set of names counts, not the browser's order.
        names.sort();
        QStringList expected {QFile::decodeName(odd), QFile::decodeName(lookalike)};
        expected.sort();
        QCOMPARE(names, expected);
    }

    // A file dropped from a file manager comes as a URL of its bytes.
    void droppedUrlNamesTheFile_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QSize>("size");
        QTest::newRow("name that is not UTF-8") << odd << oddSize;
        QTest::newRow("its U+FFFD spelling") << lookalike << lookalikeSize;
    }
    void droppedUrlNamesTheFile()
    {
        QFETCH(QByteArray, name);
        QFETCH(QSize, size);
        // As file managers spell it: every byte outside the plain ones escaped.
        const QUrl url = QUrl::fromEncoded("file://" + raw(name).toPercentEncoding("/"));
        // In the URL the first name ends in bad%FF%FE.png and the second in
        // bad%EF%BF%BD%EF%BF%BD.png, so the two are still distinct before conversion.
        QCOMPARE(QFile::encodeName(PathSpelling::localFile(url)).toHex(), raw(name).toHex());

        MainWindow window;
        QVERIFY(start(window));
        // The events keep only a pointer to this data, so it has to outlive both of them.
        QMimeData data;
        data.setUrls({url});
        QDragEnterEvent enter(QPoint(10, 10),
                              Qt::CopyAction,
                              &data,
                              Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &drop);
        QCOMPARE(window.imageScene()->currentFilePath(), named(name));
        // The size proves which file was read, where the path only shows which one was asked for.
        QCOMPARE(window.imageScene()->picture()->pictureSize(), size);
    }

    // A view edit is remembered for its own file only, across runs: the
    // store keeps names and folders that are not UTF-8 apart from their
    // U+FFFD spellings.
    void viewIsRememberedForItsOwnFile_data()
    {
        QTest::addColumn<bool>("inFolders");
        QTest::newRow("names of one folder") << false;
        QTest::newRow("one name in two folders") << true;
    }
    void viewIsRememberedForItsOwnFile()
    {
        QFETCH(bool, inFolders);
        QString edited = named(odd);
        QString other = named(lookalike);
        // Here the file names are equal and only the folders differ, so the folder part has to be
        // kept by its bytes as well.
        if (inFolders) {
            const QByteArray oddFolder = raw("dir\xff");
            const QByteArray lookalikeFolder = raw("dir\xef\xbf\xbd");
            QVERIFY(::mkdir(oddFolder.constData(), 0755) == 0);
            QVERIFY(::mkdir(lookalikeFolder.constData(), 0755) == 0);
            QVERIFY(writeRawPicture(oddFolder + "/p.png", oddSize));
            QVERIFY(writeRawPicture(lookalikeFolder + "/p.png", lookalikeSize));
            edited = QFile::decodeName(oddFolder + "/p.png");
            other = QFile::decodeName(lookalikeFolder + "/p.png");
        }
        {
            // The inner scope destroys this window before the shared lists and the store are reset
            // below.
            MainWindow window;
            QVERIFY(start(window));
            window.openFile(edited);
            action("Rotate Right")->trigger();
            window.openFile(other);
            QCOMPARE(shownState(window)->rotation, 0.0);
            window.openFile(edited);
            QCOMPARE(shownState(window)->rotation, 90.0);
            window.openFile(other);
        }
        // With these dropped, the second window has to get the rotation from what was stored, as a
        // new run would.
        FolderList::releaseAll();
        PicStore::resetInstance();
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(other);
        QCOMPARE(window.imageScene()->currentFilePath(), other);
        QCOMPARE(shownState(window)->rotation, 0.0);
        window.openFile(edited);
        QCOMPARE(window.imageScene()->currentFilePath(), edited);
        QCOMPARE(shownState(window)->rotation, 90.0);
    }

    // The picture opened by its name is the one of those bytes, and the
    // commands on it touch only that file.
    void commandsActOnTheShownFile_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Delete") << QStringLiteral("Delete");
        QTest::newRow("Rename") << QStringLiteral("Rename");
        QTest::newRow("Save As") << QStringLiteral("Save As");
    }
    void commandsActOnTheShownFile()
    {
        QFETCH(QString, command);
        // Taken before any command runs, as the measure for what must stay unchanged or move
        // intact.
        const QByteArray lookalikeBefore = rawBytes(raw(lookalike));
        const QByteArray oddBefore = rawBytes(raw(odd));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(named(odd));
        QCOMPARE(window.imageScene()->picture()->pictureSize(), oddSize);
        QCOMPARE(window.imageScene()->currentFilePath(), named(odd));
        // The title shows the U+FFFD spelling, the same for both files, so it is for reading only;
        // the path checked above tells them apart.
        QCOMPARE(window.windowTitle(), QString::fromUtf8(lookalike) + QStringLiteral(" - Varnel"));

        if (command == QLatin1String("Delete")) {
            action("Delete")->trigger();
            QVERIFY(!existsRaw(raw(odd)));
            const QByteArray inTrash = QFile::encodeName(homeTrash()) + "/files/" + odd;
            QCOMPARE(rawBytes(inTrash), oddBefore);
            const TrashInfo info
                    = readTrashInfo(homeTrash() + QStringLiteral("/info/") + QFile::decodeName(odd)
                                    + QStringLiteral(".trashinfo"));
            // The trash record must decode to the full original path byte for byte, or a restore
            // would go to another name.
            QCOMPARE(QByteArray::fromPercentEncoding(info.rawPath), raw(odd));
            QCOMPARE(shownName(window), QFile::decodeName(lookalike));
        } else if (command == QLatin1String("Rename")) {
            // The answer is set up before renameSelected(), which asks for the new name while it
            // runs. Any other dialog is rejected, so the rename would then fail the checks below.
            PromptLog::instance().answerWith([](const Prompts::Request &request) {
                RenameDialog *dialog = qobject_cast<RenameDialog *>(request.dialog);
                if (!dialog)
                    return QVariant(int(QDialog::Rejected));
                dialog->findChild<QLineEdit *>(QStringLiteral("editName"))
                        ->setText(QStringLiteral("renamed.png"));
                dialog->accept();
                return QVariant(dialog->result());
            });
            QString leftover;
            window.renameSelected(leftover);
            QVERIFY(!existsRaw(raw(odd)));
            QCOMPARE(rawBytes(raw("renamed.png")), oddBefore);
        } else {
            answerSaveOptions(nullptr);
            answerFile(named("copy.png"), 1);
            action("Save &As...")->trigger();
            // A size of 10 x 10 shows the copy was made from the picture on screen; the lookalike
            // would give 20 x 20.
            QCOMPARE(QImage(named("copy.png")).size(), oddSize);
            QCOMPARE(rawBytes(raw(odd)), oddBefore);
        }
        // Checked after each of the commands: the lookalike is neither removed, renamed nor
        // written to.
        QCOMPARE(rawBytes(raw(lookalike)), lookalikeBefore);
    }
};

VARNEL_TEST_MAIN(TestFileNames)
#include "tst_filenames.moc"
