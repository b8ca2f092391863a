/*
 * Renames real files in a temporary folder, either by calling accept() on a RenameDialog that is
 * never run, or through the window's Rename... command. For the command, an answer is queued in
 * PromptLog before the action is triggered; it receives the open dialog and plays the user, so
 * queueing must come first. The checks then read the disk, the stored rotations, the recent files
 * and the folder listing, and a second window shows whether a view survives a restart. The folder
 * is emptied before each row, so no row can count on files left by another.
 */
#include "testmain.h"

#include "../app/commandharness.h"
#include "base/settingskeys.h"
#include "browser/folderlist.h"
#include "fileops/renamedialog.h"
#include "fileopsharness.h"
#include "promptlog.h"
#include "testfolder.h"

#include <QLineEdit>

using namespace CommandHarness;
using namespace FileOpsHarness;

namespace {
// Answers the next rename dialog: each name in turn is typed and Rename
// pressed while the dialog stays open; an empty list cancels it.
void answerRename(const QStringList &names, bool cancelAtEnd = false)
{
    // The lambda runs later, inside the trigger() that opens the dialog, so it holds copies of the
    // arguments and not references to them.
    PromptLog::instance().answerWith([names, cancelAtEnd](const Prompts::Request &request) {
        RenameDialog *dialog = qobject_cast<RenameDialog *>(request.dialog);
        // The cast gives null when the prompt is some other dialog; that one is turned down
        // instead of being dereferenced.
        if (!dialog)
            return QVariant(int(QDialog::Rejected));
        QLineEdit *edit = dialog->findChild<QLineEdit *>(QStringLiteral("editName"));
        for (const QString &name : names) {
            // setText() replaces the refused name, so the names are tried one after the other and
            // are not appended to each other.
            edit->setText(name);
            dialog->accept();
            // accept() leaves the result at Rejected when the name is refused, so the result tells
            // whether the next name is needed.
            if (dialog->result() == QDialog::Accepted)
                return QVariant(int(QDialog::Accepted));
        }
        // With no names and no cancelAtEnd nothing is pressed: the result is still 0, which is
        // QDialog::Rejected.
        if (cancelAtEnd)
            dialog->reject();
        return QVariant(dialog->result());
    });
}

// Hidden entries are included, so a stray temporary or dot file breaks a comparison too; sorting
// by name gives the lists a fixed order.
QStringList fileNames(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}
} // namespace

// Renaming a file or folder: the dialog's names, then everything that
// follows the new name.
class TestRename : public QObject
{
    Q_OBJECT

    TestFolder dir;

private slots:
    // Qt Test calls this before each data row as well as before each plain test, so the rows start
    // from an empty folder and fresh settings.
    void init()
    {
        TestHome::reset();
        QVERIFY(dir.clear());
    }

