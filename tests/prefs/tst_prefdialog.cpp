#include "testmain.h"

#include "../imageview/viewharness.h"
#include "app/actionfactory.h"
#include "app/mainwindow.h"
#include "base/settingskeys.h"
#include "browser/baseview.h"
#include "decode/colourmanager.h"
#include "fakeupdater.h"
#include "prefs/prefdialog.h"
#include "promptlog.h"
#include "registrystandin.h"
#include "testfolder.h"
#include "unwritable.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>

#include <functional>

namespace {
// Declared ahead of its definition because CountingView::loadPrefs() below already calls it.
QString rawPrefs();

// An image view that only counts how often it was told to read its
// preferences, and what the store held then.
class CountingView : public BaseView
{
public:
    CountingView()
        : BaseView(nullptr, nullptr)
    { }
    void setShown(bool) override { }
    void loadPrefs() override
    {
        ++loads;
        // Taken at the moment of the call and overwritten by the next one, so a test can prove
        // that the store already held the new values when the view was told to read them.
        seen = rawPrefs();
    }
    int loads = 0;
    QString seen;
};

// An updater that says it has no program to run.
class AbsentUpdater : public FakeUpdater
{
public:
    // Gives the dialog an updater pointer that is not null and still cannot update, the second of
    // the two cases in withoutAnUpdaterThePackageManagerUpdates().
    bool available() const override { return false; }
};

// The stand-in of the registry that also logs the order of its changes.
class LoggingStandIn : public RegistryStandIn
{
public:
    using RegistryStandIn::RegistryStandIn;
    void setDefault(const QString &ext, const QString &value) override
    {
        log << QStringLiteral("set ") + ext;
        RegistryStandIn::setDefault(ext, value);
    }
    void removeDefault(const QString &ext) override
    {
        log << QStringLiteral("remove ") + ext;
        RegistryStandIn::removeDefault(ext);
    }
    static inline QStringList log;
};

// The order here is the order of the text from rawPrefs(), whatever order the keys were written
// in. A key that is not listed never shows up in that text, even when it was written, so a new
// preference has to be added here before a test can see it.
const QStringList prefKeys = {"Prefs/DefaultTool",
                              "Prefs/SlideInterval",
                              "Prefs/UpdateInterval",
                              "Prefs/WheelAction",
                              "Prefs/ShiftWheelAction",
                              "Prefs/ScrollBarsFull",
                              "Prefs/ScrollBarsWin",
                              "Prefs/MaxInitialZoom",
                              "Prefs/ConfirmDelete",
                              "Prefs/DropGpsOnSave",
                              "Prefs/ColourManaged",
                              "Prefs/FollowCopies"};

// The Prefs keys as the settings file holds them: "key=value" for each
// present key, so that a key that was not written shows as missing.
QString rawPrefs()
{
    // A fresh object on each call, synced before reading, so that the text reflects the store and
    // not what some dialog holds in memory.
    QSettings settings;
    settings.sync();
    QStringList present;
    for (const QString &key : prefKeys) {
        // Asking contains() first keeps a missing key apart from one that holds a default. The
        // text also shows the type that was written: a stored integer 0 gives "0", whereas a
        // stored bool false gives "false".
        if (settings.contains(key))
            present << key + QLatin1Char('=') + settings.value(key).toString();
    }
    return present.join(QLatin1String(", "));
}

// Searches the whole widget tree, so the tab a widget sits on does not matter. A wrong name and a
// wrong type T both give null, and the warning then tells which name did not match.
template<typename T>
T *child(QDialog &dialog, const char *name)
{
    T *found = dialog.findChild<T *>(QLatin1String(name));
    if (!found)
        qWarning("no %s in the dialog", name);
    return found;
}

// Picks the item by the value it carries, not by its row or text. When no item carries the value,
// findData() gives -1 and the combo box is left with nothing selected.
void choose(QComboBox *combo, int value)
{
    combo->setCurrentIndex(combo->findData(value));
}

using DialogAction = std::function<void(PrefDialog &)>;
} // namespace
// Lets QTest::addColumn() and QFETCH carry the action in a data table. The macro specialises a Qt
// template, so it must stand outside the unnamed namespace.
Q_DECLARE_METATYPE(DialogAction)

class TestPrefDialog : public QObject
{
    Q_OBJECT

    TestFolder dir;

    // Puts values in the store under their raw key names, as if they had been there before the
    // program started. Call it before making a dialog. An empty map writes nothing but still runs
    // initPrefs().
    void storeRaw(const QVariantMap &values)
    {
        QSettings settings;
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            settings.setValue(it.key(), it.value());
        // The values have to be in the store before initPrefs() runs, so that what the dialog
        // class takes from there starts from them and not from the state before.
        settings.sync();
        PrefDialog::initPrefs();
    }

private slots:
    // Qt Test calls this before each test function and again before each row of a data table, so
    // no row sees the settings of the row before it.
    void init()
    {
        TestHome::reset();
        FakeUpdater::reset();
        // File types against the registry's stand-in, empty.
        QFile::remove(dir.filePath(QStringLiteral("registry.ini")));
        // The folder lives as long as the test object and the file name is the same each time.
        // Without the removal above, the associations of one test would still be there for the
        // next.
        RegistryStandIn::install(dir.filePath(QStringLiteral("registry.ini")));
    }

