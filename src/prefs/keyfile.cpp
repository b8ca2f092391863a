/*
 * Splits key-file bytes into lines that keep their exact text and ending beside the fields lookups
 * need, and joins them again for writing. parse() stamps each entry with the group header above
 * it, so lookups and edits work on one flat list and need no tree of groups. Edits change the text
 * of a line or insert and remove lines, and they must leave the derived fields in step with the
 * text, as nothing is classified again before the next parse(). Escapes and list items are left to
 * static helpers that work on raw values.
 */
#include "keyfile.h"

namespace {
// A carriage return counts as a blank: a line of a file with CRLF endings
// whose newline was lost (the last line) reads the same as with it.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

QByteArray trimBlanks(const QByteArray &text)
{
    int begin = 0;
    int end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}
} // namespace

// A line that fits no form leaves with kind Other and its text intact, so toBytes() still gives it
// back.
KeyFile::Line KeyFile::readLine(const QByteArray &text, const QByteArray &eol)
{
    Line line;
    line.text = text;
    line.eol = eol;
    int start = 0;
    while (start < text.size() && isBlank(text.at(start)))
        ++start;
    if (start == text.size()) {
        line.kind = Blank;
        return line;
    }
    const char first = text.at(start);
    if (first == '#') {
        line.kind = Comment;
        return line;
    }
    if (first == '[') {
        // The last ']' closes the header, so "[a]b]" names the group "a]b". With anything but
        // blanks after it the line stays Other, and the entries below still count for the group
        // before.
        const int close = text.lastIndexOf(']');
        if (close > start && trimBlanks(text.mid(close + 1)).isEmpty()) {
            line.kind = Group;
            line.name = text.mid(start + 1, close - start - 1);
        }
        return line;
    }
    const int equals = text.indexOf('=', start);
    if (equals < 0)
        return line;
    const QByteArray key = trimBlanks(text.mid(start, equals - start));
    if (key.isEmpty())
        return line;
    line.kind = Entry;
    line.name = key;
    // valueAt is an offset into the untrimmed text: "Name = a" gives 7. For an empty value it
    // equals the text's size.
    int valueAt = equals + 1;
    while (valueAt < text.size() && isBlank(text.at(valueAt)))
        ++valueAt;
    line.valueAt = valueAt;
    return line;
}

void KeyFile::parse(const QByteArray &bytes)
{
    lines.clear();
    QByteArray group;
    bool grouped = false;
    int from = 0;
    while (from < bytes.size()) {
        int newline = bytes.indexOf('\n', from);
        QByteArray text;
        QByteArray eol;
        // The last line has no newline and keeps an empty eol. A file that ends in a newline gives
        // no extra empty line, as the loop stops there.
        if (newline < 0) {
            text = bytes.mid(from);
            from = bytes.size();
        } else {
            int end = newline;
            // Only a carriage return right before the newline belongs to the ending. The first
            // test keeps at() from reading index -1 when the file begins with a newline.
            if (end > from && bytes.at(end - 1) == '\r')
                --end;
            text = bytes.mid(from, end - from);
            eol = bytes.mid(end, newline + 1 - end);
            from = newline + 1;
        }
        Line line = readLine(text, eol);
        if (line.kind == Group) {
            group = line.name;
            // Tells entries above the first header from those under a header "[]", since group is
            // empty for both.
            grouped = true;
        } else if (line.kind == Entry) {
            line.group = group;
            line.grouped = grouped;
        }
        lines.append(line);
    }
}

QByteArray KeyFile::toBytes() const
{
    QByteArray out;
    for (const Line &line : lines)
        out += line.text + line.eol;
    return out;
}

QByteArray KeyFile::lineEnding() const
{
    for (const Line &line : lines) {
        if (!line.eol.isEmpty())
            return line.eol;
    }
    return QByteArrayLiteral("\n");
}

bool KeyFile::inGroup(const Line &line, const QByteArray &group)
{
    return line.kind == Entry && line.grouped && line.group == group;
}

int KeyFile::lineInForce(const QByteArray &group, const QByteArray &key) const
{
    for (int i = lines.size() - 1; i >= 0; --i) {
        if (inGroup(lines.at(i), group) && lines.at(i).name == key)
            return i;
    }
    return -1;
}

bool KeyFile::contains(const QByteArray &group, const QByteArray &key) const
{
    return lineInForce(group, key) >= 0;
}

QList<QByteArray> KeyFile::keys(const QByteArray &group) const
{
    QList<QByteArray> out;
    for (const Line &line : lines) {
        if (inGroup(line, group) && !out.contains(line.name))
            out.append(line.name);
    }
    return out;
}

