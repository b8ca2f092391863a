// Arbitrary bytes as the user's mimeapps.list. Read and written back, the
// file comes back byte for byte; a key set reads back and leaves the other
// keys as they were; taking JPEG over through the association store and
// giving it up again leaves its default as it was before and every other
// key untouched.

#include "fuzzsupport.h"
#include "prefs/desktopentry.h"
#include "prefs/fileassoc.h"
#include "prefs/keyfile.h"

#include <QDir>
#include <QSettings>

#include <cstdio>
#include <cstdlib>

namespace {

const QByteArray defaults = "Default Applications";
const QByteArray added = "Added Associations";
// Set once at start-up; every input is written over the same file.
QString listPath;

[[noreturn]] void fail(const char *what, const QByteArray &seen)
{
    std::fprintf(stderr, "%s: %s\n", what, seen.toHex().constData());
    std::abort();
}

// Only the first item counts, as it is the one preferred: with "a.desktop;" before the program's
// id the answer is no, and so it is for an empty list.
bool namesProgram(const QByteArray &value)
{
    const QList<QByteArray> items = KeyFile::listItems(value);
    return !items.isEmpty() && items.first() == DesktopEntry::id().toUtf8();
}

// Bytes that are not valid UTF-8 turn into U+FFFD on the way in and do not come back the same: a
// lone 0xFF returns as three bytes.
bool isUtf8(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes.constData(), bytes.size()).toUtf8() == bytes;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init();
    const QString config = FuzzSupport::scratchPath(QStringLiteral("config"));
    const QString data = FuzzSupport::scratchPath(QStringLiteral("data"));
    QDir().mkpath(config);
    QDir().mkpath(data);
    // These have to be set before anything looks up the folders, or the run would work on the
    // user's own list. The desktop's name is unset because a desktop can have a list of its own
    // that goes before the common one.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    qunsetenv("XDG_CURRENT_DESKTOP");
    listPath = config + QStringLiteral("/mimeapps.list");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    const KeyFile original(input);
    if (original.toBytes() != input)
        fail("read and written back, the file changed", input);
    const QByteArray jpeg = original.value(defaults, "image/jpeg");
    const QByteArray png = original.value(defaults, "image/png");
    const QByteArray addedJpeg = original.value(added, "image/jpeg");

    KeyFile edited(input);
    edited.setValue(defaults, "image/jpeg", "x.desktop;");
    // Parsed afresh from the written bytes, so the checks cover the text and not just the object
    // that was edited.
    const KeyFile reread(edited.toBytes());
    if (reread.value(defaults, "image/jpeg") != "x.desktop;")
        fail("a value set does not read back", edited.toBytes());
    if (reread.value(defaults, "image/png") != png
        || reread.value(added, "image/jpeg") != addedJpeg)
        fail("setting one key changed another", edited.toBytes());
    edited.remove(defaults, "image/jpeg");
    const KeyFile removed(edited.toBytes());
    // contains() is asked and not value(), since a key left behind with an empty value would not
    // be removed.
    if (removed.contains(defaults, "image/jpeg") || removed.value(defaults, "image/png") != png)
        fail("removing one key went wrong", edited.toBytes());

    // Through the store, as the preferences dialog uses it.
    if (!FuzzSupport::writeFile(listPath, data, size))
        return 0;
    // Settings outlive an input; what the one before left there must not decide this one.
    QSettings().clear();
    QStringList types {QStringLiteral(".jpg")};
    if (FileAssoc().associateAll(types) != 0)
        fail("a writable list could not be associated", input);
    const KeyFile taken(FuzzSupport::readFile(listPath));
    if (!namesProgram(taken.value(defaults, "image/jpeg"))
        || taken.value(defaults, "image/png") != png)
        fail("associating JPEG wrote the wrong lines", FuzzSupport::readFile(listPath));
    // A new FileAssoc, so that giving up relies on what was stored and not on an object's memory
    // of taking over.
    if (FileAssoc().unassociate(QStringLiteral(".jpg")) != 0)
        fail("a writable list could not be unassociated", input);
    const KeyFile given(FuzzSupport::readFile(listPath));
    if (given.value(defaults, "image/png") != png || given.value(added, "image/jpeg") != addedJpeg)
        fail("giving JPEG up changed another key", FuzzSupport::readFile(listPath));
    // The earlier default must return exactly, "earlier.desktop;" with its semicolon. Two cases
    // are left out: a list that already named the program first has no other default to go back
    // to, and a value that is not UTF-8 does not survive a passage through QString.
    if (!namesProgram(jpeg) && isUtf8(jpeg) && given.value(defaults, "image/jpeg") != jpeg)
        fail("giving JPEG up did not restore its default", FuzzSupport::readFile(listPath));
    return 0;
}
