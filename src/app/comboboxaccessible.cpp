/*
 * Presents a QComboBox to assistive technology as a node with the pop-up list as child 0 and, when
 * the box has one, the line edit as child 1. Nothing is cached: each query reads the live widget,
 * so the answers follow a box that becomes editable or opens its list. childCount, child and
 * indexOfChild share this numbering and have to change together.
 */
#include "comboboxaccessible.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

ComboBoxAccessible::ComboBoxAccessible(QWidget *widget)
    : QAccessibleWidget(widget, QAccessible::ComboBox)
{ }

QComboBox *ComboBoxAccessible::comboBox() const
{
    // The cast is unchecked while the constructor accepts any QWidget, so this class must only be
    // created for a QComboBox.
    return static_cast<QComboBox *>(object());
}

QString ComboBoxAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value) {
        QComboBox *box = comboBox();
        return box->isEditable() && box->lineEdit() ? box->lineEdit()->text() : box->currentText();
    }
    // The name: the accessible name, else the buddy label's text.
    return QAccessibleWidget::text(t);
}

QAccessible::State ComboBoxAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    QComboBox *box = comboBox();
    s.expandable = true;
    s.expanded = box->view() && box->view()->isVisible();
    s.editable = box->isEditable();
    return s;
}

int ComboBoxAccessible::childCount() const
{
    return comboBox()->lineEdit() ? 2 : 1;
}

QAccessibleInterface *ComboBoxAccessible::child(int index) const
{
    QComboBox *box = comboBox();
    if (index == 0 && box->view()) {
        // The pop-up list is its own window: it takes the box's name.
        QAbstractItemView *list = box->view();
        // A name the list already has is kept. Once the box's name has been copied here, later
        // changes to it no longer reach the list.
        if (list->accessibleName().isEmpty())
            list->setAccessibleName(text(QAccessible::Name));
        return QAccessible::queryAccessibleInterface(list);
    }
    if (index == 1 && box->lineEdit())
        return QAccessible::queryAccessibleInterface(box->lineEdit());
    return nullptr;
}

int ComboBoxAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child)
        return -1;
    QComboBox *box = comboBox();
    if (box->view() && child->object() == box->view())
        return 0;
    if (box->lineEdit() && child->object() == box->lineEdit())
        return 1;
    // Matching is by the underlying object, so an interface for any other widget gives -1.
    return -1;
}

QStringList ComboBoxAccessible::actionNames() const
{
    return {showMenuAction(), pressAction()};
}

void ComboBoxAccessible::doAction(const QString &actionName)
{
    if (actionName != showMenuAction() && actionName != pressAction())
        return;
    QComboBox *box = comboBox();
    // Both actions toggle: with the list visible, which state() reports as expanded, either one
    // closes it.
    if (box->view() && box->view()->isVisible())
        box->hidePopup();
    else
        box->showPopup();
}

QStringList ComboBoxAccessible::keyBindingsForAction(const QString &actionName) const
{
    Q_UNUSED(actionName)
    return {};
}