QByteArray KeyFile::value(const QByteArray &group, const QByteArray &key) const
{
    const int i = lineInForce(group, key);
    if (i < 0)
        return QByteArray();
    const Line &line = lines.at(i);
    return trimBlanks(line.text.mid(line.valueAt));
}

// value must hold no raw newline: it would be written as it is and read back as two lines.
void KeyFile::setValue(const QByteArray &group, const QByteArray &key, const QByteArray &value)
{
    const int inForce = lineInForce(group, key);
    if (inForce >= 0) {
        Line &line = lines[inForce];
        // Keeps the indentation, the key and the blanks around '=', so valueAt stays right.
        // Everything behind goes, trailing blanks included; earlier duplicates of the key are left
        // alone.
        line.text = line.text.left(line.valueAt) + value;
        return;
    }

    // Filled in by hand as readLine() and parse() would do it, so lookups find the entry at once:
    // key "a" and value "b" give "a=b" with valueAt 2.
    Line entry;
    entry.text = key + '=' + value;
    entry.eol = lineEnding();
    entry.kind = Entry;
    entry.name = key;
    entry.group = group;
    entry.grouped = true;
    entry.valueAt = key.size() + 1;

    int header = -1;
    for (int i = lines.size() - 1; i >= 0 && header < 0; --i) {
        if (lines.at(i).kind == Group && lines.at(i).name == group)
            header = i;
    }
    if (header < 0) {
        if (!lines.isEmpty()) {
            // Without an ending the old last line and the new one would run together.
            if (lines.last().eol.isEmpty())
                lines.last().eol = entry.eol;
            if (lines.last().kind != Blank) {
                Line blank;
                blank.eol = entry.eol;
                blank.kind = Blank;
                lines.append(blank);
            }
        }
        Line head;
        head.text = '[' + group + ']';
        head.eol = entry.eol;
        head.kind = Group;
        head.name = group;
        lines.append(head);
        lines.append(entry);
        return;
    }

    // After the group's last entry, so that comments and blank lines that
    // lead into the next group stay in front of it.
    int after = header;
    for (int i = header + 1; i < lines.size() && lines.at(i).kind != Group; ++i) {
        if (lines.at(i).kind == Entry)
            after = i;
    }
    // The line may be the header itself when the group has no entries, and it may be the file's
    // last one without an ending.
    if (lines.at(after).eol.isEmpty())
        lines[after].eol = entry.eol;
    lines.insert(after + 1, entry);
}

bool KeyFile::remove(const QByteArray &group, const QByteArray &key)
{
    bool removed = false;
    // Runs backwards so that removing a line does not shift those still to be looked at.
    for (int i = lines.size() - 1; i >= 0; --i) {
        if (inGroup(lines.at(i), group) && lines.at(i).name == key) {
            lines.removeAt(i);
            removed = true;
        }
    }
    return removed;
}

QString KeyFile::unescape(const QByteArray &raw)
{
    QByteArray out;
    out.reserve(raw.size());
    for (int i = 0; i < raw.size(); ++i) {
        const char c = raw.at(i);
        if (c != '\\' || i + 1 == raw.size()) {
            out += c;
            continue;
        }
        // Takes both characters of the pair, so an escaped backslash followed by n gives a
        // backslash and an n, not a newline.
        const char next = raw.at(++i);
        switch (next) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            out += '\\';
            out += next;
            break;
        }
    }
    return QString::fromUtf8(out.constData(), out.size()); // NULs included
}

QByteArray KeyFile::escape(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    QByteArray out;
    out.reserve(bytes.size() + 8);
    bool leading = true;
    for (const char c : bytes) {
        // Blanks in front of a value are dropped on reading, so each leading space is written as
        // \s: "  a b" becomes "\s\sa b".
        if (leading && c == ' ') {
            out += "\\s";
            continue;
        }
        leading = false;
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

QList<QByteArray> KeyFile::listItems(const QByteArray &raw)
{
    QList<QByteArray> items;
    QByteArray item;
    for (int i = 0; i < raw.size(); ++i) {
        const char c = raw.at(i);
        // Just the backslash before ';' is taken off here: "a\;b;c" gives "a;b" and "c". Other
        // escapes stay in the item.
        if (c == '\\' && i + 1 < raw.size() && raw.at(i + 1) == ';') {
            item += ';';
            ++i;
        } else if (c == ';') {
            item = trimBlanks(item);
            if (!item.isEmpty())
                items.append(item);
            item.clear();
        } else {
            item += c;
        }
    }
    // The last item need not end in ';'.
    item = trimBlanks(item);
    if (!item.isEmpty())
        items.append(item);
    return items;
}
