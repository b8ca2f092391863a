#pragma once

#include "prefvalue.h"

#include <QDialog>
#include <QMap>

class AutoUpdater;
class BaseView;
class KeyboardTab;
class QCheckBox;
class QComboBox;
class QLayout;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The preferences window (tabs General, File Types, Update, Keyboard), and the
// preference values that live for the whole run: they are loaded at start-up
// by initPrefs and change only there and when the dialog applies. The
// preferences command runs one dialog on its stack for one exec(); each
// choice is pending until Apply or OK writes it.
class PrefDialog : public QDialog
{
    Q_OBJECT

public:
    // imageView is told to read its preferences again after Apply; updater
    // runs "Check Now". Neither is owned; either may be null.
    PrefDialog(QWidget *parent, BaseView *imageView, AutoUpdater *updater);
    ~PrefDialog() override;

    // Loads the process-wide values; run once while the main window is built.
    static void initPrefs();

    // Tool id given to every picture shown; 0 = the most recently used.
    static int sceneDefaultTool() { return defaultToolId; }
    // Slideshow delay in milliseconds.
    static int slideIntervalMs() { return slideMs; }

    static inline PrefValue defaultTool;
    static inline PrefValue slideInterval;  // seconds, 1 to 20
    static inline PrefValue updateInterval; // days; negative = automatic checks off

    // The slideshow delays the dialog offers, in seconds.
    static constexpr int shortestSlide = 1;
    static constexpr int longestSlide = 20;

    // The message for the types whose desktop choice still names another
    // program (extensions with their dot). windowsWording names Explorer.
    static QString overrideWarning(const QStringList &extensions, bool windowsWording);

public slots:
    void onFileListItemChanged(QListWidgetItem *item);
    void onCheckAllStateChanged(int state);
    void onDefaultToolChanged(int index);
    void onWheelActionChanged(int index);
    void onShiftWheelActionChanged(int index);
    void onSlideIntervalChanged(int index);
    void onScrollBarsFullScreenChanged(int index);
    void onScrollBarsWindowedChanged(int index);
    void onMaxInitialZoomChanged(int index);
    void onConfirmDeleteChanged(bool checked);
    void onDropGpsChanged(bool checked);
    void onColourManagedChanged(bool checked);
    void onShiftArrowsChanged(bool checked);
    void onSlideRandomChanged(bool checked);
    void onSlideLoopChanged(bool checked);
    void onSlideSubfoldersChanged(bool checked);
    void onCheckForUpdatesChanged(int state);
    void onUpdateIntervalChanged(int index);
    void onCheckNowClicked(bool checked);
    void apply();
    void accept() override;
    void reject() override;

signals:
    // Apply turned colour management on or off: the pictures and cells on
    // show were decoded the other way.
    void colourManagementChanged();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *createGeneralTab();
    QWidget *createFileTypesTab();
    QWidget *createUpdateTab();
    // The delay with the slideshow's order, end and sub-folders below it.
    QLayout *createSlideshowOptions();
    // Fills fileTypes from the association store.
    void readAssociations();
    // The association step of Apply.
    void applyFileTypes();
    void syncCheckAll();
    static int comboValue(const QComboBox *combo, int index);

    QMap<int, QStringList> fileTypeExt; // file-type bit -> its primary extensions
    bool syncingCheckAll = false;
    PrefValue fileTypes;
    PrefValue scrollBarsFull;
    PrefValue scrollBarsWin;
    PrefValue confirmDelete; // 0 or 1
    PrefValue dropGps;       // 0 or 1: Save As leaves the GPS position out
    PrefValue colourManaged; // 0 or 1: pictures shown through their colour profile
    PrefValue followCopies;  // 0: views follow moved files, 1: copied ones too
    PrefValue maxInitialZoom;
    PrefValue wheelAction;
    PrefValue shiftWheelAction;

    BaseView *imageView;
    AutoUpdater *updater;

    QComboBox *comboSlideInterval = nullptr;
    QComboBox *comboWheelAction = nullptr;
    QComboBox *comboShiftWheelAction = nullptr;
    QComboBox *comboScrollBarsFull = nullptr;
    QComboBox *comboScrollBarsWin = nullptr;
    QComboBox *comboDefaultTool = nullptr;
    QComboBox *comboMaxZoom = nullptr;
    QComboBox *comboUpdateInterval = nullptr;
    QCheckBox *chkConfirmDelete = nullptr;
    QCheckBox *chkDropGps = nullptr;
    QCheckBox *chkColourManaged = nullptr;
    QComboBox *comboFollowViews = nullptr;
    QCheckBox *chkCheckAll = nullptr;
    QCheckBox *chkAutoUpdate = nullptr;
    QListWidget *listFileTypes = nullptr;
    QPushButton *buttonCheckNow = nullptr;

    // The slideshow's options beside its delay, and the browser's Shift+arrows
    // (each 0 or 1).
    PrefValue slideRandom;
    PrefValue slideLoop;
    PrefValue slideSubfolders;
    PrefValue shiftArrows;
    QCheckBox *chkSlideRandom = nullptr;
    QCheckBox *chkSlideLoop = nullptr;
    QCheckBox *chkSlideSubfolders = nullptr;
    QCheckBox *chkShiftArrows = nullptr;

    // The commands' keys (its own block: a tab of its own).
    KeyboardTab *keyboardTab = nullptr;

    static inline int defaultToolId = 0;
    static inline int slideMs = 2000;
};
