#include "keymap.h"

#include "settingskeys.h"

#include <QSettings>
#include <QStringList>

void KeyMap::add(const QString &id,
                 const QString &text,
                 int views,
                 const QList<QKeySequence> &defaults,
                 bool fixed)
{
    Command command;
    command.id = id;
    command.text = text;
    command.views = views;
    command.defaults = cleaned(defaults);
    command.keys = command.defaults;
    command.fixed = fixed;
    const int at = indexOf(id);
    if (at >= 0)
        rows[at] = command; // a second row under one id replaces the first
    else
        rows.append(command);
}

int KeyMap::indexOf(const QString &id) const
{
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).id == id)
            return i;
    }
    return -1;
}

QList<QKeySequence> KeyMap::keys(const QString &id) const
{
    const int at = indexOf(id);
    return at >= 0 ? rows.at(at).keys : QList<QKeySequence>();
}

// Two keys clash when they are the same or one begins the other: a key that
// begins a chord ("Ctrl+K" of "Ctrl+K, Ctrl+L") would only wait for the
// chord's next key.
bool KeyMap::clash(const QKeySequence &a, const QKeySequence &b)
{
    return a.matches(b) != QKeySequence::NoMatch || b.matches(a) != QKeySequence::NoMatch;
}

QString KeyMap::holderOf(int row, const QKeySequence &key) const
{
    if (key.isEmpty())
        return QString();
    const int views = rows.at(row).views;
    for (int i = 0; i < rows.size(); ++i) {
        if (i == row || !(rows.at(i).views & views))
            continue;
        for (const QKeySequence &held : rows.at(i).keys) {
            if (clash(held, key))
                return rows.at(i).text;
        }
    }
    return QString();
}

bool KeyMap::setKeys(int row, const QList<QKeySequence> &keys, QString *holder)
{
    if (row < 0 || row >= rows.size() || rows.at(row).fixed)
        return false;
    const QList<QKeySequence> wanted = cleaned(keys);
    for (const QKeySequence &key : wanted) {
        const QString other = holderOf(row, key);
        if (!other.isEmpty()) {
            if (holder)
                *holder = other;
            return false;
        }
    }
    rows[row].keys = wanted;
    return true;
}

bool KeyMap::addKey(int row, const QKeySequence &key, QString *holder)
{
    if (row < 0 || row >= rows.size())
        return false;
    return setKeys(row, rows.at(row).keys + QList<QKeySequence> {key}, holder);
}

void KeyMap::restoreDefaults()
{
    for (Command &command : rows)
        command.keys = command.defaults;
}

bool KeyMap::parse(const QStringList &stored, QList<QKeySequence> *keys)
{
    QList<QKeySequence> parsed;
    for (const QString &text : stored) {
        const QKeySequence key = QKeySequence::fromString(text, QKeySequence::PortableText);
        if (key.isEmpty())
            return false;
        for (int i = 0; i < key.count(); ++i) {
            if ((key[i] & ~Qt::KeyboardModifierMask) == Qt::Key_unknown)
                return false;
        }
        parsed.append(key);
    }
    *keys = parsed;
    return true;
}

void KeyMap::readStored()
{
    QSettings settings;
    QVector<int> changed;
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).fixed)
            continue;
        const QString key = Keys::shortcutKey(rows.at(i).id);
        if (!settings.contains(key))
            continue;
        const QVariant value = settings.value(key);
        // One key comes back from the store as a string, none as an empty list.
        const bool isList = value.userType() == QMetaType::QStringList
                            || value.userType() == QMetaType::QString || !value.isValid();
        QList<QKeySequence> keys;
        if (!isList || !parse(value.toStringList(), &keys))
            continue;
        rows[i].keys = cleaned(keys);
        changed.append(i);
    }
    // A stored command that takes a key of a command keeping its defaults, or
    // of a stored command before it, keeps its defaults instead (the store
    // was edited by hand or by another version). A command sent back to its
    // defaults may take back a key a stored one holds, so the check runs
    // again until no command goes back.
    QVector<bool> kept(rows.size(), false);
    for (const int i : qAsConst(changed))
        kept[i] = true;
    for (bool again = true; again;) {
        again = false;
        for (const int i : qAsConst(changed)) {
            if (!kept.at(i))
                continue;
            bool clashes = false;
            for (int j = 0; j < rows.size() && !clashes; ++j) {
                if (j == i || !(rows.at(j).views & rows.at(i).views))
                    continue;
                if (kept.at(j) && j > i)
                    continue;
                for (const QKeySequence &key : qAsConst(rows.at(i).keys)) {
                    for (const QKeySequence &held : qAsConst(rows.at(j).keys))
                        clashes = clashes || clash(key, held);
                }
            }
            if (clashes) {
                rows[i].keys = rows.at(i).defaults;
                kept[i] = false;
                again = true;
            }
        }
    }
}

void KeyMap::writeStored() const
{
    QSettings settings;
    for (const Command &command : rows) {
        if (command.fixed)
            continue;
        const QString key = Keys::shortcutKey(command.id);
        if (command.keys == command.defaults) {
            settings.remove(key);
            continue;
        }
        QStringList texts;
        for (const QKeySequence &sequence : command.keys)
            texts.append(sequence.toString(QKeySequence::PortableText));
        settings.setValue(key, texts);
    }
}

QList<QKeySequence> KeyMap::cleaned(const QList<QKeySequence> &keys)
{
    QList<QKeySequence> out;
    for (const QKeySequence &key : keys) {
        if (!key.isEmpty() && !out.contains(key))
            out.append(key);
    }
    return out;
}
