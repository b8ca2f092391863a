/*
 * Builds the preferences dialog and carries each setting between the store, a value with an
 * applied and a pending half, and a control. The controls' slots change the pending half; apply()
 * stores the settings whose halves differ and then makes them equal. OK applies and closes, Cancel
 * closes without applying. File types take another way: their bits are read from the system's
 * associations through FileAssoc and changed there, not in the settings. initPrefs() loads the
 * default tool, the slideshow delay and the update interval, which the tabs just show, so it has
 * to run before a dialog is built.
 */
#include "prefdialog.h"

#include "decode/colourmanager.h"

#include "base/prompts.h"
#include "base/settingskeys.h"
#include "browser/baseview.h"
#include "browser/thumb.h"
#include "decode/pictureformats.h"
#include "fileassoc.h"
#include "imageview/toolids.h"
#include "keyboardtab.h"
#include "update/autoupdater.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {
// The File Types rows' bits in the stored choice, in the rows' order.
QVector<int> fileTypeBits()
{
    // The order of PictureFormats::all() is also the order of the rows and the order in which
    // applyFileTypes() takes types away.
    QVector<int> bits;
    for (const PictureFormat &format : PictureFormats::all())
        bits.append(format.fileTypeBit);
    return bits;
}

// Every File Types row's bit together.
int allFileTypes()
{
    int bits = 0;
    for (const int bit : fileTypeBits())
        bits |= bit;
    return bits;
}

// "Prefs/ScrollBarsFull" and "Prefs/ScrollBarsWin".
constexpr int scrollAsNeeded = 0;
// These numbers are what apply() stores, so renumbering them would change the meaning of settings
// already saved.
constexpr int scrollNever = 1;
constexpr int scrollAlways = 2;

constexpr int zoomToFit = 10000; // "Prefs/MaxInitialZoom": always fit, whatever the size

