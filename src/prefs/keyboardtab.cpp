/*
 * Lists the commands of a key map with their keys and lets the user edit a private copy, which
 * takes effect only when apply() hands it over. A button's slot finds the selected row, asks the
 * copy for the change, then either shows why it was refused or redraws what changed. The lines of
 * the list stand in the order of the map's commands, and a line's position is used as its
 * command's index, so the list must not be sorted or have lines inserted on their own.
 */
#include "keyboardtab.h"

#include "base/keybindings.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
constexpr int rowRole = Qt::UserRole; // the line's row in the key map

// Made without a parent; the layouts of the constructor hand the button to the tab.
QPushButton *button(const QString &text, const char *objectName)
{
    auto *made = new QPushButton(text);
    made->setObjectName(QLatin1String(objectName));
    return made;
}
} // namespace

// The copy is taken once, here: keys changed elsewhere while the tab is open do not reach it, and
// isChanged() then reports a difference.
KeyboardTab::KeyboardTab(QWidget *parent)
    : QWidget(parent)
    , pending(KeyBindings::instance().map())
{
    editFilter = new QLineEdit;
    editFilter->setObjectName(QStringLiteral("editFilter"));
    editFilter->setPlaceholderText(tr("Find a command or key"));
    editFilter->setAccessibleName(tr("Find a command or key"));

    treeKeys = new QTreeWidget;
    treeKeys->setObjectName(QStringLiteral("treeKeys"));
    treeKeys->setAccessibleName(tr("Commands and their keys"));
    treeKeys->setColumnCount(2);
    treeKeys->setHeaderLabels({tr("Command"), tr("Keys")});
    treeKeys->setRootIsDecorated(false);
    // At most one line is selected, which selectedRow() and the slots that edit one command count
    // on.
    treeKeys->setSelectionMode(QAbstractItemView::SingleSelection);
    treeKeys->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);

    editKey = new QKeySequenceEdit;
    editKey->setObjectName(QStringLiteral("editKey"));
    auto *keyLabel = new QLabel(tr("Key:"));
    keyLabel->setBuddy(editKey);
    // Assistive technology reads the line inside the editor, which no label names.
    editKey->setAccessibleName(tr("Key"));
    // The lookup may find no line inside the editor; the name set on the editor itself then has to
    // do.
    if (auto *line = editKey->findChild<QLineEdit *>())
        line->setAccessibleName(tr("Key"));
    buttonSetKey = button(tr("Set"), "buttonSetKey");
    buttonSetKey->setToolTip(tr("The key becomes the command's only key"));
    buttonAddKey = button(tr("Add"), "buttonAddKey");
    buttonAddKey->setToolTip(tr("The key is added to the command's keys"));
    buttonClearKeys = button(tr("Clear"), "buttonClearKeys");
    buttonClearKeys->setToolTip(tr("The command keeps no key"));
    buttonDefaultKeys = button(tr("Default"), "buttonDefaultKeys");
    buttonDefaultKeys->setToolTip(tr("The command gets back the keys it came with"));
    buttonRestoreKeys = button(tr("Restore Defaults"), "buttonRestoreKeys");
    labelKeyMessage = new QLabel;
    labelKeyMessage->setObjectName(QStringLiteral("labelKeyMessage"));
    labelKeyMessage->setWordWrap(true);

    auto *editRow = new QHBoxLayout;
    editRow->addWidget(keyLabel);
    editRow->addWidget(editKey, 1);
    editRow->addWidget(buttonSetKey);
    editRow->addWidget(buttonAddKey);
    editRow->addWidget(buttonClearKeys);
    auto *restoreRow = new QHBoxLayout;
    restoreRow->addWidget(labelKeyMessage, 1);
    restoreRow->addWidget(buttonDefaultKeys);
    restoreRow->addWidget(buttonRestoreKeys);

    // Installed on the tab, this layout gives the widgets of the nested rows their parent too, and
    // so their owner.
    auto *box = new QVBoxLayout(this);
    box->addWidget(editFilter);
    box->addWidget(treeKeys, 1);
    box->addLayout(editRow);
    box->addLayout(restoreRow);

    fill();
    // Called by hand because nothing is connected yet: with no line selected it switches the key
    // editor and its buttons off from the start.
    onSelectionChanged();
    connect(treeKeys, &QTreeWidget::itemSelectionChanged, this, &KeyboardTab::onSelectionChanged);
    connect(buttonSetKey, &QPushButton::clicked, this, &KeyboardTab::onSetKeyClicked);
    connect(buttonAddKey, &QPushButton::clicked, this, &KeyboardTab::onAddKeyClicked);
    connect(buttonClearKeys, &QPushButton::clicked, this, &KeyboardTab::onClearKeysClicked);
    connect(buttonRestoreKeys, &QPushButton::clicked, this, &KeyboardTab::onRestoreDefaultsClicked);
    connect(buttonDefaultKeys, &QPushButton::clicked, this, &KeyboardTab::onDefaultKeysClicked);
    connect(editFilter, &QLineEdit::textChanged, this, &KeyboardTab::onFilterChanged);
}

