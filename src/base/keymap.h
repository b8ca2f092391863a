#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>
#include <QVector>

// The keys of every command, as the Keyboard tab of the preferences edits
// them and the window binds them: for each command its defaults (as the
// catalogue gives them on this platform), the keys in use, and the views it
// works in (a view mask, app/viewids.h). A key may be shared by commands of
// different views, never by two commands of one view; fixed rows (the
// window's own keys, such as Tab for the next tool) keep their keys and only
// take part in that check.
//
// The settings store holds only what differs from the defaults: one entry per
// changed command (Keys::shortcutKey), the list of its keys in portable text,
// an empty list for none. A stored value that is not a list of keys is
// ignored, and so is one with a key another command of its views holds.
class KeyMap
{
public:
    struct Command
    {
        QString id;   // the untranslated command text, without "&": its settings key
        QString text; // the command as the user reads it
        int views = 0;
        QList<QKeySequence> defaults;
        QList<QKeySequence> keys;
        bool fixed = false;
    };

    void clear() { rows.clear(); }
    // Adds a command with its defaults as its keys.
    void add(const QString &id,
             const QString &text,
             int views,
             const QList<QKeySequence> &defaults,
             bool fixed = false);
    const QVector<Command> &commands() const { return rows; }
    int indexOf(const QString &id) const;
    QList<QKeySequence> keys(const QString &id) const;

    // The text of another command that works in one of row's views and holds
    // key, or a key that clashes with it; "" when none does.
    QString holderOf(int row, const QKeySequence &key) const;
    // Gives row exactly keys; refused, with the text of the command that
    // holds one of them in *holder, when another command of its views does.
    // Empty and repeated keys are left out. Fixed rows refuse every change.
    bool setKeys(int row, const QList<QKeySequence> &keys, QString *holder = nullptr);
    // Adds one key after row's keys, with the same check.
    bool addKey(int row, const QKeySequence &key, QString *holder = nullptr);
    void restoreDefaults();
    bool isDefault(int row) const { return rows.at(row).keys == rows.at(row).defaults; }

    // Reads the changed commands' keys from the settings store.
    void readStored();
    // Writes each command that differs from its defaults, and removes the
    // entries of those that do not.
    void writeStored() const;

    // A stored value as keys; false when it is not a list of keys.
    static bool parse(const QStringList &stored, QList<QKeySequence> *keys);

    // The same key, or one that begins the other (a chord's first keys).
    static bool clash(const QKeySequence &a, const QKeySequence &b);

private:
    static QList<QKeySequence> cleaned(const QList<QKeySequence> &keys);

    QVector<Command> rows;
};
