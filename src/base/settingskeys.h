#pragma once

#include <QByteArray>
#include <QDate>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

// One key of the settings store with the default its read site passes. Each
// read or write makes a short-lived QSettings of the organisation and
// application that the main window set on the application object.
template<typename T>
struct SettingKey
{
    const char *name;
    T fallback;

    QString key() const { return QString::fromLatin1(name); }
    T read() const
    {
        return QSettings().value(key(), QVariant::fromValue(fallback)).template value<T>();
    }
    bool isSet() const { return QSettings().contains(key()); }
    void write(const T &value) const { QSettings().setValue(key(), QVariant::fromValue(value)); }
    void remove() const { QSettings().remove(key()); }
};

// Every key the program keeps in its settings store, with its default. Where two
// read sites pass different defaults (or types) for one key, each has its entry.
namespace Keys {

// Preferences
inline const SettingKey<int> DefaultTool {"Prefs/DefaultTool", 0};
inline const SettingKey<int> SlideInterval {"Prefs/SlideInterval", 2};   // seconds
inline const SettingKey<int> UpdateInterval {"Prefs/UpdateInterval", 7}; // days, < 0 = off
inline const SettingKey<int> WheelAction {"Prefs/WheelAction", 8};
inline const SettingKey<int> ShiftWheelAction {"Prefs/ShiftWheelAction", 16};
inline const SettingKey<int> ScrollBarsFull {"Prefs/ScrollBarsFull", 1};
inline const SettingKey<int> ScrollBarsWin {"Prefs/ScrollBarsWin", 0};
inline const SettingKey<int> MaxInitialZoomPercent {"Prefs/MaxInitialZoom", 125}; // dialog
inline const SettingKey<double> MaxInitialZoom {"Prefs/MaxInitialZoom", 125.0};   // image view
inline const SettingKey<bool> ConfirmDelete {"Prefs/ConfirmDelete", true};
// Shift with the arrow keys extends the Browser View's selection; off, they
// do nothing, as they always did.
inline const SettingKey<bool> ShiftArrowsExtend {"Prefs/ShiftArrowsExtend", false};
inline const SettingKey<int> ConfirmDeleteWritten {"Prefs/ConfirmDelete",
                                                   1}; // Apply writes 0 or 1; read as a bool
inline const SettingKey<bool> OpenMostRecent {"Prefs/OpenMostRecent", true};
inline const SettingKey<bool> DropGpsOnSave {"Prefs/DropGpsOnSave",
                                             true}; // Save As leaves the position out
// The slideshow: in random order (each picture once a round), begin again
// at the end or stop there, and the pictures of the sub-folders too.
inline const SettingKey<bool> SlideRandom {"Prefs/SlideRandom", false};
inline const SettingKey<bool> SlideLoop {"Prefs/SlideLoop", true};
inline const SettingKey<bool> SlideSubfolders {"Prefs/SlideSubfolders", false};
inline const SettingKey<bool> ColourManaged {"Prefs/ColourManaged",
                                             true}; // pictures shown through their colour profile
// A picture without a view of its own takes the view of a copy of it whose
// file is still there; off, only of one whose file is gone (a move).
inline const SettingKey<bool> FollowCopies {"Prefs/FollowCopies", false};

// Window and dialog geometry
inline const SettingKey<QByteArray> PrefDialogGeometry {"PrefDialog/Geometry", QByteArray()};
inline const SettingKey<QByteArray> HelpGeometry {"Help/Geometry", QByteArray()};
inline const SettingKey<QByteArray> MainWindowGeometry {"MainWindow/Geometry", QByteArray()};
inline const SettingKey<int> MainWindowToolbars {"MainWindow/Toolbars",
                                                 1}; // bit 0 tool bar, bit 1 status bar
inline const SettingKey<bool> ShowPictureInfo {"MainWindow/PictureInfo",
                                               false}; // the Image View's info line
inline const SettingKey<bool> ShowMetadataPanel {"MainWindow/MetadataPanel",
                                                 false}; // the metadata dock

// Recent files and folders
inline const SettingKey<QStringList> RecentFileList {"RecentFileList", QStringList()};
inline const SettingKey<bool> ShowRecentFilePaths {"ShowRecentFilePaths",
                                                   false}; // the int 0 where read
inline const SettingKey<QString> RecentDirectory {"RecentDirectory", QString()};

// Tools, listings, hints
inline const SettingKey<int> MRUTool {"MRUTool", 16};
inline const SettingKey<int> SortOrder {"SortOrder", 16}; // QDir::SortFlags bits
// The orders beyond name and date (ListingOrder::Kind; 0: "SortOrder" alone
// decides). "SortOrder" then holds the name order, which older versions read.
inline const SettingKey<int> SortOrderKind {"SortOrderKind", 0};
inline const SettingKey<int> FolderDisplay {"FolderDisplay", 1}; // 1: sub-folders and ".." first
inline const SettingKey<bool> HintZoomTool {"Hints/ZoomTool", true};
inline const SettingKey<bool> HintCropTool {"Hints/CropTool", true};

// Copy to Folder and Move to Folder: the last destinations, most recent
// first (TransferDialog::rememberedLimit of them).
inline const SettingKey<QStringList> TransferFolders {"FileTransfer/RecentFolders", QStringList()};

// Store and updates
inline const SettingKey<QString> DatabasePath {"DatabasePath", QString()};
inline const SettingKey<QDate> UpdateLastCheckDate {"Update/LastCheckDate", QDate()};
inline const SettingKey<QString> UpdateFromVersion {"Update/FromVersion", QStringLiteral("1.3.0")};

// File-type associations: the handler an extension (".jpg") had before the
// program took it over, one key per extension; read with the default "".
inline QString fileTypeBackup(const QString &ext)
{
    return QLatin1String("Varnel") + ext + QLatin1String(".backup");
}

// The keys of a command the user changed (KeyMap), by the command's
// untranslated text; only commands whose keys differ from the defaults have one.
inline QString shortcutKey(const QString &command)
{
    return QLatin1String("Shortcuts/") + command;
}

} // namespace Keys
