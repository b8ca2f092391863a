/*
 * Serves the two tool bar extension arrows from pixmaps decoded as PNG and leaves the remaining
 * icons to the proxied style. A request enters at standardIcon, which settles the layout
 * direction, and extension builds the matching icon on first use and keeps it in a mutable member.
 * An icon that comes out null is not returned, so the request then falls through to QProxyStyle.
 */
#include "quickiconstyle.h"

#include "resources.h"

#include <QApplication>
#include <QPixmap>
#include <QStyleOption>

namespace {

// The files the common style draws these arrows from, at every size it has.
const char horizontalFiles[] = ":/qt-project.org/styles/commonstyle/images/toolbar-ext-h-%1.png";
const char horizontalRtlFiles[]
        = ":/qt-project.org/styles/commonstyle/images/toolbar-ext-h-rtl-%1.png";
const char verticalFiles[] = ":/qt-project.org/styles/commonstyle/images/toolbar-ext-v-%1.png";

QIcon iconFrom(const char *pattern, std::initializer_list<int> sizes)
{
    QIcon icon;
    for (int size : sizes) {
        const QPixmap pixmap = readPng(QString::fromLatin1(pattern).arg(size));
        // A size that cannot be read is left out, so the icon is null only when none of its sizes
        // loads.
        if (!pixmap.isNull())
            icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

QuickIconStyle::QuickIconStyle() = default;

void QuickIconStyle::install()
{
    QApplication::setStyle(new QuickIconStyle);
}

QIcon QuickIconStyle::extension(StandardPixmap which, bool rightToLeft) const
{
    if (which == SP_ToolBarVerticalExtensionButton) {
        if (vertical.isNull())
            vertical = iconFrom(verticalFiles, {5, 10, 20});
        return vertical;
    }
    QIcon &icon = rightToLeft ? horizontalRightToLeft : horizontal;
    if (icon.isNull())
        icon = iconFrom(rightToLeft ? horizontalRtlFiles : horizontalFiles, {8, 16, 32});
    return icon;
}

QIcon QuickIconStyle::standardIcon(StandardPixmap which,
                                   const QStyleOption *option,
                                   const QWidget *widget) const
{
    if (which == SP_ToolBarHorizontalExtensionButton
        || which == SP_ToolBarVerticalExtensionButton) {
        // Callers may pass no option; the application's own direction then decides.
        const Qt::LayoutDirection direction
                = option ? option->direction : QGuiApplication::layoutDirection();
        const QIcon icon = extension(which, direction == Qt::RightToLeft);
        if (!icon.isNull())
            return icon;
    }
    return QProxyStyle::standardIcon(which, option, widget);
}
