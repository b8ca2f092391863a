#pragma once

#include "base/keymap.h"

#include <QWidget>

class QKeySequenceEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// The Keyboard tab of the preferences: every command with its keys (a filter
// finds one by name or key), a key editor that sets a command's keys to one
// key, adds one, clears them or gives the command its defaults back, and
// Restore Defaults for all. It edits a copy of the keys in use; a key another
// command of the same views holds is refused with that command's name.
// apply() hands the copy to KeyBindings, which stores what differs from the
// defaults and rebinds the window at once.
class KeyboardTab : public QWidget
{
    Q_OBJECT

public:
    explicit KeyboardTab(QWidget *parent = nullptr);

    const KeyMap &pendingKeys() const { return pending; }
    bool isChanged() const;
    void apply();

public slots:
    void onSetKeyClicked();
    void onAddKeyClicked();
    void onClearKeysClicked();
    void onDefaultKeysClicked();
    // Shows only the commands whose name or keys hold text.
    void onFilterChanged(const QString &text);
    void onRestoreDefaultsClicked();

private:
    // The row of the key map the selected line shows; -1 without one.
    int selectedRow() const;
    // The text of a command's keys as the list shows it.
    static QString keysText(const QList<QKeySequence> &keys);
    void fill();
    void refreshRow(int row);
    void onSelectionChanged();
    // Shows why a key was refused, or nothing.
    void tell(const QString &message);

    KeyMap pending;
    QTreeWidget *treeKeys = nullptr;
    QKeySequenceEdit *editKey = nullptr;
    QPushButton *buttonSetKey = nullptr;
    QPushButton *buttonAddKey = nullptr;
    QPushButton *buttonClearKeys = nullptr;
    QPushButton *buttonDefaultKeys = nullptr;
    QLineEdit *editFilter = nullptr;
    QPushButton *buttonRestoreKeys = nullptr;
    QLabel *labelKeyMessage = nullptr;
};
