/*
 * Answers accessibility queries about the thumbnail grid by asking the scene each time, and
 * announces selection changes as events. The grid's interface makes a cell's interface when first
 * asked for it and keeps its id by thumbnail pointer, pruning the ids as folders change. A cell
 * holds a bare thumbnail pointer, which it looks up in the scene's list before using it; the
 * lookup's result also serves as its child index.
 */
#include "thumbviewaccessible.h"

#include "base/ref.h"
#include "folderlist.h"
#include "thumb.h"
#include "thumbscene.h"
#include "thumbview.h"

#include <QAccessibleEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QPointer>

namespace {

// Tells listeners that the selection of the grid changed, and which cell
// has the focus when one is selected alone in the focused view.
void announceSelection(ThumbView *view)
{
    if (!view)
        return;
    auto *grid = dynamic_cast<ThumbViewAccessible *>(QAccessible::queryAccessibleInterface(view));
    if (!grid)
        return;
    // Sent on every change, even when no single cell can take the focus.
    QAccessibleEvent within(grid, QAccessible::SelectionWithin);
    QAccessible::updateAccessibility(&within);
    ThumbScene *scene = ThumbViewAccessible::sceneOf(view);
    const QList<QGraphicsItem *> selected
            = scene ? scene->selectedItems() : QList<QGraphicsItem *>();
    // This also covers a missing scene: the list is then empty, so the loop below always has a
    // scene.
    if (selected.size() != 1 || !view->hasFocus())
        return;
    for (Thumb *thumb : scene->thumbnails()) {
        if (thumb == selected.first()) {
            // A cell has no QObject, so the event has to be built from its interface.
            QAccessibleEvent focus(grid->cellFor(thumb), QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
            return;
        }
    }
}
} // namespace

ThumbViewAccessible::ThumbViewAccessible(ThumbView *view)
    : QAccessibleWidget(view, QAccessible::List)
{
    if (ThumbScene *scene = sceneOf(view)) {
        // The lambda holds a guarded view and not this interface, which it looks up again at each
        // signal. With the view as context object, the connection ends when the view is destroyed.
        QPointer<ThumbView> guarded(view);
        QObject::connect(scene, &QGraphicsScene::selectionChanged, view, [guarded] {
            announceSelection(guarded);
        });
    }
}

ThumbViewAccessible::~ThumbViewAccessible()
{
    for (const QAccessible::Id id : qAsConst(cells))
        QAccessible::deleteAccessibleInterface(id);
}

ThumbView *ThumbViewAccessible::view() const
{
    return static_cast<ThumbView *>(object());
}

ThumbScene *ThumbViewAccessible::sceneOf(const ThumbView *view)
{
    BaseScene *scene = view ? view->baseScene() : nullptr;
    return scene ? scene->asThumbScene() : nullptr;
}

QString ThumbViewAccessible::text(QAccessible::Text t) const
{
    // A name set on the widget itself wins; only without one is a name made from the folder.
    if (t == QAccessible::Name && view()->accessibleName().isEmpty()) {
        ThumbScene *scene = sceneOf(view());
        const Ref<FolderList> listing(scene ? scene->listing() : nullptr);
        if (!listing)
            return QCoreApplication::translate("ThumbViewAccessible", "Thumbnails");
        const QString path = listing->path;
        // A root such as "/" has no file name, so its whole path is shown instead.
        const QString folder = QFileInfo(path).fileName();
        return QCoreApplication::translate("ThumbViewAccessible", "Thumbnails of %1")
                .arg(folder.isEmpty() ? QDir::toNativeSeparators(path) : folder);
    }
    if (t == QAccessible::Description && view()->accessibleDescription().isEmpty()) {
        ThumbScene *scene = sceneOf(view());
        if (!scene)
            return QString();
        return QCoreApplication::translate("ThumbViewAccessible", "%1 items, %2 selected")
                .arg(scene->thumbnails().size())
                .arg(scene->selectedItems().size());
    }
    return QAccessibleWidget::text(t);
}

QAccessible::State ThumbViewAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.multiSelectable = true;
    s.extSelectable = true;
    return s;
}

// While a large folder's grid is still being made in slices, this counts the cells made so far.
int ThumbViewAccessible::childCount() const
{
    ThumbScene *scene = sceneOf(view());
    return scene ? scene->thumbnails().size() : 0;
}

QAccessibleInterface *ThumbViewAccessible::child(int index) const
{
    ThumbScene *scene = sceneOf(view());
    if (!scene || index < 0 || index >= scene->thumbnails().size())
        return nullptr;
    return cellFor(scene->thumbnails().at(index));
}

