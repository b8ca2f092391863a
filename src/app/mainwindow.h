#pragma once

#include <QMainWindow>
#include <QStringList>

class MainActions;
class Pic;
class QGraphicsScene;
class QGraphicsView;

// The one window of the program. It owns the views and scenes through the Qt
// object tree, keeps the current view id, opens pictures and folders, sets the
// window title, and restores and saves its geometry and bar state.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    MainWindow();
    ~MainWindow() override;

    void openFile(const QString &path);
    bool openFileChecked(const QString &path);

    void setRecentDirectory(const QString &path, bool isFile);
    void setTitle(const QString &name);
    bool hasSupportedSuffix(const QString &path) const;

    QString directory() const { return currentDirectory; }
    int view() const { return currentView; }
    MainActions *mainActions() const { return actions; }

signals:
    void viewChanged(int newView);
    void stateChanged(int newState);

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private slots:
    void mainWindowOpened();

private:
    void restoreWindowState();
    void updateTitle(const QString &path, const QString &name, bool addToRecent);

    MainActions *actions = nullptr;
    QString currentDirectory;
    QStringList nameFilters;
    QString slideshowReturnFile;
    QString appName;
    bool wasMaximized = false;
    bool fullScreen = false;
    int currentView;

    // Shows the picture until the image view takes its place.
    QGraphicsScene *pictureScene = nullptr;
    QGraphicsView *pictureView = nullptr;
    Pic *pic = nullptr;
    QString shownPath;
};
