#pragma once

#include <QStringList>

#include <vector>

// The program's own arguments, kept from Qt's option parsing. QApplication
// takes every argument that looks like one of its options (-style=...,
// -stylesheet=..., -platform, -reverse...), so a picture named
// "-style=fusion.jpg" would never open and "-stylesheet=x.jpg" would be read
// as a style sheet. An argument that names an existing file or folder, and
// every argument after "--", is the program's: it never reaches QApplication.
// The entry point makes one on its stack before the application object, hands
// qtArgc()/qtArgv() to QApplication and calls publish() once it exists.
class CommandLine
{
public:
    CommandLine(int argc, char **argv);
    CommandLine(const CommandLine &) = delete;
    CommandLine &operator=(const CommandLine &) = delete;

    // What QApplication is given; it removes the options it takes from them.
    int &qtArgc() { return qtCount; }
    char **qtArgv() { return qtValues.data(); }

    // After QApplication has taken its options: the program's name, then
    // the arguments left for the program in their order. An option Qt left
    // (one it does not know, or one that lost its value) is no file to open.
    QStringList programArguments() const;
    // Makes programArguments() what arguments() gives from now on.
    void publish() const;

    // The arguments the program opens: the published ones, else (a process
    // whose entry point published none) the application's.
    static QStringList arguments();

private:
    struct Argument
    {
        char *text;
        bool ours; // a file name or after "--": kept from Qt
    };
    std::vector<Argument> all;    // argv[1] on, "--" left out
    std::vector<char *> qtValues; // argv[0] and what Qt may parse, then a null
    int qtCount = 0;
    char *programName = nullptr;
};