// An id whose interface is gone from Qt's registry counts as not found, and the insert below
// replaces it. Pruning comes before the new cell is made, so it can't remove that one. With 100
// thumbnails shown, it starts once more than 264 ids are held.
QAccessibleInterface *ThumbViewAccessible::cellFor(Thumb *thumb) const
{
    const auto found = cells.constFind(thumb);
    if (found != cells.constEnd()) {
        if (QAccessibleInterface *cell = QAccessible::accessibleInterface(found.value()))
            return cell;
    }
    // Old folders' cells go once they outnumber the cells shown.
    if (cells.size() > 2 * childCount() + 64)
        prune();
    auto *cell = new ThumbCellAccessible(view(), thumb);
    cells.insert(thumb, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

// Each index() call searches the scene's list, so a pass costs the held ids times the thumbnails;
// this is why cellFor calls it only above a threshold.
void ThumbViewAccessible::prune() const
{
    for (auto it = cells.begin(); it != cells.end();) {
        // Only cellFor fills the map, and only with ThumbCellAccessible, so the static cast holds.
        auto *cell
                = static_cast<ThumbCellAccessible *>(QAccessible::accessibleInterface(it.value()));
        if (cell && cell->index() >= 0) {
            ++it;
            continue;
        }
        if (cell)
            QAccessible::deleteAccessibleInterface(it.value());
        // erase returns the next entry, so only the branch that keeps a cell advances the
        // iterator.
        it = cells.erase(it);
    }
}

int ThumbViewAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    // Other list items (a table's cells) have no object either: only ours count.
    const auto *cell = dynamic_cast<const ThumbCellAccessible *>(child);
    // Qt keeps one interface per object, so comparing the parent tells this grid's cells from
    // another's.
    if (!cell || cell->parent() != this)
        return -1;
    return cells.contains(cell->thumb()) ? cell->index() : -1;
}

QAccessibleInterface *ThumbViewAccessible::childAt(int x, int y) const
{
    ThumbView *grid = view();
    // itemAt expects viewport coordinates, not the view's own. Points outside the viewport, such
    // as on a scroll bar, go to the base class.
    const QPoint local = grid->viewport()->mapFromGlobal(QPoint(x, y));
    if (!grid->viewport()->rect().contains(local))
        return QAccessibleWidget::childAt(x, y);
    ThumbScene *scene = sceneOf(grid);
    QGraphicsItem *item = grid->itemAt(local);
    if (!scene || !item)
        return nullptr;
    // Comparing against the list yields a Thumb pointer without a cast, and rejects items that
    // aren't thumbnails, such as the rubber band.
    for (Thumb *thumb : scene->thumbnails()) {
        if (thumb == item)
            return cellFor(thumb);
    }
    return nullptr;
}

QAccessibleInterface *ThumbViewAccessible::focusChild() const
{
    ThumbScene *scene = sceneOf(view());
    if (!scene || !view()->hasFocus())
        return nullptr;
    // Qt gives the selected items in no particular order, so with several selected the first one
    // isn't necessarily the topmost.
    const QList<QGraphicsItem *> selected = scene->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    for (Thumb *thumb : scene->thumbnails()) {
        if (thumb == selected.first())
            return cellFor(thumb);
    }
    return nullptr;
}

ThumbCellAccessible::ThumbCellAccessible(ThumbView *view, Thumb *thumb)
    : gridView(view)
    , item(thumb)
{ }

int ThumbCellAccessible::index() const
{
    // The pointer is only compared here, never followed, so this works for a thumbnail already
    // deleted. A destroyed view gives no scene, hence -1.
    ThumbScene *scene = ThumbViewAccessible::sceneOf(gridView);
    return scene ? scene->thumbnails().indexOf(item) : -1;
}

// True means that both the view and the thumbnail still exist; text, rect and state check it
// before they touch either.
bool ThumbCellAccessible::isValid() const
{
    return index() >= 0;
}

QWindow *ThumbCellAccessible::window() const
{
    return gridView ? gridView->window()->windowHandle() : nullptr;
}

QAccessibleInterface *ThumbCellAccessible::parent() const
{
    return gridView ? QAccessible::queryAccessibleInterface(gridView.data()) : nullptr;
}

QString ThumbCellAccessible::text(QAccessible::Text t) const
{
    if (!isValid())
        return QString();
    switch (t) {
    case QAccessible::Name: {
        const QString caption = item->captionString();
        // Without a caption, the name falls back to the last part of the entry's path.
        return caption.isEmpty() ? QFileInfo(item->entryPath()).fileName() : caption;
    }
    case QAccessible::Description:
        switch (item->entryKind()) {
        case Thumb::Folder:
            return QCoreApplication::translate("ThumbViewAccessible", "Folder");
        case Thumb::ParentEntry:
            return QCoreApplication::translate("ThumbViewAccessible", "Parent folder");
        default:
            return QCoreApplication::translate("ThumbViewAccessible", "Picture");
        }
    default:
        return QString();
    }
}

QRect ThumbCellAccessible::rect() const
{
    if (!isValid())
        return QRect();
    // Mapping to the view already includes its scroll position and scale, so only the corner still
    // needs moving to screen coordinates; the size stays.
    const QRect inView = gridView->mapFromScene(item->sceneBoundingRect()).boundingRect();
    return QRect(gridView->viewport()->mapToGlobal(inView.topLeft()), inView.size());
}

QAccessible::State ThumbCellAccessible::state() const
{
    QAccessible::State s;
    if (!isValid()) {
        s.invalid = true;
        return s;
    }
    s.selectable = true;
    s.selected = item->isSelected();
    s.focusable = true;
    // The same condition as in announceSelection: a cell has the focus only when selected alone in
    // the focused view.
    s.focused
            = s.selected && gridView->hasFocus() && gridView->scene()->selectedItems().size() == 1;
    const QRect inView = gridView->mapFromScene(item->sceneBoundingRect()).boundingRect();
    // A cell that is partly in view counts as on screen.
    s.offscreen = !gridView->viewport()->rect().intersects(inView);
    return s;
}
