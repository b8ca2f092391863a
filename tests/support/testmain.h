#pragma once

#include "testhome.h"
#include "imageview/guardedreader.h"

#include <QApplication>
#include <QtTest>

// The main() of every test: a private home before anything reads the
// environment, the decoder limits, then the application and the test object.
#define VARNEL_TEST_MAIN(TestObject)                                    \
    int main(int argc, char *argv[])                                    \
    {                                                                   \
        TestHome home;                                                  \
        GuardedReader::initDecoderLimits();                             \
        QApplication app(argc, argv);                                   \
        TestHome::prepareApplication();                                 \
        TestObject tc;                                                  \
        QTEST_SET_MAIN_SOURCE_PATH                                      \
        return QTest::qExec(&tc, argc, argv);                           \
    }
