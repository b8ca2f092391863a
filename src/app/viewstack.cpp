/*
 * Keeps views as pages of a stacked widget and finds them by id through a list parallel to the
 * page indexes. Mode changes and scene attachment reach the pages present at that moment, so
 * addView() comes first.
 */
#include "viewstack.h"

#include "browser/basescene.h"
#include "browser/baseview.h"

ViewStack::ViewStack(QWidget *parent)
    : QStackedWidget(parent)
{ }

void ViewStack::addView(BaseView *view, int id)
{
    addWidget(view);
    // addWidget() appends the page, so the id lands at the same index.
    viewIds.append(id);
}

BaseView *ViewStack::view(int id) const
{
    const int index = viewIds.indexOf(id);
    return index < 0 ? nullptr : qobject_cast<BaseView *>(widget(index));
}

BaseView *ViewStack::currentBaseView() const
{
    return qobject_cast<BaseView *>(currentWidget());
}

void ViewStack::setCurrentView(int id)
{
    const int index = viewIds.indexOf(id);
    if (index == currentIndex())
        return;
    // The old view is told before the page changes and the new one after, so each hears it while
    // it is the current page.
    if (BaseView *leaving = currentBaseView())
        leaving->setShown(false);
    setCurrentIndex(index);
    if (BaseView *entering = currentBaseView())
        entering->setShown(true);
}

void ViewStack::setWindowMode(bool fullScreen, bool before)
{
    for (int i = 0; i < count(); ++i) {
        if (BaseView *page = qobject_cast<BaseView *>(widget(i)))
            page->setWindowMode(fullScreen, before);
    }
}

void ViewStack::attachScenes()
{
    for (int i = 0; i < count(); ++i) {
        BaseView *page = qobject_cast<BaseView *>(widget(i));
        if (!page || !page->baseScene())
            continue;
        page->baseScene()->attachView(page);
        page->setToolBarProxy(page->baseScene()->toolBarProxy());
    }
}
