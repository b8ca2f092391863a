#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// The folder a test class writes its files into: made with the test object
// and removed with it. A class whose tests must not see each other's files
// calls renew() in its init(), which puts a new empty folder in its place,
// or clear(), which empties this one.
class TestFolder
{
public:
    TestFolder()
        : m_dir(std::make_unique<QTemporaryDir>())
    { }

    // False when the new folder could not be made.
    bool renew()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        return m_dir->isValid();
    }

    // Empties the folder but keeps its path, for classes whose tables name
    // files in it before init() runs. False when something stayed.
    bool clear() const
    {
        return QDir(m_dir->path()).removeRecursively() && QDir().mkpath(m_dir->path());
    }

    bool isValid() const { return m_dir->isValid(); }
    QString path() const { return m_dir->path(); }
    // The path of name (a file or a relative path) inside the folder.
    QString filePath(const QString &name) const { return m_dir->filePath(name); }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};
