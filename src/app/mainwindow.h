#pragma once

#include <QMainWindow>
#include <QStringList>

class BaseScene;
class MainActions;
class PicScene;
class ThumbScene;
class ViewStack;

// The one window of the program. It owns the view stack with its two views,
// both scenes and the command catalogue through the Qt object tree; it keeps
// the current view id, opens pictures and folders, sets the window title, and
// restores and saves its geometry and bar state.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    MainWindow();
    ~MainWindow() override;

    void openFile(const QString &path);
    bool openFileChecked(const QString &path);
    void openFolder(const QString &path);

    void setView(int id);
    void emitViewAndState();
    void updateTitle(BaseScene *scene, bool addToRecent);
    void setRecentDirectory(const QString &path, bool isFile);
    void setTitle(const QString &name);
    bool hasSupportedSuffix(const QString &path) const;
    void clearView();
    // The slideshow starts (view id 4) or stops (back to 2, and with
    // returnToStart to the picture shown when it started).
    void setSlideshow(bool start, bool returnToStart);

    QString directory() const { return currentDirectory; }
    int view() const { return currentView; }
    MainActions *mainActions() const { return actions; }
    ViewStack *views() const { return viewStack; }
    PicScene *imageScene() const { return picScene; }
    ThumbScene *browserScene() const { return thumbScene; }

signals:
    void viewChanged(int newView);
    void stateChanged(int newState);

public slots:
    void showSyncedThumb();

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private slots:
    void mainWindowOpened();
    void playOrPause();
    void selectionChanged();

private:
    void restoreWindowState();
    int selectionState() const;
    // Starts decoding the picture mainWindowOpened will open, while the
    // window is still being built.
    void startReadingFirstPicture();

    MainActions *actions = nullptr;
    QString currentDirectory;
    ViewStack *viewStack = nullptr;
    QStringList nameFilters;
    QString slideshowReturnFile;
    ThumbScene *thumbScene = nullptr;
    PicScene *picScene = nullptr;
    QString appName;
    bool wasMaximized = false;
    bool fullScreen = false;
    int currentView;
};