// Made without a parent: the layout it is added to hands it to the tab, which then owns it.
QFrame *separator()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// A label naming a control, also to assistive technology (its buddy).
QLabel *labelFor(const QString &text, QWidget *buddy)
{
    auto *label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

QLabel *rightLabel(const QString &text, QWidget *buddy)
{
    QLabel *label = labelFor(text, buddy);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QComboBox *combo(const char *objectName)
{
    auto *box = new QComboBox;
    box->setObjectName(QLatin1String(objectName));
    return box;
}

void addItem(QComboBox *box, const QString &text, int value)
{
    // The number goes under Qt::UserRole, where select() and comboValue() look for it.
    box->addItem(QIcon(), text, value);
}

// Selects the item holding value; none (index -1) when no item does.
void select(QComboBox *box, int value)
{
    box->setCurrentIndex(box->findData(value, Qt::UserRole));
}

// With three types of bits 1, 2 and 4, the value 7 is checked, 5 is partly checked and 0 is
// unchecked.
Qt::CheckState checkAllState(int bits)
{
    if (bits == allFileTypes())
        return Qt::Checked;
    return bits != 0 ? Qt::PartiallyChecked : Qt::Unchecked;
}

// Message-box text: plain text with its line breaks, in the program's span.
QString boxText(const QString &plain)
{
    // Escaping comes first; the other way round the <br> tags would be escaped too and show up as
    // text.
    QString html = plain.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return QLatin1String("<span style='font-weight: normal'>") + html + QLatin1String("</span>");
}
} // namespace

PrefDialog::PrefDialog(QWidget *parent, BaseView *view, AutoUpdater *checker)
    : QDialog(parent)
    , imageView(view)
    , updater(checker)
{
    auto *tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("tabWidget"));
    tabs->addTab(createGeneralTab(), tr("General"));
    tabs->addTab(createFileTypesTab(), tr("File Types"));
    tabs->addTab(createUpdateTab(), tr("Update"));
    keyboardTab = new KeyboardTab;
    keyboardTab->setObjectName(QStringLiteral("keyboardTab"));
    tabs->addTab(keyboardTab, tr("Keyboard"));
    tabs->setCurrentIndex(0);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel
                                                 | QDialogButtonBox::Apply,
                                         Qt::Horizontal);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::rejected, this, &PrefDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, this, &PrefDialog::accept);
    // The Apply button triggers neither accepted() nor rejected(), so its own click is connected.
    connect(buttons->button(QDialogButtonBox::Apply),
            &QPushButton::clicked,
            this,
            &PrefDialog::apply);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);

    setWindowTitle(tr("Preferences"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // closeEvent() saves this. When nothing usable is stored, restoreGeometry() changes nothing
    // and the dialog keeps its natural size.
    restoreGeometry(Keys::PrefDialogGeometry.read());
}

PrefDialog::~PrefDialog() = default;

void PrefDialog::initPrefs()
{
    const int tool = Keys::DefaultTool.read();
    defaultTool.set(tool);
    defaultToolId = tool;

    // A value edited by hand outside the offered delays would give a
    // slideshow without pause (0) or none at all (negative).
    const int seconds = qBound(shortestSlide, Keys::SlideInterval.read(), longestSlide);
    // Both halves get the bounded value, so apply() sees no change and the number in the store
    // stays as it was until the user picks another delay.
    slideInterval.set(seconds);
    // Kept in milliseconds: 5 seconds become 5000. apply() has to update it in the same way when
    // the delay changes.
    slideMs = seconds * 1000;

    // The number holds two things: its size is the interval in days and a minus sign means that
    // checking is off.
    updateInterval.set(Keys::UpdateInterval.read());

    Thumb::initThumbMetrics(Thumb::standardSize);
}

int PrefDialog::comboValue(const QComboBox *box, int index)
{
    // An index of -1 has no data and gives 0, which cannot be told from an item that holds 0.
    return box->itemData(index, Qt::UserRole).toInt();
}

QWidget *PrefDialog::createGeneralTab()
{
    auto *tab = new QWidget;
    auto *grid = new QGridLayout(tab);

    comboSlideInterval = combo("comboSlideInterval");
    // Both ends are included, so every delay that initPrefs() lets through has an item to show it.
    for (int seconds = shortestSlide; seconds <= longestSlide; ++seconds)
        addItem(comboSlideInterval, tr("%1 seconds").arg(seconds), seconds);

    comboWheelAction = combo("comboWheelAction");
    comboShiftWheelAction = combo("comboShiftWheelAction");
    // Both wheel settings offer the same actions, so an action added here is open to the plain and
    // the Shift wheel alike.
    for (QComboBox *box : {comboWheelAction, comboShiftWheelAction}) {
        addItem(box, tr("Scroll Vertically"), WheelAction::ScrollVertically);
        addItem(box, tr("Scroll Horizontally"), WheelAction::ScrollHorizontally);
        addItem(box, tr("Next/Previous Image"), WheelAction::NextPrevious);
        addItem(box, tr("Zoom"), WheelAction::Zoom);
        addItem(box, tr("Rotate"), WheelAction::Rotate);
    }

    comboScrollBarsFull = combo("comboScrollBarsFull");
    comboScrollBarsWin = combo("comboScrollBarsWin");
    for (QComboBox *box : {comboScrollBarsFull, comboScrollBarsWin}) {
        addItem(box, tr("As Needed"), scrollAsNeeded);
        addItem(box, tr("Never"), scrollNever);
        addItem(box, tr("Always"), scrollAlways);
    }

    comboDefaultTool = combo("comboDefaultTool");
    // ToolId::None is stored like a tool of its own and stands for whichever tool was used last.
    addItem(comboDefaultTool, tr("Most Recently Used"), ToolId::None);
    addItem(comboDefaultTool, tr("Zoom Tool"), ToolId::Zoom);
    addItem(comboDefaultTool, tr("Rotate Tool"), ToolId::Rotate);
    addItem(comboDefaultTool, tr("Crop Tool"), ToolId::Crop);
    addItem(comboDefaultTool, tr("Move Tool"), ToolId::Move);

    comboMaxZoom = combo("comboMaxZoom");
    for (int percent : {100, 110, 125, 150, 175, 200, 225, 250, 300, 400, 500})
        addItem(comboMaxZoom, tr("%1%").arg(percent), percent);
    // Shares one setting with the percentages. The largest of them is 500, so 10000 cannot be
    // mistaken for one.
    addItem(comboMaxZoom, tr("Always Zoom to Fit"), zoomToFit);

    chkConfirmDelete = new QCheckBox(tr("Ask for confirmation before deleting files"));
    chkConfirmDelete->setObjectName(QStringLiteral("chkConfirmDelete"));
    chkDropGps = new QCheckBox(tr("Leave out the GPS position when saving pictures"));
    chkDropGps->setObjectName(QStringLiteral("chkDropGps"));
    chkColourManaged = new QCheckBox(tr("Show pictures in the colours of their colour profile"));
    chkColourManaged->setObjectName(QStringLiteral("chkColourManaged"));
    chkShiftArrows = new QCheckBox(tr("Shift+arrow keys extend the selection in the Browser View"));
    chkShiftArrows->setObjectName(QStringLiteral("chkShiftArrows"));
    // Yes/no settings are held as 0 or 1, so that they use the same two halves and the same
    // write() in apply() as the numbers.
    shiftArrows.set(Keys::ShiftArrowsExtend.read() ? 1 : 0);
    chkShiftArrows->setChecked(shiftArrows.pending != 0);
    // clicked() is not sent by setChecked(), so filling the box from code never counts as a change
    // by the user.
    connect(chkShiftArrows, &QCheckBox::clicked, this, &PrefDialog::onShiftArrowsChanged);
    comboFollowViews = combo("comboFollowViews");
    addItem(comboFollowViews, tr("Moved files"), 0);
    addItem(comboFollowViews, tr("Moved and copied files"), 1);

    // At the delay's height, above the slideshow's options below it.
    QLabel *slideLabel = rightLabel(tr("Slideshow Delay:"), comboSlideInterval);
    slideLabel->setMinimumHeight(comboSlideInterval->sizeHint().height());
    grid->addWidget(slideLabel, 0, 0, Qt::AlignRight | Qt::AlignTop);
    // This call also places comboSlideInterval, which therefore has to exist by now.
    grid->addLayout(createSlideshowOptions(), 0, 1);
    grid->addWidget(separator(), 1, 0, 1, 2);
    grid->addWidget(rightLabel(tr("Mouse Wheel:"), comboWheelAction), 2, 0);
    grid->addWidget(comboWheelAction, 2, 1);
    grid->addWidget(rightLabel(tr("Shift+Mouse Wheel:"), comboShiftWheelAction), 3, 0);
    grid->addWidget(comboShiftWheelAction, 3, 1);
    grid->addWidget(separator(), 4, 0, 1, 2);
    grid->addWidget(new QLabel(tr("Display Scrollbars")), 5, 0, 1, 2);
    // The two rows below the heading are named by their own labels; the
    // heading says what they are about.
    for (QComboBox *box : {comboScrollBarsFull, comboScrollBarsWin})
        box->setAccessibleDescription(tr("Display Scrollbars"));
    grid->addWidget(rightLabel(tr("In Full Screen:"), comboScrollBarsFull), 6, 0);
    grid->addWidget(comboScrollBarsFull, 6, 1);
    grid->addWidget(rightLabel(tr("In Window:"), comboScrollBarsWin), 7, 0);
    grid->addWidget(comboScrollBarsWin, 7, 1);
    grid->addWidget(separator(), 8, 0, 1, 2);
    grid->addWidget(rightLabel(tr("Default Tool:"), comboDefaultTool), 9, 0);
    grid->addWidget(comboDefaultTool, 9, 1);
    grid->addWidget(separator(), 10, 0, 1, 2);
    auto *zoomRow = new QHBoxLayout;
    zoomRow->addWidget(labelFor(tr("Maximum zoom on first display:"), comboMaxZoom));
    zoomRow->addWidget(comboMaxZoom);
    grid->addLayout(zoomRow, 11, 0, 1, 2);
    grid->addWidget(separator(), 12, 0, 1, 2);
    grid->addWidget(chkConfirmDelete, 13, 0, 1, 2);
    grid->addWidget(chkDropGps, 14, 0, 1, 2);
    grid->addWidget(chkColourManaged, 15, 0, 1, 2);
    grid->addWidget(chkShiftArrows, 16, 0, 1, 2);
    auto *followRow = new QHBoxLayout;
    followRow->addWidget(labelFor(tr("Remembered views follow:"), comboFollowViews));
    followRow->addWidget(comboFollowViews);
    grid->addLayout(followRow, 17, 0, 1, 2);
    // The last row takes all the spare height and keeps the others together at the top. A row
    // added below it has to take over this stretch.
    grid->setRowStretch(17, 2);
    grid->setColumnStretch(1, 2);

    // What the store holds sets both halves; the combos show it.
    wheelAction.set(Keys::WheelAction.read());
    shiftWheelAction.set(Keys::ShiftWheelAction.read());
    scrollBarsFull.set(Keys::ScrollBarsFull.read());
    scrollBarsWin.set(Keys::ScrollBarsWin.read());
    maxInitialZoom.set(Keys::MaxInitialZoomPercent.read());
    confirmDelete.set(Keys::ConfirmDelete.read() ? 1 : 0);
    dropGps.set(Keys::DropGpsOnSave.read() ? 1 : 0);
    colourManaged.set(Keys::ColourManaged.read() ? 1 : 0);
    followCopies.set(Keys::FollowCopies.read() ? 1 : 0);

    // A stored number that no item offers leaves its combo empty, but the pending half still holds
    // it, so it is not overwritten unless the user picks an item.
    select(comboSlideInterval, slideInterval.pending);
    select(comboWheelAction, wheelAction.pending);
    select(comboShiftWheelAction, shiftWheelAction.pending);
    select(comboScrollBarsFull, scrollBarsFull.pending);
    select(comboScrollBarsWin, scrollBarsWin.pending);
    select(comboDefaultTool, defaultTool.pending);
    select(comboMaxZoom, maxInitialZoom.pending);
    chkConfirmDelete->setChecked(confirmDelete.pending != 0);
    chkDropGps->setChecked(dropGps.pending != 0);
    chkColourManaged->setChecked(colourManaged.pending != 0);
    select(comboFollowViews, followCopies.pending);

    // Only now, so that building the tab runs no slot.
    const auto changed = QOverload<int>::of(&QComboBox::currentIndexChanged);
    connect(comboSlideInterval, changed, this, &PrefDialog::onSlideIntervalChanged);
    connect(comboWheelAction, changed, this, &PrefDialog::onWheelActionChanged);
    connect(comboShiftWheelAction, changed, this, &PrefDialog::onShiftWheelActionChanged);
    connect(comboScrollBarsFull, changed, this, &PrefDialog::onScrollBarsFullScreenChanged);
    connect(comboScrollBarsWin, changed, this, &PrefDialog::onScrollBarsWindowedChanged);
    connect(comboDefaultTool, changed, this, &PrefDialog::onDefaultToolChanged);
    connect(comboMaxZoom, changed, this, &PrefDialog::onMaxInitialZoomChanged);
    connect(chkConfirmDelete, &QCheckBox::clicked, this, &PrefDialog::onConfirmDeleteChanged);
    connect(chkDropGps, &QCheckBox::clicked, this, &PrefDialog::onDropGpsChanged);
    connect(chkColourManaged, &QCheckBox::clicked, this, &PrefDialog::onColourManagedChanged);
    // Does the work of a slot: itemData() reads Qt::UserRole unless told otherwise, which here
    // holds 0 for moved files and 1 for copies as well.
    connect(comboFollowViews, changed, this, [this](int index) {
        followCopies.pending = comboFollowViews->itemData(index).toInt();
    });
    return tab;
}

// The returned layout has no parent yet. The caller's addLayout() takes it over and gives the
// controls in it their parent widget.
QLayout *PrefDialog::createSlideshowOptions()
{
    chkSlideRandom = new QCheckBox(tr("In random order"));
    chkSlideRandom->setObjectName(QStringLiteral("chkSlideRandom"));
    chkSlideLoop = new QCheckBox(tr("Begin again after the last picture"));
    chkSlideLoop->setObjectName(QStringLiteral("chkSlideLoop"));
    chkSlideSubfolders = new QCheckBox(tr("With the pictures of the sub-folders"));
    chkSlideSubfolders->setObjectName(QStringLiteral("chkSlideSubfolders"));
    slideRandom.set(Keys::SlideRandom.read() ? 1 : 0);
    slideLoop.set(Keys::SlideLoop.read() ? 1 : 0);
    slideSubfolders.set(Keys::SlideSubfolders.read() ? 1 : 0);
    chkSlideRandom->setChecked(slideRandom.pending != 0);
    chkSlideLoop->setChecked(slideLoop.pending != 0);
    chkSlideSubfolders->setChecked(slideSubfolders.pending != 0);
    connect(chkSlideRandom, &QCheckBox::clicked, this, &PrefDialog::onSlideRandomChanged);
    connect(chkSlideLoop, &QCheckBox::clicked, this, &PrefDialog::onSlideLoopChanged);
    connect(chkSlideSubfolders, &QCheckBox::clicked, this, &PrefDialog::onSlideSubfoldersChanged);

    auto *column = new QVBoxLayout;
    column->addWidget(comboSlideInterval);
    column->addWidget(chkSlideRandom);
    column->addWidget(chkSlideLoop);
    column->addWidget(chkSlideSubfolders);
    return column;
}

void PrefDialog::onSlideRandomChanged(bool checked)
{
    // As in the other check box slots, just the pending half changes; nothing is stored and no
    // slideshow is affected before apply().
    slideRandom.pending = checked ? 1 : 0;
}

void PrefDialog::onSlideLoopChanged(bool checked)
{
    slideLoop.pending = checked ? 1 : 0;
}

void PrefDialog::onSlideSubfoldersChanged(bool checked)
{
    slideSubfolders.pending = checked ? 1 : 0;
}

void PrefDialog::onShiftArrowsChanged(bool checked)
{
    shiftArrows.pending = checked ? 1 : 0;
}

QWidget *PrefDialog::createFileTypesTab()
{
    // A type of several MIME types is associated extension by extension.
    fileTypeExt.clear();
    // The first format.associated suffixes are the ones that count. With three suffixes and a
    // count of 2, the third is neither asked about nor changed. Each format needs a bit of its
    // own, as a second insert() under the same bit would replace the first list.
    for (const PictureFormat &format : PictureFormats::all())
        fileTypeExt.insert(format.fileTypeBit, format.dottedSuffixes().mid(0, format.associated));
    // Has to come after fileTypeExt is filled: a bit without extensions is never reported as
    // associated, so every row would start unchecked. The rows below need its result.
    readAssociations();

    auto *tab = new QWidget;
    auto *box = new QVBoxLayout(tab);
    listFileTypes = new QListWidget;
    listFileTypes->setObjectName(QStringLiteral("listFileTypes"));
    // Item views read no buddy label: the list is named itself.
    listFileTypes->setAccessibleName(tr("File types"));
    box->addWidget(labelFor(tr("Make %1 the Default Viewer for the following file types:")
                                    .arg(QLatin1String("Varnel")),
                            listFileTypes));
    box->addWidget(listFileTypes);
    chkCheckAll = new QCheckBox(tr("Select/Deselect All"));
    chkCheckAll->setObjectName(QStringLiteral("chkCheckAll"));
    box->addWidget(chkCheckAll);

    for (const PictureFormat &format : PictureFormats::all()) {
        const int bit = format.fileTypeBit;
        // Passing the list to the constructor also adds the item to it, in the order of the
        // formats.
        auto *item = new QListWidgetItem(PictureFormats::fileTypeText(format), listFileTypes);
        // The row carries its bit, so the slots need no link between row numbers and formats.
        item->setData(Qt::UserRole, bit);
        // Setting the check state is also what gives the row its check box.
        item->setData(Qt::CheckStateRole, (fileTypes.applied & bit) ? Qt::Checked : Qt::Unchecked);
    }
    // The third state can show that some types are chosen and others are not.
    // onCheckAllStateChanged() keeps a click from choosing it.
    chkCheckAll->setTristate(true);
    chkCheckAll->setCheckState(checkAllState(fileTypes.pending));

    // Connected after the rows are filled, since each setData() above would otherwise run the slot
    // and change the pending bits.
    connect(listFileTypes, &QListWidget::itemChanged, this, &PrefDialog::onFileListItemChanged);
    connect(chkCheckAll, &QCheckBox::stateChanged, this, &PrefDialog::onCheckAllStateChanged);
    return tab;
}

QWidget *PrefDialog::createUpdateTab()
{
    auto *tab = new QWidget;
    auto *box = new QVBoxLayout(tab);

    // Without an updater program the system's package manager brings new
    // versions; the controls stay as stored, and disabled.
    const bool canUpdate = updater && updater->available();
    if (!canUpdate) {
        auto *note = new QLabel(tr("%1 is updated through your system's package manager.")
                                        .arg(QLatin1String("Varnel")));
        note->setObjectName(QStringLiteral("labelPackageManager"));
        note->setWordWrap(true);
        box->addWidget(note);
    }

    chkAutoUpdate = new QCheckBox(tr("Automatically check for updates"));
    chkAutoUpdate->setObjectName(QStringLiteral("chkAutoUpdate"));
    box->addWidget(chkAutoUpdate);

    auto *row = new QHBoxLayout;
    comboUpdateInterval = combo("comboUpdateInterval");
    row->addWidget(labelFor(tr("Check Every:"), comboUpdateInterval));
    addItem(comboUpdateInterval, tr("Day"), 1);
    addItem(comboUpdateInterval, tr("Week"), 7);
    addItem(comboUpdateInterval, tr("Month"), 30);
    addItem(comboUpdateInterval, tr("3 Months"), 90);
    row->addWidget(comboUpdateInterval);
    row->addStretch();
    box->addLayout(row);
    box->addWidget(separator());

    buttonCheckNow = new QPushButton(tr("Check Now"));
    buttonCheckNow->setObjectName(QStringLiteral("buttonCheckNow"));
    buttonCheckNow->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    box->addWidget(buttonCheckNow);
    box->addStretch(1);
    // All three share a window now that the layouts have given them a parent, which setTabOrder()
    // needs. The focus goes from the button to the check box and on to the interval.
    setTabOrder(buttonCheckNow, chkAutoUpdate);
    setTabOrder(chkAutoUpdate, comboUpdateInterval);

    // 7 checks the box and selects Week; -7 leaves the box unchecked and shows Week greyed out, so
    // the chosen interval is not lost while checking is off.
    const int days = updateInterval.pending;
    if (days < 0) {
        comboUpdateInterval->setEnabled(false);
        select(comboUpdateInterval, -days);
    } else {
        chkAutoUpdate->setChecked(true);
        select(comboUpdateInterval, days);
    }
    // Comes after the stored interval has been shown, because it must win over the enabled state
    // chosen there.
    if (!canUpdate) {
        chkAutoUpdate->setEnabled(false);
        comboUpdateInterval->setEnabled(false);
        buttonCheckNow->setEnabled(false);
    }

    connect(chkAutoUpdate, &QCheckBox::stateChanged, this, &PrefDialog::onCheckForUpdatesChanged);
    connect(comboUpdateInterval,
            QOverload<int>::of(&QComboBox::currentIndexChanged),
            this,
            &PrefDialog::onUpdateIntervalChanged);
    connect(buttonCheckNow, &QPushButton::clicked, this, &PrefDialog::onCheckNowClicked);
    return tab;
}

void PrefDialog::onDefaultToolChanged(int index)
{
    // As in the other combo slots, the item's number and not its position is kept, so items can be
    // reordered without changing what is stored.
    defaultTool.pending = comboValue(comboDefaultTool, index);
}

void PrefDialog::onWheelActionChanged(int index)
{
    wheelAction.pending = comboValue(comboWheelAction, index);
}

void PrefDialog::onShiftWheelActionChanged(int index)
{
    shiftWheelAction.pending = comboValue(comboShiftWheelAction, index);
}

void PrefDialog::onSlideIntervalChanged(int index)
{
    slideInterval.pending = comboValue(comboSlideInterval, index);
}

void PrefDialog::onScrollBarsFullScreenChanged(int index)
{
    scrollBarsFull.pending = comboValue(comboScrollBarsFull, index);
}

void PrefDialog::onScrollBarsWindowedChanged(int index)
{
    scrollBarsWin.pending = comboValue(comboScrollBarsWin, index);
}

void PrefDialog::onMaxInitialZoomChanged(int index)
{
    maxInitialZoom.pending = comboValue(comboMaxZoom, index);
}

void PrefDialog::onConfirmDeleteChanged(bool checked)
{
    confirmDelete.pending = checked ? 1 : 0;
}

void PrefDialog::onDropGpsChanged(bool checked)
{
    dropGps.pending = checked ? 1 : 0;
}

void PrefDialog::onColourManagedChanged(bool checked)
{
    colourManaged.pending = checked ? 1 : 0;
}

void PrefDialog::onCheckForUpdatesChanged(int state)
{
    // The interval can be chosen only while checking is on, and onUpdateIntervalChanged() relies
    // on that.
    comboUpdateInterval->setEnabled(state != 0);
    // A stored interval that no item offers (0 checks at every start) leaves
    // the combo empty; then the default interval is what the box turns on or
    // off, so that unchecking stores a negative value.
    if (comboUpdateInterval->currentIndex() < 0) {
        // Keeps select() from running onUpdateIntervalChanged(), so the pending value is set in
        // one place, below, with the right sign.
        const QSignalBlocker quiet(comboUpdateInterval);
        select(comboUpdateInterval, Keys::UpdateInterval.fallback);
    }
    const int days = comboValue(comboUpdateInterval, comboUpdateInterval->currentIndex());
    // With Week selected this gives 7 when the box is checked and -7 when it is not, the form that
    // createUpdateTab() reads back.
    updateInterval.pending = state != 0 ? days : -days;
}

void PrefDialog::onUpdateIntervalChanged(int index)
{
    // Positive without a test of the check box, as the combo is disabled while the box is
    // unchecked.
    updateInterval.pending = comboValue(comboUpdateInterval, index);
}

void PrefDialog::onCheckNowClicked(bool)
{
    if (updater)
        updater->checkForUpdates(false, false);
}

void PrefDialog::readAssociations()
{
    FileAssoc assoc;
    int bits = 0;
    for (const int bit : fileTypeBits()) {
        const QStringList exts = fileTypeExt.value(bit);
        // A type counts as ours only when all its extensions are: with .jpg associated and .jpeg
        // not, the row is unchecked, and checking it associates both.
        const bool all = std::all_of(exts.begin(), exts.end(), [&assoc](const QString &ext) {
            return assoc.isAssociated(ext);
        });
        // std::all_of() is true for an empty list, so a type without extensions has to be ruled
        // out here.
        if (all && !exts.isEmpty())
            bits |= bit;
    }
    // Sets both halves, so choices that were pending are replaced by what the system reports.
    fileTypes.set(bits);
}

void PrefDialog::syncCheckAll()
{
    // setCheckState() runs onCheckAllStateChanged() before it returns. Without the flag,
    // unchecking one row would set the box to partly checked, which that slot turns into checked,
    // and all rows would be checked again.
    syncingCheckAll = true;
    chkCheckAll->setCheckState(checkAllState(fileTypes.pending));
    syncingCheckAll = false;
}

void PrefDialog::onFileListItemChanged(QListWidgetItem *item)
{
    const int bit = item->data(Qt::UserRole).toInt();
    // Changes the bit of this row alone: unchecking the row of bit 2 turns 7 into 5.
    if (item->checkState() == Qt::Checked)
        fileTypes.pending |= bit;
    else
        fileTypes.pending &= ~bit;
    syncCheckAll();
}

void PrefDialog::onCheckAllStateChanged(int state)
{
    if (syncingCheckAll)
        return;
    // A click on an unchecked three-state box leads to partly checked first. That state is for
    // display, so the click is taken as "select all".
    if (state == Qt::PartiallyChecked) {
        chkCheckAll->setCheckState(Qt::Checked); // comes back here as checked
        return;
    }
    // Each row that changes runs onFileListItemChanged(), which updates its pending bit and the
    // box. The box may show partly checked during the loop and is right again after the last row.
    for (int i = 0; i < listFileTypes->count(); ++i)
        listFileTypes->item(i)->setCheckState(Qt::CheckState(state));
}

// The message is put together from an opening, the extensions and a closing part. The name is
// filled into each part before it is joined, so a percent sign in an extension would not be taken
// for a placeholder.
QString PrefDialog::overrideWarning(const QStringList &extensions, bool windowsWording)
{
    const QString name = QStringLiteral("Varnel");
    QString text;
    if (windowsWording)
        text = tr("%1 has been set as the 'Default Viewer' for the selected file types.\n\n"
                  "Unfortunately a different Viewer has been set as the preferred viewer for "
                  "Microsoft Windows Explorer for ")
                       .arg(name);
    else
        text = tr("%1 has been set as the 'Default Viewer' for the selected file types.\n\n"
                  "Unfortunately a different Viewer has been set as the preferred viewer of "
                  "your desktop for ")
                       .arg(name);

    // Takes a copy, because remove() changes the string it is called on: ".jpg" is shown as "jpg".
    auto bare = [](QString ext) { return ext.remove(QLatin1Char('.')); };
    // One extension reads "the file type jpg", two read "the file types: jpg, png".
    if (extensions.size() == 1) {
        text += tr("the file type ") + bare(extensions.first());
    } else {
        text += tr("the file types: ");
        for (int i = 0; i < extensions.size(); ++i)
            text += (i > 0 ? QStringLiteral(", ") : QString()) + bare(extensions.at(i));
    }

    // This part begins with the full stop that ends the sentence with the extensions, so the
    // opening must not bring its own.
    if (windowsWording)
        text += tr(".\n\nThis setting will override the 'Default Viewer' setting. %1 does not "
                   "have permission to change or delete the Windows Explorer setting.\n\n"
                   "If you wish to use %1 as the preferred viewer for the above file type(s), "
                   "please set the preference from within Windows Explorer. We apologise for "
                   "the inconvenience.")
                        .arg(name);
    else
        text += tr(".\n\nThis setting will override the 'Default Viewer' setting. %1 does not "
                   "have permission to change or delete the setting of your desktop.\n\n"
                   "If you wish to use %1 as the preferred viewer for the above file type(s), "
                   "please set the preference in the settings of your desktop. We apologise "
                   "for the inconvenience.")
                        .arg(name);
    return text;
}

void PrefDialog::applyFileTypes()
{
    FileAssoc assoc;
    QStringList toAdd;
    int code = 0;
    // Removals first, in bit order; a failed one stops the step.
    for (const int bit : fileTypeBits()) {
        // The exclusive or leaves the bits that differ. With 6 applied and 5 pending it gives 3:
        // bit 1 is to be added, bit 2 to be removed, and bit 4 is skipped.
        if (((fileTypes.pending ^ fileTypes.applied) & bit) == 0)
            continue;
        const QStringList exts = fileTypeExt.value(bit);
        if (fileTypes.pending & bit) {
            // Additions are only collected here, so that one associateAll() call handles them
            // together after the removals.
            toAdd.append(exts);
            continue;
        }
        for (const QString &ext : exts) {
            code = assoc.unassociate(ext);
            if (code != 0)
                break;
        }
        // The break above leaves just the loop over the extensions; this one stops the remaining
        // types as well.
        if (code != 0)
            break;
    }
    // Nothing is added when a removal failed, so the code reported below is that of the first
    // failure.
    if (code == 0 && !toAdd.isEmpty())
        code = assoc.associateAll(toAdd);

    // 0 means all was done and the halves become equal. With 1 they stay different, so the next
    // Apply goes through the same types again, including any already changed. Any other code shows
    // the override message and goes back to what the system reports.
    if (code == 0) {
        fileTypes.applied = fileTypes.pending;
    } else if (code == 1) {
        // The next Apply tries again: nothing is marked applied.
        Prompts::critical(this, tr("Error"), boxText(tr("Error: could not write to registry")));
    } else {
#ifdef Q_OS_WIN
        const bool windowsWording = true;
#else
        const bool windowsWording = false;
#endif
        Prompts::information(this, tr("Problem"), boxText(overrideWarning(toAdd, windowsWording)));
        // Some of the types may have been changed before the step ended, so the real state is read
        // again instead of being worked out from the choices.
        readAssociations();
        for (int i = 0; i < listFileTypes->count(); ++i) {
            QListWidgetItem *item = listFileTypes->item(i);
            const int bit = item->data(Qt::UserRole).toInt();
            // A row that flips here runs onFileListItemChanged(), which sets the pending bit to
            // the value just read.
            item->setCheckState((fileTypes.applied & bit) ? Qt::Checked : Qt::Unchecked);
        }
        fileTypes.pending = fileTypes.applied;
        syncCheckAll();
    }
}

void PrefDialog::apply()
{
    // Whatever the association step ends in, the other preferences are applied.
    if (fileTypes.isChanged())
        applyFileTypes();

    bool viewPrefsChanged = false;
    bool colourChanged = false;
    {
        QSettings settings;
        // Returns whether the setting changed, so that callers can act on it. A setting the user
        // leaves alone is not written, and a key missing from the store stays missing.
        auto write = [&settings](PrefValue &value, const QString &key) {
            if (!value.isChanged())
                return false;
            settings.setValue(key, value.pending);
            value.applied = value.pending;
            return true;
        };
        // defaultToolId is a separate copy of the applied value, first set by initPrefs(), and has
        // to follow each change.
        if (write(defaultTool, Keys::DefaultTool.key()))
            defaultToolId = defaultTool.applied;
        if (write(slideInterval, Keys::SlideInterval.key()))
            slideMs = slideInterval.applied * 1000;
        // The |= matters: it calls write() each time, whereas || would skip the remaining settings
        // once one had changed.
        viewPrefsChanged |= write(wheelAction, Keys::WheelAction.key());
        viewPrefsChanged |= write(shiftWheelAction, Keys::ShiftWheelAction.key());
        viewPrefsChanged |= write(scrollBarsFull, Keys::ScrollBarsFull.key());
        viewPrefsChanged |= write(scrollBarsWin, Keys::ScrollBarsWin.key());
        viewPrefsChanged |= write(maxInitialZoom, Keys::MaxInitialZoomPercent.key());
        write(updateInterval, Keys::UpdateInterval.key());
        // Written under another key constant than the ConfirmDelete that createGeneralTab() reads,
        // so a change to one has to consider the other.
        write(confirmDelete, Keys::ConfirmDeleteWritten.key()); // the int 0 or 1
        write(dropGps, Keys::DropGpsOnSave.key());              // the int 0 or 1; Save As reads it
        colourChanged = write(colourManaged, Keys::ColourManaged.key()); // the int 0 or 1
        write(followCopies, Keys::FollowCopies.key()); // the int 0 or 1; read when a picture opens
        if (colourChanged)
            ColourManager::setEnabled(colourManaged.applied != 0);
        // Read where they are used: the next slideshow, the next Shift+arrow.
        write(slideRandom, Keys::SlideRandom.key());
        write(slideLoop, Keys::SlideLoop.key());
        write(slideSubfolders, Keys::SlideSubfolders.key());
        write(shiftArrows, Keys::ShiftArrowsExtend.key());
    } // written before the image view reads them back
    if (viewPrefsChanged && imageView)
        imageView->loadPrefs();
    // The window takes the new keys at once.
    keyboardTab->apply();
    // Sent last, when the setting is stored and ColourManager has been switched, so receivers that
    // ask either one find the new state.
    if (colourChanged)
        emit colourManagementChanged();
}

void PrefDialog::accept()
{
    apply();
    // Has to be set before close(), because closeEvent() hands result() on to done().
    setResult(QDialog::Accepted);
    close();
}

void PrefDialog::reject()
{
    // Pending changes are not stored on this way out; apply() is not called.
    setResult(QDialog::Rejected);
    close();
}

// OK, Cancel, Escape and the title bar all end here.
void PrefDialog::closeEvent(QCloseEvent *event)
{
    // Saved however the dialog is closed, so its size and place are kept after Cancel too.
    Keys::PrefDialogGeometry.write(saveGeometry());
    // done() reports the result that accept() or reject() has set and ends a running exec(). The
    // base class's closeEvent() is not used, because it would call reject() and turn an accepted
    // dialog into a rejected one.
    QDialog::done(result());
    event->accept();
}