    // Pins what a user sees on the first start. The updater is one that can run, which is why the
    // update widgets are enabled and the note about the package manager is absent.
    void emptyStoreShowsTheDefaults()
    {
        FakeUpdater updater;
        PrefDialog dialog(nullptr, nullptr, &updater);
        QCOMPARE(child<QComboBox>(dialog, "comboSlideInterval")->currentText(),
                 QStringLiteral("2 seconds"));
        // Twenty items starting at 1 second make up the range 1 to 20, the same limits that
        // slideIntervalIsClampedWhenRead() expects for stored values.
        QCOMPARE(child<QComboBox>(dialog, "comboSlideInterval")->count(), 20);
        QCOMPARE(child<QComboBox>(dialog, "comboSlideInterval")->itemText(0),
                 QStringLiteral("1 seconds"));
        QCOMPARE(child<QComboBox>(dialog, "comboWheelAction")->currentText(),
                 QStringLiteral("Scroll Vertically"));
        QCOMPARE(child<QComboBox>(dialog, "comboShiftWheelAction")->currentText(),
                 QStringLiteral("Scroll Horizontally"));
        QCOMPARE(child<QComboBox>(dialog, "comboScrollBarsFull")->currentText(),
                 QStringLiteral("Never"));
        QCOMPARE(child<QComboBox>(dialog, "comboScrollBarsWin")->currentText(),
                 QStringLiteral("As Needed"));
        QCOMPARE(child<QComboBox>(dialog, "comboDefaultTool")->currentText(),
                 QStringLiteral("Most Recently Used"));
        QCOMPARE(child<QComboBox>(dialog, "comboMaxZoom")->currentText(), QStringLiteral("125%"));
        QVERIFY(child<QCheckBox>(dialog, "chkConfirmDelete")->isChecked());
        QVERIFY(child<QCheckBox>(dialog, "chkAutoUpdate")->isChecked());
        QCOMPARE(child<QComboBox>(dialog, "comboUpdateInterval")->currentText(),
                 QStringLiteral("Week"));
        QVERIFY(child<QComboBox>(dialog, "comboUpdateInterval")->isEnabled());
        QVERIFY(!dialog.findChild<QLabel *>(QStringLiteral("labelPackageManager")));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Preferences"));
        // Qt 5 gives dialogs on Windows a "?" button in the title bar by default, so the flag has
        // to be taken off explicitly.
        QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
        auto *tabs = dialog.findChild<QTabWidget *>();
        // The Keyboard tab comes after the three of old.
        QCOMPARE(tabs->count(), 4);
        QCOMPARE(tabs->tabText(0) + tabs->tabText(1) + tabs->tabText(2),
                 QStringLiteral("GeneralFile TypesUpdate"));
        QCOMPARE(tabs->tabText(3), QStringLiteral("Keyboard"));
        QCOMPARE(tabs->currentIndex(), 0);
    }

    // Each row: what the store held, what the user does, then Apply; the
    // store is read back raw, so a key that was not written shows as missing.
    void applyWritesOnlyWhatChanged_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<DialogAction>("action");
        QTest::addColumn<QString>("expected");
        // How often the view must be told to read its preferences: 1 in the rows that change the
        // zoom limit, a wheel action or the scroll bars, and 0 in the others, even where a key is
        // written.
        QTest::addColumn<int>("viewLoads");

        // Makes an action that runs later, in the test function, against the dialog made there.
        // Only the pointer to the name is kept, which holds because the rows pass string literals.
        auto combo = [](const char *name, int value) {
            return DialogAction([name, value](PrefDialog &d) {
                choose(d.findChild<QComboBox *>(QLatin1String(name)), value);
            });
        };
        // Uses click() so that the box toggles as it does for a user. The result therefore depends
        // on the stored state: a box that starts checked ends unchecked.
        auto click = [](const char *name) {
            return DialogAction([name](PrefDialog &d) {
                d.findChild<QCheckBox *>(QLatin1String(name))->click();
            });
        };

