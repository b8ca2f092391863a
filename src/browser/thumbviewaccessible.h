#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

class Thumb;
class ThumbScene;
class ThumbView;

// What assistive technology reads of the Browser View: a list named by its
// folder whose items are the thumbnail cells, each named by its entry and
// marked selected as the grid shows it. The cells are read through the
// scene's public accessors on every question, so nothing here goes stale
// when the folder changes; a cell whose thumbnail left the scene answers as
// invalid. Selection changes are passed on as focus and selection events.
// Made by AccessibleFactory; Qt's cache owns it, and it owns its cells'
// interfaces (registered with QAccessible, deleted with it).
class ThumbViewAccessible : public QAccessibleWidget
{
public:
    explicit ThumbViewAccessible(ThumbView *view);
    ~ThumbViewAccessible() override;

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;

    // The cell interface of a thumbnail of the view's scene, made on first use.
    QAccessibleInterface *cellFor(Thumb *thumb) const;

    static ThumbScene *sceneOf(const ThumbView *view);

private:
    ThumbView *view() const;
    // Drops the cells of thumbnails no longer in the scene.
    void prune() const;

    mutable QHash<const Thumb *, QAccessible::Id> cells;
};

// One thumbnail cell as a list item of ThumbViewAccessible.
class ThumbCellAccessible : public QAccessibleInterface
{
public:
    ThumbCellAccessible(ThumbView *view, Thumb *thumb);

    bool isValid() const override;
    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString &) override { }
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override;

    Thumb *thumb() const { return item; }
    // The cell's place in the scene's thumbnails, -1 when it left them.
    int index() const;

private:
    QPointer<ThumbView> gridView;
    Thumb *item; // not owned; used only while the scene holds it (index() >= 0)
};
