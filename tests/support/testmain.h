#pragma once

#include "app/filenamecodec.h"
#include "app/processstart.h"
#include "testhome.h"

#include <QApplication>
#include <QtTest>

// The main() of every test: file names kept byte for byte as the program
// keeps them, a private home before anything reads the environment, the
// process set up as the program's, then the application and the test object.
#define VARNEL_TEST_MAIN(TestObject) \
    int main(int argc, char *argv[]) \
    { \
        FileNameCodec::install(); \
        TestHome home; \
        ProcessStart::prepare(); \
        QApplication app(argc, argv); \
        TestHome::prepareApplication(); \
        TestObject tc; \
        QTEST_SET_MAIN_SOURCE_PATH \
        return QTest::qExec(&tc, argc, argv); \
    }

// The same, but a process started with childOption as its first argument runs
// childMain(argc, argv) instead of the tests: a child that a test starts with
// QProcess. The child makes no home of its own; it inherits the parent's
// private home through HOME and the XDG variables of its environment.
#define VARNEL_TEST_MAIN_WITH_CHILD(TestObject, childOption, childMain) \
    int main(int argc, char *argv[]) \
    { \
        FileNameCodec::install(); \
        if (argc >= 2 && qstrcmp(argv[1], childOption) == 0) { \
            ProcessStart::prepare(); \
            QApplication app(argc, argv); \
            TestHome::prepareApplication(); \
            return childMain(argc, argv); \
        } \
        FileNameCodec::install(); \
        TestHome home; \
        ProcessStart::prepare(); \
        QApplication app(argc, argv); \
        TestHome::prepareApplication(); \
        TestObject tc; \
        QTEST_SET_MAIN_SOURCE_PATH \
        return QTest::qExec(&tc, argc, argv); \
    }
