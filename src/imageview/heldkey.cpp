/*
 * Watches the application's events and lets every one pass on to its receiver. Only an auto-repeat
 * event sets `key`, so the first press of a key leaves it at 0.
 */
#include "heldkey.h"

#include <QCoreApplication>
#include <QKeyEvent>

HeldKey::HeldKey(QObject *parent)
    : QObject(parent)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

HeldKey::~HeldKey()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool HeldKey::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        const auto *keyEvent = static_cast<const QKeyEvent *>(event);
        // With Right repeating, a fresh press of Shift is no repeat and differs from `key`, so it
        // ends the hold.
        if (keyEvent->isAutoRepeat())
            key = keyEvent->key();
        else if (key != 0 && keyEvent->key() != key)
            end();
        break;
    }
    case QEvent::KeyRelease: {
        // X sends each repeat as a release and a press, both marked repeats.
        const auto *keyEvent = static_cast<const QKeyEvent *>(event);
        if (key != 0 && !keyEvent->isAutoRepeat())
            end();
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::WindowDeactivate:
        if (key != 0)
            end();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void HeldKey::end()
{
    // Cleared before the signal, so a slot that asks isRepeating() already gets false.
    key = 0;
    emit released();
}
