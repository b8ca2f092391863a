#pragma once

#include <QObject>
#include <QUndoStack>

class QAction;
class QPoint;
class QStatusBar;
class QToolBar;
class QWidget;

// The command surface of the main window: it owns the undo stack and the bars,
// builds the menus, tool bar and shortcuts once, and carries one thin slot per
// command that hands the work to the window, a scene or a dialog.
class MainActions : public QObject
{
    Q_OBJECT

public:
    explicit MainActions(QObject *parent);
    ~MainActions() override;

    // Builds the bars and menus and fills directory with the start folder.
    void setup(QString &directory);

    int bars() const { return barMask; }
    void applyBars(int mask);
    void toggleBar(QWidget *bar, QAction *action, int bit);

    QUndoStack *undo() { return &undoStack; }

    // Ticks the action of a tool id (8 Crop, 16 Move, 32 Zoom, 64 Rotate);
    // other values, or a tool without its action, do nothing.
    void checkToolAction(int tool);
    // Runs the context menu of menuKind (1 image, 2 browser) at globalPos.
    void execContextMenu(const QPoint &globalPos, int menuKind);

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void open();

private slots:
    void toggleToolBar();
    void toggleStatusBar();
    void close();
    void viewChanged(int view);

private:
    static QString startDirectory();

    QUndoStack undoStack;
    QAction *fullScreenAction = nullptr;
    QAction *slideShowAction = nullptr;
    QAction *toolBarAction = nullptr;
    QAction *statusBarAction = nullptr; // no action shows the status bar
    QToolBar *toolBar = nullptr;
    QStatusBar *statusBar = nullptr;
    int barMask = 1; // bit 0 tool bar shown, bit 1 status bar shown
};
