#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Runs this test's own binary as a child (VARNEL_TEST_MAIN_WITH_CHILD) with
// arguments in environment, and returns the JSON object the child printed on
// a line of its own. An empty object, with a warning that names phase, when
// the child does not end within 30 s, ends with an error, or prints none.
inline QJsonObject runChildForJson(const QProcessEnvironment &environment,
                                   const QStringList &arguments,
                                   const QString &phase)
{
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(30000)) {
        child.kill();
        child.waitForFinished(5000);
        qWarning("child %s did not finish", qPrintable(phase));
        return QJsonObject();
    }
    const QByteArray out = child.readAllStandardOutput();
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        qWarning("child %s ended with %d: %s %s",
                 qPrintable(phase),
                 child.exitCode(),
                 out.constData(),
                 child.readAllStandardError().constData());
        return QJsonObject();
    }
    for (const QByteArray &line : out.split('\n')) {
        if (line.startsWith('{'))
            return QJsonDocument::fromJson(line).object();
    }
    return QJsonObject();
}
