// Arbitrary bytes twice over: as a desktop entry, which is read without a
// crash and written back byte for byte, and as the folder of the program,
// whose Exec line must name that very path again when a launcher splits it,
// with no '%' in the word a launcher looks up.

#include "fuzzsupport.h"
#include "prefs/desktopentry.h"
#include "prefs/keyfile.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what, const QByteArray &seen)
{
    std::fprintf(stderr, "%s: %s\n", what, seen.toHex().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));

    const KeyFile entry(input);
    if (entry.toBytes() != input)
        fail("read and written back, the entry changed", input);
    DesktopEntry::startsProgram(input, QCoreApplication::applicationFilePath());
    QStringList arguments;
    if (DesktopEntry::splitExec(entry.value("Desktop Entry", "Exec"), &arguments))
        DesktopEntry::programOf(arguments);

    // A path holds no NUL.
    QString folder = QString::fromUtf8(input.constData(), input.size());
    folder.remove(QChar(0));
    const QString program = QStringLiteral("/") + folder + QStringLiteral("/varnel");
    const QByteArray exec = DesktopEntry::execValue(program);
    if (exec.contains('\n') || exec.contains('\r'))
        fail("the Exec value spans lines", exec);
    if (!DesktopEntry::splitExec(exec, &arguments))
        fail("the Exec value does not split", exec);
    if (DesktopEntry::programOf(arguments) != program)
        fail("the Exec value names another program", exec);
    if (arguments.isEmpty() || arguments.first().contains(QLatin1Char('%')))
        fail("launchers would look up a word with '%'", exec);
    const KeyFile written(DesktopEntry::forProgram(DesktopEntry::installedEntry(), program));
    if (written.value("Desktop Entry", "Exec") != exec)
        fail("the entry for the program holds another Exec", written.toBytes());
    return 0;
}
