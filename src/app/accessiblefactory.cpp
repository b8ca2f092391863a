#include "accessiblefactory.h"

#include "browser/thumbview.h"
#include "browser/thumbviewaccessible.h"
#include "comboboxaccessible.h"
#include "imageview/picview.h"
#include "imageview/picviewaccessible.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QToolButton>

namespace {
// Qt's overflow buttons (the ">>" of a tool bar or menu bar too narrow for
// its items) have no text; they get one the first time they are asked for,
// and Qt's own interface then reads it.
void nameOverflowButton(QObject *object)
{
    auto *button = qobject_cast<QToolButton *>(object);
    if (!button || !button->accessibleName().isEmpty())
        return;
    if (button->objectName() == QLatin1String("qt_toolbar_ext_button")
        || button->objectName() == QLatin1String("qt_menubar_ext_button"))
        button->setAccessibleName(QCoreApplication::translate("AccessibleFactory", "More"));
}

QAccessibleInterface *create(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (className == QLatin1String("QComboBox"))
        return new ComboBoxAccessible(widget);
    if (className == QLatin1String("PicView"))
        return new PicViewAccessible(static_cast<PicView *>(widget));
    if (className == QLatin1String("BaseView")) {
        // The browser's page has no meta-object of its own.
        if (ThumbView *grid = static_cast<BaseView *>(widget)->asThumbView())
            return new ThumbViewAccessible(grid);
    }
    if (className == QLatin1String("QToolButton"))
        nameOverflowButton(object);
    return nullptr;
}
} // namespace

namespace AccessibleFactory {
void install()
{
    QAccessible::installFactory(create);
}
} // namespace AccessibleFactory