// Compares the copy with the keys in use now, not with the defaults. The keys of a command are
// compared in order, so the same keys in another order count as a change.
bool KeyboardTab::isChanged() const
{
    const KeyMap &current = KeyBindings::instance().map();
    const QVector<KeyMap::Command> &rows = pending.commands();
    // Also keeps the loop below within both lists, as it reads them by the same index.
    if (rows.size() != current.commands().size())
        return true;
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).keys != current.commands().at(i).keys)
            return true;
    }
    return false;
}

void KeyboardTab::apply()
{
    // Without a difference the bindings are left alone, so nothing is rebound for a dialog merely
    // confirmed.
    if (isChanged())
        KeyBindings::instance().apply(pending);
}

// Keys are spelled as the platform shows them. The filter searches this same text, so a key is
// found by the spelling the user sees.
QString KeyboardTab::keysText(const QList<QKeySequence> &keys)
{
    QStringList texts;
    for (const QKeySequence &key : keys)
        texts.append(key.toString(QKeySequence::NativeText));
    return texts.join(QLatin1String("; "));
}

// Builds the lines from the copy: first one item for each command, in map order, then the texts
// through refreshRow(), which finds an item by its position.
void KeyboardTab::fill()
{
    treeKeys->clear();
    const QVector<KeyMap::Command> &rows = pending.commands();
    for (int i = 0; i < rows.size(); ++i) {
        auto *item = new QTreeWidgetItem(treeKeys);
        // The index is kept in the first column, where selectedRow() reads it back.
        item->setData(0, rowRole, i);
        if (rows.at(i).fixed) {
            // Shown for what they take, not changeable.
            item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
            item->setDisabled(true);
        }
    }
    for (int i = 0; i < rows.size(); ++i)
        refreshRow(i);
}

// Redraws one line from the copy, with row serving both as position in the list and as index in
// the map. The filter is not run again: a line whose new keys no longer match stays visible until
// the filter text changes.
void KeyboardTab::refreshRow(int row)
{
    QTreeWidgetItem *item = treeKeys->topLevelItem(row);
    const KeyMap::Command &command = pending.commands().at(row);
    item->setText(0, command.text);
    item->setText(1, keysText(command.keys));
    // A changed command stands out from those with their defaults.
    QFont font = item->font(0);
    font.setBold(!pending.isDefault(row));
    item->setFont(0, font);
    item->setFont(1, font);
}

int KeyboardTab::selectedRow() const
{
    const QList<QTreeWidgetItem *> items = treeKeys->selectedItems();
    // Goes by the selection and not by the current item, which can remain set on a line that is no
    // longer selected.
    return items.isEmpty() ? -1 : items.first()->data(0, rowRole).toInt();
}

