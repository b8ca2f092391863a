#pragma once

#include <QList>
#include <QStackedWidget>

class BaseView;

// The window's central widget: the image view (id 2) and the browser view
// (id 8) as pages, one shown at a time. It tells each view when it becomes
// current and when the window changes between windowed and full screen.
class ViewStack : public QStackedWidget
{
    Q_OBJECT

public:
    explicit ViewStack(QWidget *parent);

    void addView(BaseView *view, int id);
    BaseView *view(int id) const;
    BaseView *currentBaseView() const;
    void setCurrentView(int id);
    void setWindowMode(bool fullScreen, bool before);
    // Attaches every page to its scene and hands it the scene's tool-bar proxy.
    void attachScenes();

private:
    QList<int> viewIds; // parallel to the pages
};
