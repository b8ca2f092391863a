#pragma once

// What the image-view tests share: a real main window shown offscreen, its
// image scene and view, and a viewport of an exact size.

#include "app/mainwindow.h"
#include "app/viewids.h"
#include "app/viewstack.h"
#include "imageview/picscene.h"
#include "imageview/picview.h"

#include <QCoreApplication>
#include <QtTest>

namespace ViewHarness {

// Shows the window and lets its zero-delay start-up step run (with an empty
// recent list the Open dialog is answered with Cancel by the prompt log).
inline bool start(MainWindow &window)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    QCoreApplication::processEvents();
    return true;
}

inline PicScene *scene(MainWindow &window)
{
    return window.imageScene();
}

// The image page of the view stack, attached to its scene or not.
inline PicView *view(MainWindow &window)
{
    BaseView *page = window.views()->view(ViewId::Image);
    return page ? page->asPicView() : nullptr;
}

// Resizes the window until the image view widget (its viewport while no
// scroll bar shows) has the given size.
inline bool sizeView(MainWindow &window, const QSize &size)
{
    PicView *picView = view(window);
    for (int i = 0; i < 5 && picView->size() != size; ++i) {
        window.resize(window.size() + size - picView->size());
        QCoreApplication::processEvents();
    }
    return picView->size() == size;
}

// Lets queued work run, such as the scroll bars showing or hiding after a
// change of range.
inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

inline double scaleOf(const PicView *picView)
{
    return std::abs(picView->transform().m11());
}

// Fuzzy comparison for view arithmetic, in the unit of the values compared.
inline bool near(double a, double b, double tolerance = 1e-9)
{
    return std::abs(a - b) <= tolerance;
}

} // namespace ViewHarness