    // Each row is typed as the new name of pics/a.jpg. An empty renamedTo marks a refusal, and
    // message is then a part of the text shown; for accepted names it stays empty and unused.
    void dialogNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("renamedTo"); // "" when refused
        QTest::addColumn<QString>("message");
        QTest::newRow("base name typed") << "b"
                                         << "b.jpg"
                                         << "";
        // The suffix is compared without regard to case and kept as typed: b.JPG does not become
        // b.JPG.jpg.
        QTest::newRow("suffix in another case kept") << "b.JPG"
                                                     << "b.JPG"
                                                     << "";
        QTest::newRow("another suffix gets the old one") << "b.png"
                                                         << "b.png.jpg"
                                                         << "";
        QTest::newRow("blanks simplified") << "  b   c  "
                                           << "b c.jpg"
                                           << "";
        // The dot belongs to the comparison: "bjpg" ends in the letters jpg but not in ".jpg", so
        // the suffix is still added.
        QTest::newRow("the suffix without its dot") << "bjpg"
                                                    << "bjpg.jpg"
                                                    << "";
        // Completed to taken.jpg, which the test has written; the clash is found with the
        // completed name, not with the bare word typed.
        QTest::newRow("name taken") << "taken"
                                    << ""
                                    << "already exists";
        // "a" completes to a.jpg, the file being renamed, which counts as existing like any other.
        QTest::newRow("name unchanged") << "a"
                                        << ""
                                        << "already exists";
        QTest::newRow("into the parent") << "../b"
                                         << ""
                                         << "could not be renamed";
        QTest::newRow("anywhere else") << "/elsewhere/x"
                                       << ""
                                       << "could not be renamed";
        // pics/sub does exist, so the refusal comes from the separator in the name and not from a
        // missing folder.
        QTest::newRow("into a sub-folder") << "sub/x"
                                           << ""
                                           << "could not be renamed";
        QTest::newRow("empty name") << ""
                                    << ""
                                    << "could not be renamed";
        // Nothing would be left before the suffix.
        QTest::newRow("only the suffix") << ".jpg"
                                         << ""
                                         << "could not be renamed";
        QTest::newRow("a dot") << "."
                               << ""
                               << "could not be renamed";
        QTest::newRow("two dots") << ".."
                                  << ""
                                  << "could not be renamed";
        QTest::newRow("hidden") << ".b"
                                << ""
                                << "could not be renamed";
    }
    void dialogNames()
    {
        QFETCH(QString, typed);
        QFETCH(QString, renamedTo);
        QFETCH(QString, message);
        // Creates pics and pics/sub in one call.
        QDir().mkpath(dir.filePath("pics/sub"));
        // The two files hold different text, so the bytes found later tell which of them carries a
        // name. They need not be real pictures, as the dialog alone is used here.
        QVERIFY(writeBytes(dir.filePath("pics/a.jpg"), "the picture"));
        QVERIFY(writeBytes(dir.filePath("pics/taken.jpg"), "another"));
        // Taken before the attempt: a.jpg, sub and taken.jpg.
        const QStringList before = fileNames(dir.filePath("pics"));

        // The dialog is never executed; accept() is called as the Rename button would, and
        // result() tells whether it went through.
        RenameDialog dialog(dir.filePath("pics/a.jpg"));
        dialog.findChild<QLineEdit *>(QStringLiteral("editName"))->setText(typed);
        dialog.accept();
        if (renamedTo.isEmpty()) {
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            // One refusal gives one message, neither none nor two.
            QCOMPARE(PromptLog::instance().count(Prompts::Information), 1);
            QCOMPARE(PromptLog::instance().last().title, QStringLiteral("Error"));
            QVERIFY2(PromptLog::instance().last().text.contains(message),
                     qPrintable(PromptLog::instance().last().text));
            QCOMPARE(fileNames(dir.filePath("pics")), before);
            // A name such as "../b" that slipped through would put b.jpg here, beside pics.
            QCOMPARE(fileNames(dir.path()), QStringList {"pics"});
            // The dialog stays open: a good name is taken next.
            dialog.findChild<QLineEdit *>(QStringLiteral("editName"))
                    ->setText(QStringLiteral("fine"));
            // From here a refused row goes on as an accepted one: with renamedTo set to fine.jpg,
            // the checks below prove that the refusal left the dialog usable.
            dialog.accept();
            renamedTo = QStringLiteral("fine.jpg");
        }
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.resultPath(), dir.filePath("pics/") + renamedTo);
        // The content has moved with the name, and taken.jpg was not picked up by mistake.
        QCOMPARE(bytesOf(dir.filePath("pics/") + renamedTo), QByteArray("the picture"));
        QVERIFY(!QFileInfo::exists(dir.filePath("pics/a.jpg")));
    }

    // The selection ends at the first dot, not the last: "photo.2010.jpg" selects "photo". A name
    // without a dot is selected whole. Neither path is created, so the name alone decides.
    void baseNameIsSelected()
    {
        RenameDialog dotted(dir.filePath("photo.2010.jpg"));
        QCOMPARE(dotted.findChild<QLineEdit *>(QStringLiteral("editName"))->selectedText(),
                 QStringLiteral("photo"));
        RenameDialog plain(dir.filePath("folder"));
        QCOMPARE(plain.findChild<QLineEdit *>(QStringLiteral("editName"))->selectedText(),
                 QStringLiteral("folder"));
    }

    // The listing, the thumbnail, the store row, the title and the recent
    // files follow; the remembered view comes back after a restart.
    void renamedPictureKeepsItsView_data()
    {
        QTest::addColumn<bool>("inBrowser");
        QTest::addColumn<QString>("spelling"); // how the picture was reached
        QTest::newRow("image view") << false << "pics/b.png";
        QTest::newRow("browser") << true << "pics/b.png";
        QTest::newRow("through a linked folder") << false << "link/b.png";
        // Resolved against the current folder, so this row needs inDir below. It is also not in
        // its shortest form, which a plain comparison of paths would trip over.
        QTest::newRow("from a relative start") << false << "./pics/../pics/b.png";
    }
    void renamedPictureKeepsItsView()
    {
        QFETCH(bool, inBrowser);
        QFETCH(QString, spelling);
        QVERIFY(writePictures(dir.filePath("pics"), {"a.png", "b.png", "c.png"}));
        QVERIFY(QFile::link(dir.filePath("pics"), dir.filePath("link")));
        // Later checks use this real path however the picture was reached: the link and the
        // relative spelling must both end up at the same file.
        const QString real = QDir(dir.filePath("pics")).canonicalPath();
        InFolder inDir(dir.path());
        {
            // The block ends this window's life before the second one starts, which stands for a
            // restart.
            MainWindow window;
            QVERIFY(start(window));
            // A spelling that begins with a dot is passed on as it is; the others are made
            // absolute first.
            window.openFile(spelling.startsWith(QLatin1Char('.')) ? spelling
                                                                  : dir.filePath(spelling));
            action("Rotate Right")->trigger();
            // Leaving the picture and coming back gets its turn into the store, which the next
            // check needs; without it the rename would have no row to carry over.
            window.openFile(dir.filePath("pics/a.png"));
            window.openFile(spelling.startsWith(QLatin1Char('.')) ? spelling
                                                                  : dir.filePath(spelling));
            QVERIFY2(storedRotations().contains(QLatin1String("b.png|90")),
                     qPrintable(storedRotations()));
            if (inBrowser) {
                window.showSyncedThumb();
                QCOMPARE(window.view(), int(ViewId::Browser));
            }
            // Queued before the trigger, since the dialog is answered while trigger() is still
            // running.
            answerRename({QStringLiteral("z")});
            QVERIFY(action("Rename...")->isEnabled());
            action("Rename...")->trigger();
            QVERIFY(QFileInfo::exists(real + "/z.png"));
            QVERIFY2(storedRotations().contains(QLatin1String("z.png|90")),
                     qPrintable(storedRotations()));
            // The new path replaces the old one in the recent files; if both stayed, one entry
            // would lead nowhere.
            QVERIFY(Keys::RecentFileList.read().contains(real + "/z.png"));
            QVERIFY(!Keys::RecentFileList.read().contains(real + "/b.png"));
            FolderList *listing = FolderList::listingOf(real);
            QVERIFY(listing);
            QVERIFY(listing->nameIndex.contains(QStringLiteral("z.png")));
            QVERIFY(!listing->nameIndex.contains(QStringLiteral("b.png")));
            if (inBrowser) {
                // z.png stands last though b.png stood between a.png and c.png: the new name is
                // sorted in, not put in the old place.
                QCOMPARE(browserNames(window), (QStringList {"", "a.png", "c.png", "z.png"}));
            } else {
                QCOMPARE(window.windowTitle(), QStringLiteral("z.png - Varnel"));
                QCOMPARE(window.imageScene()->currentFilePath(), real + "/z.png");
            }
        }
        MainWindow again;
        QVERIFY(start(again));
        again.openFile(dir.filePath("pics/z.png"));
        // The turn can come only from the store here, found under the new name by a window that
        // never saw b.png.
        QCOMPARE(again.imageScene()->rotation(), 90.0);
    }

    // A renamed folder keeps its pictures' views; a recent file in a folder
    // whose name only begins like it is left alone.
    void renamedFolderTouchesOnlyItsOwn()
    {
        // The folder names share a beginning on purpose. Replacing the bare text "p/Trip" by
        // "p/New" would turn p/Trip2/y.png into p/New2/y.png; the match has to end at a separator.
        QVERIFY(writePictures(dir.filePath("p/Trip"), {"x.png"}));
        QVERIFY(writePictures(dir.filePath("p/Trip2"), {"y.png"}));
        const QString p = QDir(dir.filePath("p")).canonicalPath();
        {
            MainWindow window;
            QVERIFY(start(window));
            window.openFile(dir.filePath("p/Trip/x.png"));
            action("Rotate Right")->trigger();
            window.openFile(dir.filePath("p/Trip2/y.png"));
            window.openFolder(dir.filePath("p"));
            // The newest file comes first, and opening the folder p has added no entry of its own.
            QCOMPARE(Keys::RecentFileList.read(),
                     (QStringList {p + "/Trip2/y.png", p + "/Trip/x.png"}));
            Thumb *trip = nullptr;
            for (Thumb *cell : window.browserScene()->thumbnails()) {
                if (cell->data(Thumb::FolderNameKey).toString() == QLatin1String("Trip"))
                    trip = cell;
            }
            QVERIFY(trip);
            // The command acts on the selection, so Trip must be the one cell selected.
            window.browserScene()->clearSelection();
            trip->setSelected(true);
            answerRename({QStringLiteral("New")});
            action("Rename...")->trigger();
            QVERIFY(QFileInfo(p + "/New/x.png").exists());
            // The entry is changed where it stands: the order of the list is the same as before
            // the rename.
            QCOMPARE(Keys::RecentFileList.read(),
                     (QStringList {p + "/Trip2/y.png", p + "/New/x.png"}));
        }
        MainWindow again;
        QVERIFY(start(again));
        again.openFile(dir.filePath("p/New/x.png"));
        QCOMPARE(again.imageScene()->rotation(), 90.0);
    }

    // Cancelled: the text left in the field, blanks removed, goes back to the
    // command; nothing is renamed.
    void cancelledRenameHandsBackItsText()
    {
        QVERIFY(writePictures(dir.filePath("pics"), {"a.png"}));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath("pics/a.png"));
        // The answer is written out here because answerRename() cannot leave text behind without
        // first pressing Rename.
        PromptLog::instance().answerWith([](const Prompts::Request &request) {
            RenameDialog *dialog = qobject_cast<RenameDialog *>(request.dialog);
            dialog->findChild<QLineEdit *>(QStringLiteral("editName"))->setText(" left  over ");
            dialog->reject();
            return QVariant(dialog->result());
        });
        QString leftover;
        // True although the dialog was cancelled; the text comes back through the argument. All
        // its blanks go, so " left  over " gives "leftover", while an accepted name keeps single
        // ones.
        QVERIFY(window.renameSelected(leftover));
        QCOMPARE(leftover, QStringLiteral("leftover"));
        QCOMPARE(fileNames(dir.filePath("pics")), QStringList {"a.png"});

        // A file gone before the command gets no dialog.
        QFile::remove(dir.filePath("pics/a.png"));
        // Counts prompts of every kind, so a message box would show up as well as a dialog.
        const int shown = PromptLog::instance().count();
        QVERIFY(!window.renameSelected(leftover) || leftover.isEmpty());
        QCOMPARE(PromptLog::instance().count(), shown);
    }

    // A refused name in the Image View renames nothing and keeps everything.
    void refusedNameFromTheWindow()
    {
        QVERIFY(writePictures(dir.filePath("pics"), {"a.png"}));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath("pics/a.png"));
        // The flag closes the dialog with reject() after the refusal, as the name alone would
        // leave it open.
        answerRename({QStringLiteral("../x")}, true);
        action("Rename...")->trigger();
        QCOMPARE(PromptLog::instance().count(Prompts::Information), 1);
        QCOMPARE(fileNames(dir.filePath("pics")), QStringList {"a.png"});
        // "../x" would have landed here, one level above the picture.
        QCOMPARE(fileNames(dir.path()), QStringList {"pics"});
        QCOMPARE(shownName(window), QStringLiteral("a.png"));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included after
// it, at the very end.
VARNEL_TEST_MAIN(TestRename)
#include "tst_rename.moc"
