/*
 * Answers assistive technology's requests for the image view's name and description. Both texts
 * are worked out afresh from the view's scene and transform, by the two static functions that
 * text() and the watcher share, so what is announced matches what is read. The watcher keeps the
 * last texts it knew and compares them on each paint event of the viewport.
 */
#include "picviewaccessible.h"

#include "base/ref.h"
#include "picscene.h"
#include "picstate.h"
#include "picview.h"

#include <QAccessibleEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <cmath>

namespace {
// Sends the name and description changes of a view after its viewport was
// painted with them. Belongs to the viewport.
class ChangeWatcher : public QObject
{
public:
    // The texts at this moment are the baseline, so only a later difference is announced, not the
    // first state.
    explicit ChangeWatcher(PicView *view)
        : QObject(view->viewport())
        , view(view)
        , name(PicViewAccessible::nameOf(view))
        , description(PicViewAccessible::descriptionOf(view))
    {
        view->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The watcher hangs on the viewport, not the view, so the guarded pointer is tested before
        // the view is used.
        if (event->type() == QEvent::Paint && view)
            announce();
        return QObject::eventFilter(watched, event);
    }

private:
    void announce()
    {
        const QString nowName = PicViewAccessible::nameOf(view);
        const QString nowDescription = PicViewAccessible::descriptionOf(view);
        // The new text is stored before the event goes out, so a repaint set off by a listener
        // finds no difference and announces nothing twice.
        if (nowName != name) {
            name = nowName;
            QAccessibleEvent changed(view.data(), QAccessible::NameChanged);
            QAccessible::updateAccessibility(&changed);
        }
        if (nowDescription != description) {
            description = nowDescription;
            QAccessibleEvent changed(view.data(), QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&changed);
        }
    }

    QPointer<PicView> view;
    QString name;
    QString description;
};

// Null for a null view, a view without a scene or a scene of another kind; callers treat all three
// as no picture.
PicScene *sceneOf(PicView *view)
{
    BaseScene *scene = view ? view->baseScene() : nullptr;
    return scene ? scene->asPicScene() : nullptr;
}

} // namespace

PicViewAccessible::PicViewAccessible(PicView *view)
    : QAccessibleWidget(view, QAccessible::Graphic)
{
    new ChangeWatcher(view);
}

PicView *PicViewAccessible::view() const
{
    return static_cast<PicView *>(object());
}

QString PicViewAccessible::text(QAccessible::Text t) const
{
    // A name or description set on the widget itself wins; the computed one only fills an empty
    // one.
    if (t == QAccessible::Name && view()->accessibleName().isEmpty())
        return nameOf(view());
    if (t == QAccessible::Description && view()->accessibleDescription().isEmpty())
        return descriptionOf(view());
    return QAccessibleWidget::text(t);
}

QString PicViewAccessible::nameOf(PicView *view)
{
    PicScene *scene = sceneOf(view);
    QString folder;
    const Ref<PicState> state(scene ? scene->currentState(folder) : nullptr);
    if (!state)
        return QCoreApplication::translate("PicViewAccessible", "No picture");
    return state->name;
}

QString PicViewAccessible::descriptionOf(PicView *view)
{
    PicScene *scene = sceneOf(view);
    QString folder;
    // Only whether a picture is on show counts: the reference goes straight back.
    if (!Ref<PicState>(scene ? scene->currentState(folder) : nullptr))
        return QString();
    // Whole percent, as the zoom commands step; the view's scale is |m11|.
    const double scale = std::abs(view->transform().m11());
    // A mirrored view has a negative m11, so without the absolute value a scale of -0.5 would read
    // as -50 instead of 50.
    QString text = QCoreApplication::translate("PicViewAccessible", "Zoom %1 %")
                           .arg(qRound(scale * 100));
    // The scene cannot be null here, since without one there is no state and the function has
    // returned.
    const int degrees = qRound(scene->rotation());
    // Tested after rounding: 359.7 becomes 360 and counts as not turned.
    if (degrees % 360 != 0)
        text += QCoreApplication::translate("PicViewAccessible", ", turned %1°").arg(degrees);
    return text;
}
