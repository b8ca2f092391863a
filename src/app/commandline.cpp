#include "commandline.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {
QStringList published;
bool isPublished = false;

// Asked before the application object exists, so before Qt knows the
// locale's encoding: the name is looked up as the bytes given.
bool namesSomething(const char *text)
{
#ifdef Q_OS_UNIX
    struct stat info;
    return ::lstat(text, &info) == 0;
#else
    return QFileInfo::exists(QString::fromLocal8Bit(text));
#endif
}
} // namespace

CommandLine::CommandLine(int argc, char **argv)
{
    programName = argc > 0 ? argv[0] : nullptr;
    if (programName)
        qtValues.push_back(programName);
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        char *text = argv[i];
        if (!optionsEnded && std::strcmp(text, "--") == 0) {
            optionsEnded = true;
            continue;
        }
        // A name of the file system is kept out whatever it looks like, and
        // also when it follows an option that takes a value ("-style a.jpg").
        const bool ours = optionsEnded || namesSomething(text);
        all.push_back({text, ours});
        if (!ours)
            qtValues.push_back(text);
    }
    qtCount = int(qtValues.size());
    qtValues.push_back(nullptr);
}

QStringList CommandLine::programArguments() const
{
    QStringList arguments;
    arguments << (programName ? QFile::decodeName(programName) : QString());
    const auto left = qtValues.begin() + 1;
    const auto leftEnd = qtValues.begin() + std::max(qtCount, 1);
    for (const Argument &argument : all) {
        if (!argument.ours) {
            // QApplication keeps what it does not take, in order, in the
            // array it was given.
            if (std::find(left, leftEnd, argument.text) == leftEnd || argument.text[0] == '-')
                continue;
        }
        arguments << QFile::decodeName(argument.text);
    }
    return arguments;
}

void CommandLine::publish() const
{
    published = programArguments();
    isPublished = true;
}

QStringList CommandLine::arguments()
{
    return isPublished ? published : QCoreApplication::arguments();
}
