/*
 * Sets up the surroundings a fuzz target runs in and moves its input between memory and disk. init
 * makes the private home, the application and the scratch folder, in that order. scratchPath
 * dereferences the scratch folder, so init must have run before it. writeFile and readFile work on
 * whatever path they are given.
 */
#include "fuzzsupport.h"

#include "decode/guardedreader.h"
#include "testhome.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>

namespace FuzzSupport {

namespace {

TestHome *home = nullptr;
QTemporaryDir *scratch = nullptr;

// The folders go at exit; Qt's objects stay.
void removeFolders()
{
    // The scratch folder goes first, since it lies inside the home when /dev/shm cannot be used.
    delete scratch;
    scratch = nullptr;
    delete home;
    home = nullptr;
}

void quiet(QtMsgType, const QMessageLogContext &, const QString &) { }

} // namespace

void init()
{
    // The application is never destroyed: libFuzzer ends the process with
    // exit(), and Qt's objects must not be torn down by static destructors.
    home = new TestHome;
    qInstallMessageHandler(quiet);
    GuardedReader::initDecoderLimits();
    // QApplication refers to argc and argv for as long as it lives, so both are static.
    static int argc = 1;
    static char name[] = "varnel-fuzz";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
    TestHome::prepareApplication();
    TestHome::reset();

    const QString memory = QStringLiteral("/dev/shm");
    const QFileInfo shm(memory);
    const QString base = shm.isDir() && shm.isWritable() ? memory : TestHome::instance()->path();
    scratch = new QTemporaryDir(base + QStringLiteral("/varnel-fuzz-XXXXXX"));
    if (!scratch->isValid())
        qFatal("no scratch folder");
    std::atexit(removeFolders);
}

QString scratchPath(const QString &name)
{
    return scratch->filePath(name);
}

bool writeFile(const QString &path, const uint8_t *data, size_t size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace FuzzSupport
