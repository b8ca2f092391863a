#pragma once

#include <QIcon>
#include <QProxyStyle>

// The application's style, with the arrows of the tool bar's and the menu
// bar's extension buttons read as the PNG files they are. The style reads its
// own icons with a reader left to find their format, which loads every
// installed image plugin while the window is still being built. Made in main
// and owned by the application.
class QuickIconStyle : public QProxyStyle
{
public:
    QuickIconStyle();

    // Makes the application's style this one, over the style it has. Call
    // once, after the application object.
    static void install();

    QIcon standardIcon(StandardPixmap which,
                       const QStyleOption *option,
                       const QWidget *widget) const override;

private:
    QIcon extension(StandardPixmap which, bool rightToLeft) const;

    mutable QIcon horizontal;
    mutable QIcon horizontalRightToLeft;
    mutable QIcon vertical;
};