        // Guards against defaults being written out: Apply on an untouched dialog must leave the
        // store without any of the keys.
        QTest::newRow("nothing changed")
                << QVariantMap() << DialogAction([](PrefDialog &) {}) << QString() << 0;
        QTest::newRow("slideshow delay only") << QVariantMap() << combo("comboSlideInterval", 5)
                                              << QStringLiteral("Prefs/SlideInterval=5") << 0;
        QTest::newRow("update interval only") << QVariantMap() << combo("comboUpdateInterval", 30)
                                              << QStringLiteral("Prefs/UpdateInterval=30") << 0;
        // One key holds both the switch and the interval: the size is the number of days and a
        // negative sign means off. Week is 7, so switching the checks off stores -7 and keeps the
        // interval for later.
        QTest::newRow("automatic checks off with Week")
                << QVariantMap() << click("chkAutoUpdate")
                << QStringLiteral("Prefs/UpdateInterval=-7") << 0;
        QTest::newRow("automatic checks on again")
                << QVariantMap {{"Prefs/UpdateInterval", -7}} << click("chkAutoUpdate")
                << QStringLiteral("Prefs/UpdateInterval=7") << 0;
        // A stored 0 counts as on but matches no interval in the list. Negating it would give 0
        // again, which still reads as on, so switching off has to fall back to Week and store -7.
        QTest::newRow("automatic checks off with a stored 0")
                << QVariantMap {{"Prefs/UpdateInterval", 0}} << click("chkAutoUpdate")
                << QStringLiteral("Prefs/UpdateInterval=-7") << 0;
        // The first click replaces the missing interval by Week and the second only switches the
        // checks on again. The result is therefore 7 and not the 0 that was stored.
        QTest::newRow("off and on again with a stored 0 shows and stores Week")
                << QVariantMap {{"Prefs/UpdateInterval", 0}} << DialogAction([](PrefDialog &d) {
                       d.findChild<QCheckBox *>(QStringLiteral("chkAutoUpdate"))->click();
                       d.findChild<QCheckBox *>(QStringLiteral("chkAutoUpdate"))->click();
                   })
                << QStringLiteral("Prefs/UpdateInterval=7") << 0;
        QTest::newRow("default tool") << QVariantMap() << combo("comboDefaultTool", 8)
                                      << QStringLiteral("Prefs/DefaultTool=8") << 0;
        QTest::newRow("always zoom to fit") << QVariantMap() << combo("comboMaxZoom", 10000)
                                            << QStringLiteral("Prefs/MaxInitialZoom=10000") << 1;
        QTest::newRow("wheel zooms") << QVariantMap() << combo("comboWheelAction", 2)
                                     << QStringLiteral("Prefs/WheelAction=2") << 1;
        QTest::newRow("shift-wheel rotates") << QVariantMap() << combo("comboShiftWheelAction", 4)
                                             << QStringLiteral("Prefs/ShiftWheelAction=4") << 1;
        // Two keys change in one Apply, yet the view must be told only once, after both are
        // written; otherwise the text it saw would lack one of them.
        QTest::newRow("scroll bars, both") << QVariantMap() << DialogAction([](PrefDialog &d) {
            choose(d.findChild<QComboBox *>(QStringLiteral("comboScrollBarsFull")), 2);
            choose(d.findChild<QComboBox *>(QStringLiteral("comboScrollBarsWin")), 1);
        }) << QStringLiteral("Prefs/ScrollBarsFull=2, Prefs/ScrollBarsWin=1")
                                           << 1;
        // The value is written as the integer 0; a bool would come back as "false" and fail the
        // comparison.
        QTest::newRow("confirmation off") << QVariantMap() << click("chkConfirmDelete")
                                          << QStringLiteral("Prefs/ConfirmDelete=0") << 0;
        QTest::newRow("confirmation on again")
                << QVariantMap {{"Prefs/ConfirmDelete", false}} << click("chkConfirmDelete")
                << QStringLiteral("Prefs/ConfirmDelete=1") << 0;
        QTest::newRow("GPS position kept") << QVariantMap() << click("chkDropGps")
                                           << QStringLiteral("Prefs/DropGpsOnSave=0") << 0;
        QTest::newRow("GPS position left out again")
                << QVariantMap {{"Prefs/DropGpsOnSave", false}} << click("chkDropGps")
                << QStringLiteral("Prefs/DropGpsOnSave=1") << 0;
        QTest::newRow("colour management off") << QVariantMap() << click("chkColourManaged")
                                               << QStringLiteral("Prefs/ColourManaged=0") << 0;
        QTest::newRow("colour management on again")
                << QVariantMap {{"Prefs/ColourManaged", false}} << click("chkColourManaged")
                << QStringLiteral("Prefs/ColourManaged=1") << 0;
        QTest::newRow("views follow copies") << QVariantMap() << combo("comboFollowViews", 1)
                                             << QStringLiteral("Prefs/FollowCopies=1") << 0;
        QTest::newRow("views follow moves only again")
                << QVariantMap {{"Prefs/FollowCopies", true}} << combo("comboFollowViews", 0)
                << QStringLiteral("Prefs/FollowCopies=0") << 0;
        // 8 is the value the wheel action starts from on an empty store. Choosing 1 and then 8
        // ends where it began, so what counts is the difference at Apply and not whether the
        // widget was touched.
        QTest::newRow("changed and changed back")
                << QVariantMap() << DialogAction([](PrefDialog &d) {
                       choose(d.findChild<QComboBox *>(QStringLiteral("comboWheelAction")), 1);
                       choose(d.findChild<QComboBox *>(QStringLiteral("comboWheelAction")), 8);
                   })
                << QString() << 0;
        // With 3 stored, no item can be selected. Apply must not take the empty selection for a
        // choice by the user and overwrite the value, nor bother the view.
        QTest::newRow("a stored value no item offers stays")
                << QVariantMap {{"Prefs/WheelAction", 3}} << DialogAction([](PrefDialog &) {})
                << QStringLiteral("Prefs/WheelAction=3") << 0;
    }
    void applyWritesOnlyWhatChanged()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(DialogAction, action);
        QFETCH(QString, expected);
        QFETCH(int, viewLoads);
        storeRaw(stored);
        FakeUpdater updater;
        // Declared outside the block so that the view outlives the dialog that holds a pointer to
        // it.
        CountingView view;
        {
            PrefDialog dialog(nullptr, &view, &updater);
            action(dialog);
            QCOMPARE(rawPrefs(), rawPrefs()); // reading does not write
            dialog.apply();
            QCOMPARE(rawPrefs(), expected);
            QCOMPARE(view.loads, viewLoads);
            if (viewLoads) // written before the view read them back
                QCOMPARE(view.seen, expected);
            // OK right after Apply writes nothing more.
            QSettings().clear();
            // The store was emptied just before, so even a rewrite of an unchanged value would
            // show up as a key. accept() has to judge by what was already applied, not by what the
            // store lacks.
            dialog.accept();
            QCOMPARE(rawPrefs(), QString());
            QCOMPARE(view.loads, viewLoads);
        }
    }

    // The signal must come once for each applied change of the setting, as it causes pictures to
    // be decoded again. The switch itself belongs to the process, not to this dialog.
    void colourPreferenceTakesEffect()
    {
        PrefDialog dialog(nullptr, nullptr, nullptr);
        QSignalSpy redraw(&dialog, &PrefDialog::colourManagementChanged);
        auto *box = child<QCheckBox>(dialog, "chkColourManaged");
        QVERIFY(box->isChecked());
        box->click();
        dialog.apply();
        QVERIFY(!ColourManager::isEnabled()); // the decodes that follow show unconverted pixels
        QCOMPARE(redraw.count(), 1);          // and what is on show is decoded again
        // Nothing has changed since the last Apply, so the count has to stay at 1.
        dialog.apply();
        QCOMPARE(redraw.count(), 1);
        // Checks the way back, and also leaves the process-wide switch on at the end of the test.
        box->click();
        dialog.apply();
        QVERIFY(ColourManager::isEnabled());
        QCOMPARE(redraw.count(), 2);
    }

    void confirmDeleteReadsBackAsABool_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::newRow("off") << false;
        QTest::newRow("on") << true;
    }
    void confirmDeleteReadsBackAsABool()
    {
        QFETCH(bool, checked);
        // Stores the opposite of the wanted state so that a single click reaches it. For the row
        // "off", true is stored, the box starts checked, and the click and Apply leave 0.
        storeRaw({{"Prefs/ConfirmDelete", !checked}});
        {
            PrefDialog dialog(nullptr, nullptr, nullptr);
            child<QCheckBox>(dialog, "chkConfirmDelete")->click();
            dialog.apply();
        }
        // The result is checked at three levels: the raw text, which must be "0" or "1", the typed
        // key, which must turn that into a bool, and a new dialog, which must show it.
        QSettings settings;
        QCOMPARE(settings.value(QStringLiteral("Prefs/ConfirmDelete")).toString(),
                 QString::number(checked ? 1 : 0));
        QCOMPARE(Keys::ConfirmDelete.read(), checked);
        PrefDialog again(nullptr, nullptr, nullptr);
        QCOMPARE(child<QCheckBox>(again, "chkConfirmDelete")->isChecked(), checked);
    }

    // The slideshow delay and the default tool are read through static functions, without a dialog
    // at hand. They must keep their old values while a choice is only picked and change at Apply:
    // 7 seconds becomes 7000 ms.
    void processWideValuesFollowApply()
    {
        PrefDialog dialog(nullptr, nullptr, nullptr);
        choose(child<QComboBox>(dialog, "comboSlideInterval"), 7);
        choose(child<QComboBox>(dialog, "comboDefaultTool"), 64);
        // Picked, not applied: the scene still sees the old values.
        QCOMPARE(PrefDialog::slideIntervalMs(), 2000);
        QCOMPARE(PrefDialog::sceneDefaultTool(), 0);
        dialog.apply();
        QCOMPARE(PrefDialog::slideIntervalMs(), 7000);
        QCOMPARE(PrefDialog::sceneDefaultTool(), 64);
    }

    // Cancel neither writes nor puts into force what was picked, but the choice is not lost: the
    // next dialog in the same process shows it as pending. Accepting that dialog without touching
    // it then writes the 5.
    void cancelKeepsTheChoiceForNextTime()
    {
        {
            PrefDialog dialog(nullptr, nullptr, nullptr);
            choose(child<QComboBox>(dialog, "comboSlideInterval"), 5);
            dialog.reject();
        }
        QCOMPARE(rawPrefs(), QString());
        QCOMPARE(PrefDialog::slideIntervalMs(), 2000);
        PrefDialog again(nullptr, nullptr, nullptr);
        QCOMPARE(child<QComboBox>(again, "comboSlideInterval")->currentText(),
                 QStringLiteral("5 seconds"));
        again.accept();
        QCOMPARE(rawPrefs(), QStringLiteral("Prefs/SlideInterval=5"));
    }

    // The sign of the stored number decides the check box and its size picks the interval, so -90
    // shows as off with "3 Months". Neither 0 nor 5 matches an interval; both are not negative and
    // so count as on, with an empty combo box.
    void updateTabFromTheStore_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("comboEnabled");
        QTest::addColumn<QString>("shown");
        QTest::newRow("off, Week") << -7 << false << false << QStringLiteral("Week");
        QTest::newRow("off, 3 Months") << -90 << false << false << QStringLiteral("3 Months");
        QTest::newRow("0: on, no interval") << 0 << true << true << QString();
        QTest::newRow("Day") << 1 << true << true << QStringLiteral("Day");
        QTest::newRow("unknown 5") << 5 << true << true << QString();
    }
    void updateTabFromTheStore()
    {
        QFETCH(int, stored);
        QFETCH(bool, checked);
        QFETCH(bool, comboEnabled);
        QFETCH(QString, shown);
        storeRaw({{"Prefs/UpdateInterval", stored}});
        FakeUpdater updater;
        PrefDialog dialog(nullptr, nullptr, &updater);
        auto *combo = child<QComboBox>(dialog, "comboUpdateInterval");
        QCOMPARE(child<QCheckBox>(dialog, "chkAutoUpdate")->isChecked(), checked);
        QCOMPARE(combo->isEnabled(), comboEnabled);
        QCOMPARE(combo->currentText(), shown);
        // Tells an empty selection from an item whose text happens to be empty: the index must be
        // negative exactly in the rows that expect no text.
        QCOMPARE(combo->currentIndex() < 0, shown.isEmpty());
    }

    // A slideshow delay edited by hand outside 1 to 20 seconds.
    void slideIntervalIsClampedWhenRead_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("seconds");
        QTest::newRow("0") << 0 << 1;
        QTest::newRow("negative") << -4 << 1;
        QTest::newRow("21") << 21 << 20;
        // The limit has to be applied before the conversion to milliseconds: 1000000000 times 1000
        // does not fit in a 32-bit int.
        QTest::newRow("huge") << 1000000000 << 20;
        QTest::newRow("in range") << 13 << 13;
    }
    void slideIntervalIsClampedWhenRead()
    {
        QFETCH(int, stored);
        QFETCH(int, seconds);
        storeRaw({{"Prefs/SlideInterval", stored}});
        QCOMPARE(PrefDialog::slideIntervalMs(), seconds * 1000);
        PrefDialog dialog(nullptr, nullptr, nullptr);
        // Compares the seconds that the item carries, not its row; 13 seconds sits on row 12, as
        // the rows start at 1 second.
        QCOMPARE(child<QComboBox>(dialog, "comboSlideInterval")->currentData().toInt(), seconds);
        dialog.apply(); // the clamped value is in force, not written
        QCOMPARE(QSettings().value(QStringLiteral("Prefs/SlideInterval")).toInt(), stored);
    }

    // The button must start a check straight away without saving the other choices on the tab. The
    // whole list of calls is compared, so a second call or other arguments would fail as well.
    void checkNowGoesThroughTheUpdater()
    {
        FakeUpdater updater;
        PrefDialog dialog(nullptr, nullptr, &updater);
        child<QCheckBox>(dialog, "chkAutoUpdate")->click(); // a choice, not applied by Check Now
        child<QPushButton>(dialog, "buttonCheckNow")->click();
        QCOMPARE(FakeUpdater::calls,
                 QStringList {QStringLiteral("checkForUpdates quick=0 beta=0")});
        QCOMPARE(rawPrefs(), QString());
    }

    // A missing updater and one that reports itself unavailable must give the same tab: a note
    // that points to the package manager, and all three update widgets disabled.
    void withoutAnUpdaterThePackageManagerUpdates_data()
    {
        QTest::addColumn<bool>("checkerMade");
        QTest::newRow("no checker") << false;
        QTest::newRow("checker without a program") << true;
    }
    void withoutAnUpdaterThePackageManagerUpdates()
    {
        QFETCH(bool, checkerMade);
        AbsentUpdater absent;
        PrefDialog dialog(nullptr, nullptr, checkerMade ? &absent : nullptr);
        auto *note = dialog.findChild<QLabel *>(QStringLiteral("labelPackageManager"));
        QVERIFY(note);
        QVERIFY2(note->text().contains(QLatin1String("package manager")), qPrintable(note->text()));
        QVERIFY(!child<QPushButton>(dialog, "buttonCheckNow")->isEnabled());
        QVERIFY(!child<QCheckBox>(dialog, "chkAutoUpdate")->isEnabled());
        QVERIFY(!child<QComboBox>(dialog, "comboUpdateInterval")->isEnabled());
        // With its widgets disabled, the tab has nothing to contribute, so Apply must not write an
        // interval or start a check.
        dialog.apply();
        QCOMPARE(rawPrefs(), QString());
        QVERIFY(FakeUpdater::calls.isEmpty());
    }

    void geometryIsKeptOnClose()
    {
        // Only a wish. The size is raised further down where the dialog needs more room: with a
        // smallest size of 700 x 400, adding 20 each way gives 720 x 420, and taking the larger of
        // each side gives 720 x 560.
        QSize wanted(640, 560);
        {
            PrefDialog dialog(nullptr, nullptr, nullptr);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            // Above the dialog's smallest size, which its rows set.
            wanted = wanted.expandedTo(dialog.minimumSizeHint() + QSize(20, 20));
            dialog.resize(wanted);
            // The window system may take its time to carry out a resize, so the size is polled
            // until it matches. Closing earlier could save the old size.
            QTRY_COMPARE(dialog.size(), wanted);
            dialog.reject();
            QVERIFY(!dialog.isVisible());
        }
        // The dialog was closed with reject(), so the geometry has to be saved on Cancel too,
        // unlike the preferences.
        QVERIFY(!Keys::PrefDialogGeometry.read().isEmpty());
        PrefDialog again(nullptr, nullptr, nullptr);
        // The size must be right before the dialog is shown, which means that it is restored
        // during construction.
        QCOMPARE(again.size(), wanted);
    }

    // The box above the list and the rows follow each other in both directions: checking single
    // rows moves the box to partly checked, and clicking the box sets or clears all ten rows.
    void selectAllChecksThenClearsAll()
    {
        PrefDialog dialog(nullptr, nullptr, nullptr);
        auto *list = child<QListWidget>(dialog, "listFileTypes");
        auto *all = child<QCheckBox>(dialog, "chkCheckAll");
        QCOMPARE(list->count(), 10);
        QCOMPARE(all->checkState(), Qt::Unchecked);
        list->item(1)->setCheckState(Qt::Checked);
        list->item(3)->setCheckState(Qt::Checked);
        QCOMPARE(all->checkState(), Qt::PartiallyChecked);
        auto checked = [list] {
            int n = 0;
            for (int i = 0; i < list->count(); ++i)
                n += list->item(i)->checkState() == Qt::Checked ? 1 : 0;
            return n;
        };
        // From partly checked, a click has to complete the selection and keep the two rows already
        // checked, not clear them.
        all->click();
        QCOMPARE(checked(), 10);
        QCOMPARE(all->checkState(), Qt::Checked);
        all->click();
        QCOMPARE(checked(), 0);
        QCOMPARE(all->checkState(), Qt::Unchecked);
        // By default a tristate QCheckBox steps from unchecked to partly checked on a click. Here
        // that state can only result from the rows, so the click has to go straight to checked.
        all->click(); // from unchecked, one click checks them all
        QCOMPARE(checked(), 10);
        QCOMPARE(list->item(2)->text(), QStringLiteral("Tagged Image File Format (*.tiff *.tif)"));
        // The value an item carries is not its row: row 2 carries 4. Code that maps a row to its
        // file type must go through this data.
        QCOMPARE(list->item(2)->data(Qt::UserRole).toInt(), 4);
        // The rows in the format table's order.
        QCOMPARE(list->item(4)->text(), QStringLiteral("Graphics Interchange Format (*.gif)"));
        QCOMPARE(list->item(5)->text(), QStringLiteral("WebP (*.webp)"));
        QCOMPARE(list->item(7)->text(),
                 QStringLiteral("High Efficiency Image File Format (*.heic *.heif)"));
        QVERIFY(list->item(9)->text().startsWith(
                QLatin1String("Camera Raw Files (*.cr2 *.cr3 *.nef")));
    }

    // A row of several MIME types takes and gives up each of its extensions;
    // it shows checked only while all of them are the program's.
    void laterTypesAssociateEveryExtension()
    {
        const QString ini = dir.filePath(QStringLiteral("registry.ini"));
        {
            // The block ends the life of this object, which writes the file out before the
            // dialog's store opens it.
            QSettings registry(ini, QSettings::IniFormat);
            registry.setValue(RegistryStore::extDefaultKey(QStringLiteral(".heic")),
                              QStringLiteral("Varnel.heic"));
        }
        LoggingStandIn::log.clear();
        AssocStore::setMaker([ini] { return std::make_unique<LoggingStandIn>(ini); });
        {
            PrefDialog dialog(nullptr, nullptr, nullptr);
            auto *list = child<QListWidget>(dialog, "listFileTypes");
            // Only .heic was written to the file above. A row with some of its extensions
            // associated shows as unchecked, not as partly checked.
            QCOMPARE(list->item(7)->checkState(), Qt::Unchecked); // .heif is not the program's yet
            list->item(7)->setCheckState(Qt::Checked);
            list->item(9)->setCheckState(Qt::Checked);
            dialog.apply();
            // Asks only for a few of the expected entries and prints the whole log on failure, so
            // the test does not depend on the full list of raw formats or on their order.
            QVERIFY2(LoggingStandIn::log.contains(QStringLiteral("set .heif"))
                             && LoggingStandIn::log.contains(QStringLiteral("set .dng"))
                             && LoggingStandIn::log.contains(QStringLiteral("set .cr3")),
                     qPrintable(LoggingStandIn::log.join(QLatin1String(", "))));
        }
        // Drops the entries of the first dialog so that the comparison at the end sees only what
        // the second one does.
        LoggingStandIn::log.clear();
        PrefDialog again(nullptr, nullptr, nullptr);
        auto *list = child<QListWidget>(again, "listFileTypes");
        QCOMPARE(list->item(7)->checkState(), Qt::Checked);
        QCOMPARE(list->item(9)->checkState(), Qt::Checked);
        list->item(7)->setCheckState(Qt::Unchecked);
        again.apply();
        // An exact match: both extensions of the row are given up, in the order the row lists
        // them, and the camera raw row, still checked, is not written again.
        QCOMPARE(LoggingStandIn::log, (QStringList {"remove .heic", "remove .heif"}));
    }

    void removalsRunBeforeAdditions()
    {
        const QString ini = dir.filePath(QStringLiteral("registry.ini"));
        {
            QSettings registry(ini, QSettings::IniFormat);
            registry.setValue(RegistryStore::extDefaultKey(QStringLiteral(".png")),
                              QStringLiteral("Varnel.png"));
        }
        LoggingStandIn::log.clear();
        AssocStore::setMaker([ini] { return std::make_unique<LoggingStandIn>(ini); });
        PrefDialog dialog(nullptr, nullptr, nullptr);
        auto *list = child<QListWidget>(dialog, "listFileTypes");
        QCOMPARE(list->item(1)->checkState(), Qt::Checked); // .png found associated
        // .gif is checked before .png is unchecked, so the order "remove .png", "set .gif" in the
        // log comes from apply() and not from the order of the clicks.
        list->item(4)->setCheckState(Qt::Checked);          // .gif
        list->item(1)->setCheckState(Qt::Unchecked);
        dialog.apply();
        QCOMPARE(LoggingStandIn::log, (QStringList {"remove .png", "set .gif"}));
        QCOMPARE(PromptLog::instance().count(), 0);
    }

    // A failure on the file types must be reported without holding back the other preferences, and
    // must leave the file types pending. Row 0 and the slideshow delay are changed together to
    // show both.
    void failedWriteShowsTheErrorAndAppliesNothing()
    {
        const QString ini = dir.filePath(QStringLiteral("registry.ini"));
        {
            // Writes an unrelated key so that the file already exists when its folder is locked.
            QSettings registry(ini, QSettings::IniFormat);
            registry.setValue(QStringLiteral("Other/Key"), 1);
        }
        PrefDialog dialog(nullptr, nullptr, nullptr);
        auto *list = child<QListWidget>(dialog, "listFileTypes");
        list->item(0)->setCheckState(Qt::Checked);
        choose(child<QComboBox>(dialog, "comboSlideInterval"), 9);
        {
            // Locks the folder and not the file, because QSettings creates new files beside an INI
            // file when it saves. The lock lasts until the end of this block.
            Unwritable locked(dir.path());
            if (!locked.isActive())
                QSKIP("cannot make a folder unwritable here");
            dialog.apply();
            QCOMPARE(PromptLog::instance().count(Prompts::Critical), 1);
            QCOMPARE(PromptLog::instance().last().title, QStringLiteral("Error"));
            QVERIFY2(PromptLog::instance().last().text.contains(
                             QLatin1String("Error: could not write to registry")),
                     qPrintable(PromptLog::instance().last().text));
            // The other preferences were applied all the same.
            QCOMPARE(rawPrefs(), QStringLiteral("Prefs/SlideInterval=9"));
            // Nothing marked applied: the next Apply tries again.
            dialog.apply();
            QCOMPARE(PromptLog::instance().count(Prompts::Critical), 2);
        }
        // The folder can be written again and the change is still pending, so this third Apply
        // succeeds: the count of errors stays at 2 and .jpg ends up associated.
        dialog.apply();
        QCOMPARE(PromptLog::instance().count(Prompts::Critical), 2);
        QSettings registry(ini, QSettings::IniFormat);
        QCOMPARE(registry.value(RegistryStore::extDefaultKey(QStringLiteral(".jpg"))).toString(),
                 QStringLiteral("Varnel.jpg"));
        QCOMPARE(list->item(0)->checkState(), Qt::Checked);
    }

    // Another program is already the user's own choice for .png, which ranks above the default
    // that the dialog sets. Two types are checked, and only the one that is overridden may be
    // named in the message.
    void explorerChoiceGivesTheWarning()
    {
        const QString ini = dir.filePath(QStringLiteral("registry.ini"));
        const QString choice = RegistryStore::userChoiceKey(QStringLiteral(".png"));
        {
            QSettings registry(ini, QSettings::IniFormat);
            registry.setValue(choice + QStringLiteral("/Progid"), QStringLiteral("PhotoApp.png"));
        }
        RegistryStandIn::install(ini, {choice});
        PrefDialog dialog(nullptr, nullptr, nullptr);
        auto *list = child<QListWidget>(dialog, "listFileTypes");
        list->item(0)->setCheckState(Qt::Checked);
        list->item(1)->setCheckState(Qt::Checked);
        dialog.apply();
        QCOMPARE(PromptLog::instance().count(), 1);
        const PromptLog::Entry shown = PromptLog::instance().last();
        QCOMPARE(int(shown.kind), int(Prompts::Information));
        QCOMPARE(shown.title, QStringLiteral("Problem"));
        QVERIFY(shown.hadParent);
        // The full stop right after "png" matters: it shows that the list ends there and that
        // .jpg, which went through, is not mentioned.
        QVERIFY2(shown.text.contains(QLatin1String("the file type png.")), qPrintable(shown.text));
        // The tab shows what holds now: JPEG is the program's, PNG is not.
        QCOMPARE(list->item(0)->checkState(), Qt::Checked);
        QCOMPARE(list->item(1)->checkState(), Qt::Unchecked);
        QCOMPARE(child<QCheckBox>(dialog, "chkCheckAll")->checkState(), Qt::PartiallyChecked);
        dialog.apply(); // nothing pending any more
        QCOMPARE(PromptLog::instance().count(), 1);
    }

    // The extensions come in with their dot and are shown without it. One extension gives "the
    // file type tiff"; two or more give "the file types: jpg, png", with a colon and commas.
    void warningText_data()
    {
        QTest::addColumn<QStringList>("extensions");
        QTest::addColumn<bool>("windows");
        QTest::addColumn<QString>("expected");
        const QString windowsHead = QStringLiteral(
                "Varnel has been set as the 'Default Viewer' for the selected file types.\n\n"
                "Unfortunately a different Viewer has been set as the preferred viewer for "
                "Microsoft Windows Explorer for ");
        const QString windowsTail = QStringLiteral(
                ".\n\nThis setting will override the 'Default Viewer' setting. Varnel does not "
                "have "
                "permission to change or delete the Windows Explorer setting.\n\nIf you wish to "
                "use "
                "Varnel as the preferred viewer for the above file type(s), please set the "
                "preference from within Windows Explorer. We apologise for the inconvenience.");
        QTest::newRow("one type") << QStringList {".tiff"} << true
                                  << windowsHead + "the file type tiff" + windowsTail;
        QTest::newRow("two types") << QStringList {".jpg", ".png"} << true
                                   << windowsHead + "the file types: jpg, png" + windowsTail;
        // The wording depends on the flag that is passed in and not on the platform the test runs
        // on, so both texts are checked everywhere.
        QTest::newRow("desktop wording, three types")
                << QStringList {".jpg", ".png", ".gif"} << false
                << QStringLiteral(
                           "Varnel has been set as the 'Default Viewer' for the selected file "
                           "types.\n\n"
                           "Unfortunately a different Viewer has been set as the preferred viewer "
                           "of "
                           "your desktop for the file types: jpg, png, gif.\n\nThis setting will "
                           "override the 'Default Viewer' setting. Varnel does not have permission "
                           "to "
                           "change or delete the setting of your desktop.\n\nIf you wish to use "
                           "Varnel "
                           "as the preferred viewer for the above file type(s), please set the "
                           "preference in the settings of your desktop. We apologise for the "
                           "inconvenience.");
    }
    void warningText()
    {
        QFETCH(QStringList, extensions);
        QFETCH(bool, windows);
        QFETCH(QString, expected);
        QCOMPARE(PrefDialog::overrideWarning(extensions, windows), expected);
    }

    void preferencesCommandRunsTheDialog()
    {
        MainWindow window;
        QVERIFY(ViewHarness::start(window));
        // Starting the window may have logged prompts of its own; after this, last() can only be
        // about the command.
        PromptLog::instance().clear();
        PrefDialog *seen = nullptr;
        // Plays the user while the command runs: it receives the dialog from the prompt request,
        // changes a value and accepts. The pointer is caught by reference and is only tested for
        // null afterwards, as the dialog may be gone by then.
        PromptLog::instance().answerWith([&seen](const Prompts::Request &request) {
            seen = qobject_cast<PrefDialog *>(request.dialog);
            if (seen) {
                seen->findChild<QComboBox *>(QStringLiteral("comboWheelAction"))
                        ->setCurrentIndex(3); // "Zoom"
                seen->accept();
            }
            return QVariant(int(QDialog::Accepted));
        });
        QAction *command = ActionFactory::actionByName(QStringLiteral("Preferences..."));
        QVERIFY(command);
        command->trigger();
        QVERIFY(seen);
        QCOMPARE(PromptLog::instance().last().title, QStringLiteral("Preferences"));
        // Row 3 was picked, but what is stored is the value that the row carries, 2, the same as
        // in the row "wheel zooms" of the table above.
        QCOMPARE(Keys::WheelAction.read(), 2);
    }
};

// The test class uses Q_OBJECT inside a .cpp file, so the code that moc generates for it has to be
// included at the end, after the class is complete.
VARNEL_TEST_MAIN(TestPrefDialog)
#include "tst_prefdialog.moc"
