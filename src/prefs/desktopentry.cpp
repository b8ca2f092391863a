/*
 * Turns a program path into the Exec line of a desktop entry and back, and builds or checks whole
 * entries with the two. Writing quotes the path, doubles each percent sign and escapes the line as
 * a key-file string; reading unescapes, splits into arguments and halves the percent signs last.
 * Both directions must change together, since comparing an entry with a program rests on reading
 * back what was written.
 */
#include "desktopentry.h"

#include "keyfile.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

// The entry lives in the core library's resources; registered on first use.
// (Q_INIT_RESOURCE must be used outside any namespace.)
static void registerDesktopResources()
{
    Q_INIT_RESOURCE(desktop);
}

namespace {
const QByteArray entryGroup = QByteArrayLiteral("Desktop Entry");
// The shell gives the first word after the script to $0 and the rest to $@, so this replaces the
// shell by the program and passes its files on unsplit. programOf compares with this exact text:
// entries written with another wording would no longer be recognised.
const QString shellScript = QStringLiteral("exec \"$0\" \"$@\"");

// One argument quoted for Exec, before the key-file string escapes.
QString quoted(const QString &argument)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
            || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('"');
    // The shell script holds no percent sign and passes through unchanged here; a path such as
    // /a%b becomes "/a%%b", quotes included.
    out.replace(QLatin1Char('%'), QLatin1String("%%"));
    return out;
}

// Whether an argument can stand in Exec as it is: only characters outside the
// reserved set of the desktop-entry rules and the key-file escapes. Simple
// readers of Exec (xdg-mime takes its first word as the program) understand
// no quoting, so a path that needs none gets none.
bool needsNoQuoting(const QString &argument)
{
    // An empty argument left bare would vanish between the spaces; quoted as "" it survives
    // splitExec.
    if (argument.isEmpty())
        return false;
    for (const QChar c : argument) {
        const ushort u = c.unicode();
        // The ranges are ASCII on purpose of the test: a letter such as é falls outside them, and
        // its path is quoted.
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')
                           || (u >= '0' && u <= '9') || QStringLiteral("/._-+,:@").contains(c);
        if (!plain)
            return false;
    }
    return true;
}

// One argument for Exec: as it is when it can, else quoted.
QString argumentText(const QString &argument)
{
    return needsNoQuoting(argument) ? argument : quoted(argument);
}

bool isSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n');
}

QString baseName(const QString &path)
{
    // Without a slash lastIndexOf gives -1, so the cut starts at 0 and the whole name is returned.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Absolute and with links resolved; a bare name is looked up on PATH.
QString resolved(const QString &program)
{
    if (program.isEmpty())
        return QString();
    QString path = program;
    if (!program.contains(QLatin1Char('/')))
        path = QStandardPaths::findExecutable(program);
    else if (QFileInfo(program).isRelative())
        return QString(); // a launcher's working folder is nobody's to guess
    // canonicalFilePath is empty for a file that does not exist, so a missing program ends up like
    // one not found on PATH.
    return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
}
} // namespace

// Also the name of the entry inside the resources, which installedEntry builds its path from.
QString DesktopEntry::id()
{
    return QStringLiteral(VARNEL_APP_ID ".desktop");
}

QByteArray DesktopEntry::execValue(const QString &program, const QString &fieldCode)
{
    QString line;
    // For /opt/50%/v the line becomes sh -c, the quoted script, "/opt/50%%/v" and the field code:
    // the launcher looks up sh, and the halved path reaches the shell as $0.
    if (program.contains(QLatin1Char('%')))
        line = QLatin1String("sh -c ") + quoted(shellScript) + QLatin1Char(' ') + quoted(program);
    else
        line = argumentText(program);
    // Added after the quoting, so that its percent sign stays single and the launcher still sees a
    // field code.
    if (!fieldCode.isEmpty())
        line += QLatin1Char(' ') + fieldCode;
    // Must come last and cover the whole line: the backslashes made by the quoting need their own
    // key-file escape.
    return KeyFile::escape(line);
}

