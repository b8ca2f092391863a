#pragma once

#include <QObject>

class QEvent;

// Follows whether a key is held down and repeating, from the key events the
// application receives (an event filter on the application, so the shortcut
// overrides that carry the repeats of a key bound to a command are seen too).
// The image scene owns one: steps that come while a key repeats are
// coalesced, and the picture reached is shown whole once the key is let go.
//
// A repeat starts it; the release of that key (a real one, not the release
// half of an X auto-repeat pair), any other key, a mouse press, or the window
// losing the keyboard ends it, and released() follows at once, before that
// event is delivered, so whatever the event does finds the picture settled.
class HeldKey : public QObject
{
    Q_OBJECT

public:
    explicit HeldKey(QObject *parent = nullptr);
    ~HeldKey() override;

    bool isRepeating() const { return key != 0; }

signals:
    void released();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void end();

    int key = 0; // Qt::Key of the repeating key, 0 when none repeats
};