void KeyboardTab::onSelectionChanged()
{
    const bool chosen = selectedRow() >= 0;
    // These controls act on one command and need a selection. Restore Defaults is left out because
    // it works on the whole map.
    for (QWidget *control : {static_cast<QWidget *>(editKey),
                             static_cast<QWidget *>(buttonSetKey),
                             static_cast<QWidget *>(buttonAddKey),
                             static_cast<QWidget *>(buttonClearKeys),
                             static_cast<QWidget *>(buttonDefaultKeys)})
        control->setEnabled(chosen);
    // A key typed for one command must not be given to the next by a click on Set, and a refusal
    // shown for the old one no longer applies.
    editKey->clear();
    tell(QString());
}

void KeyboardTab::tell(const QString &message)
{
    labelKeyMessage->setText(message);
}

void KeyboardTab::onSetKeyClicked()
{
    const int row = selectedRow();
    const QKeySequence key = editKey->keySequence();
    // An empty editor is no request to remove the keys; that is what Clear does.
    if (row < 0 || key.isEmpty())
        return;
    QString holder;
    // The list of one key replaces all the command had. On refusal holder names the command that
    // has the key, and the line is not redrawn.
    if (!pending.setKeys(row, {key}, &holder)) {
        // Both texts go in through a single arg() call, so a percent sign and digit inside the key
        // or the command's name are not taken for a place marker.
        tell(tr("%1 is already the key of \"%2\".")
                     .arg(key.toString(QKeySequence::NativeText), holder));
        return;
    }
    tell(QString());
    refreshRow(row);
}

void KeyboardTab::onAddKeyClicked()
{
    const int row = selectedRow();
    const QKeySequence key = editKey->keySequence();
    if (row < 0 || key.isEmpty())
        return;
    QString holder;
    // Unlike Set, this keeps the keys the command has; a refusal is told the same way.
    if (!pending.addKey(row, key, &holder)) {
        tell(tr("%1 is already the key of \"%2\".")
                     .arg(key.toString(QKeySequence::NativeText), holder));
        return;
    }
    tell(QString());
    refreshRow(row);
}

void KeyboardTab::onClearKeysClicked()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // An empty list holds no key that could clash with another command, so no holder is asked for
    // and the result is not looked at.
    pending.setKeys(row, {});
    tell(QString());
    refreshRow(row);
}

void KeyboardTab::onDefaultKeysClicked()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // Another command may have taken one of the defaults meanwhile.
    QString holder;
    // The defaults go through the same check as a typed key. The message names the other command
    // but not the key, as a command can have several defaults.
    if (!pending.setKeys(row, pending.commands().at(row).defaults, &holder)) {
        tell(tr("A key this command came with is now the key of \"%1\".").arg(holder));
        return;
    }
    tell(QString());
    refreshRow(row);
}

// Hides lines rather than removing them, so each keeps its position and with it its command's
// index. An empty text shows all lines again.
void KeyboardTab::onFilterChanged(const QString &text)
{
    bool dropped = false;
    for (int i = 0; i < treeKeys->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = treeKeys->topLevelItem(i);
        // Either column may match, in any letter case: the command's name or the text of its keys.
        const bool shown = text.isEmpty() || item->text(0).contains(text, Qt::CaseInsensitive)
                           || item->text(1).contains(text, Qt::CaseInsensitive);
        // No edit of a line the filter hides.
        if (!shown && item->isSelected()) {
            item->setSelected(false);
            dropped = true;
        }
        item->setHidden(!shown);
    }
    // The selection is gone, so the controls are switched off and a half-entered key is cleared.
    if (dropped)
        onSelectionChanged();
}

void KeyboardTab::onRestoreDefaultsClicked()
{
    // Resets the whole copy at once and needs no selection. The keys in use stay as they are until
    // apply().
    pending.restoreDefaults();
    tell(QString());
    // Any command may have changed, including those the filter hides, so every line is redrawn.
    for (int i = 0; i < pending.commands().size(); ++i)
        refreshRow(i);
}