// Walks the unescaped line once, gathering one argument at a time; quoted and bare pieces that
// touch join into one. The output is written only on success, and arguments may be null.
bool DesktopEntry::splitExec(const QByteArray &raw, QStringList *arguments)
{
    const QString line = KeyFile::unescape(raw);
    QStringList out;
    QString current;
    // Tells an empty quoted argument, which counts, from a run of spaces, which does not; current
    // is empty in both cases.
    bool inArgument = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (isSpace(c)) {
            if (inArgument)
                out.append(current);
            current.clear();
            inArgument = false;
            continue;
        }
        inArgument = true;
        if (c == QLatin1Char('"')) {
            bool closed = false;
            // Starts behind the opening quote and stops on the closing one, which the outer loop
            // then steps over.
            for (++i; i < line.size(); ++i) {
                const QChar q = line.at(i);
                if (q == QLatin1Char('"')) {
                    closed = true;
                    break;
                }
                // Within double quotes a backslash goes only before the characters tested here;
                // before any other it stays, so "a\b" keeps its backslash.
                if (q == QLatin1Char('\\') && i + 1 < line.size()) {
                    const QChar next = line.at(i + 1);
                    if (next == QLatin1Char('"') || next == QLatin1Char('`')
                        || next == QLatin1Char('$') || next == QLatin1Char('\\')
                        || next == QLatin1Char('\n')) {
                        current += next;
                        ++i;
                        continue;
                    }
                }
                current += q;
            }
            if (!closed)
                return false;
        } else if (c == QLatin1Char('\'')) {
            // Between single quotes nothing is an escape, so the next one closes: a'b c'd gives
            // the one argument ab cd.
            const int close = line.indexOf(QLatin1Char('\''), i + 1);
            if (close < 0)
                return false;
            current += line.mid(i + 1, close - i - 1);
            // Outside quotes the next character is taken literally, so a backslash before a space
            // does not split. A backslash ending the line has nothing to escape and is kept.
            i = close;
        } else if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            current += line.at(++i);
        } else {
            current += c;
        }
    }
    if (inArgument)
        out.append(current);
    // Done after the split, on each argument; a field code such as %f has a single percent sign
    // and stays.
    for (QString &argument : out)
        argument.replace(QLatin1String("%%"), QLatin1String("%"));
    if (arguments)
        *arguments = out;
    return true;
}

QString DesktopEntry::programOf(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return QString();
    const QString first = baseName(arguments.first());
    // Only the script of execValue is looked through. Any other sh command line counts as starting
    // sh itself.
    if (first == QLatin1String("sh") && arguments.size() >= 4
        && arguments.at(1) == QLatin1String("-c") && arguments.at(2) == shellScript)
        return arguments.at(3);
    // Options and assignments come before the program: env A=1 viewer gives viewer.
    if (first == QLatin1String("env")) {
        for (int i = 1; i < arguments.size(); ++i) {
            const QString &argument = arguments.at(i);
            if (!argument.startsWith(QLatin1Char('-')) && !argument.contains(QLatin1Char('=')))
                return argument;
        }
        return QString();
    }
    return arguments.first();
}

bool DesktopEntry::startsProgram(const QByteArray &contents, const QString &binary)
{
    const KeyFile entry(contents);
    if (entry.value(entryGroup, "Type") != "Application")
        return false;
    if (entry.value(entryGroup, "Hidden") == "true")
        return false;
    QStringList arguments;
    if (!splitExec(entry.value(entryGroup, "Exec"), &arguments))
        return false;
    const QString program = resolved(programOf(arguments));
    // Both sides have their links resolved, so a link to the binary matches. Without the test for
    // empty, two programs that cannot be found would count as the same.
    return !program.isEmpty() && program == resolved(binary);
}

QByteArray DesktopEntry::forProgram(const QByteArray &installed, const QString &binary)
{
    KeyFile entry(installed);
    entry.setValue(entryGroup, "Exec", execValue(binary));
    // Launchers leave out an entry whose TryExec is not found, and the installed value need not
    // hold for a program that lies elsewhere.
    entry.remove(entryGroup, "TryExec");
    return entry.toBytes();
}

QByteArray DesktopEntry::respelled(const QByteArray &contents, const QString &binary)
{
    KeyFile entry(contents);
    const QByteArray exec = entry.value(entryGroup, "Exec");
    const QByteArray wanted = execValue(binary);
    QStringList now;
    QStringList meant;
    // Compares the split arguments, field codes included: a quoted and a bare /usr/bin/x, each
    // followed by %f, mean the same, while a different option or field code leaves the entry
    // alone. Unchanged contents go back as the very bytes received.
    if (exec == wanted || !splitExec(exec, &now) || !splitExec(wanted, &meant) || now != meant)
        return contents;
    entry.setValue(entryGroup, "Exec", wanted);
    return entry.toBytes();
}

QByteArray DesktopEntry::installedEntry()
{
    // The static makes the registration run once, before the first file is opened from the
    // resources.
    static const bool registered = (registerDesktopResources(), true);
    Q_UNUSED(registered)
    QFile file(QStringLiteral(":/desktop/") + id());
    // An entry that cannot be opened gives an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
