#pragma once

#include <QAccessibleWidget>

class QComboBox;

// What assistive technology reads of a combo box: named by its label (its
// buddy) or its accessible name, with the chosen item as its value. Qt's own
// interface names a combo box by its value on Linux ("2 seconds"), which
// leaves a screen-reader user guessing what is chosen. Children and actions
// are those of Qt's: the pop-up list, the line edit of an editable box, and
// opening the list. Made by AccessibleFactory; Qt's cache owns it.
class ComboBoxAccessible : public QAccessibleWidget
{
public:
    explicit ComboBoxAccessible(QWidget *widget);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;

    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &actionName) const override;

private:
    QComboBox *comboBox() const;
};
