#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A desktop key file (mimeapps.list, a .desktop entry) edited line by line:
// every line the program does not change comes back byte for byte, with its
// own line ending, comments, blank lines, duplicate groups and lines no
// reader understands. Lookups follow the common readers: leading blanks and
// the blanks around '=' do not count (a stray carriage return is a blank), a
// group may appear more than once, and the last line of a key in any
// occurrence of its group is the one in force.
class KeyFile
{
public:
    KeyFile() = default;
    explicit KeyFile(const QByteArray &bytes) { parse(bytes); }

    void parse(const QByteArray &bytes);
    QByteArray toBytes() const;

    bool contains(const QByteArray &group, const QByteArray &key) const;
    // The keys of a group, each once, in the order they first appear.
    QList<QByteArray> keys(const QByteArray &group) const;
    // The raw value in force (blanks around it dropped, no unescaping); empty
    // when the key is absent.
    QByteArray value(const QByteArray &group, const QByteArray &key) const;
    // Rewrites the value of the line in force, or adds a line after the last
    // entry of the group's last occurrence (the group is added at the end of
    // the file when it has none). The value is written as given.
    void setValue(const QByteArray &group, const QByteArray &key, const QByteArray &value);
    // Removes every line of the key in the group; false when there was none.
    bool remove(const QByteArray &group, const QByteArray &key);

    // The string escapes of key files: \s \n \t \r \\ (unknown escapes are kept
    // as they stand).
    static QString unescape(const QByteArray &raw);
    static QByteArray escape(const QString &text);

    // Splits a list value at unescaped ';' and drops empty items and the
    // blanks around each.
    static QList<QByteArray> listItems(const QByteArray &raw);

private:
    enum Kind { Other, Blank, Comment, Group, Entry };
    struct Line
    {
        QByteArray text; // without its line ending
        QByteArray eol;  // "\n", "\r\n", or empty for a last line without one
        Kind kind = Other;
        QByteArray name;      // Group: the group's name; Entry: the key
        QByteArray group;     // Entry: the name of the group it belongs to
        bool grouped = false; // Entry: false for lines before the first group
        int valueAt = 0;      // Entry: where the value starts in text
    };

    static Line readLine(const QByteArray &text, const QByteArray &eol);
    int lineInForce(const QByteArray &group, const QByteArray &key) const;
    // New lines end as the file's first line does ("\n" in a new file).
    QByteArray lineEnding() const;
    static bool inGroup(const Line &line, const QByteArray &group);

    QList<Line> lines;
};
