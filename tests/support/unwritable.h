#pragma once

#include <QString>

// Makes a file or folder unwritable for as long as it lives, also for root
// (which ignores permissions): immutable through chattr where the test runs
// as root, read-only permissions otherwise. isActive() is false when neither
// worked; the test should skip then.
class Unwritable
{
public:
    explicit Unwritable(const QString &path);
    ~Unwritable();
    Unwritable(const Unwritable &) = delete;
    Unwritable &operator=(const Unwritable &) = delete;

    bool isActive() const { return active; }
    void release();

private:
    QString path;
    bool immutable = false;
    bool active = false;
    int savedMode = 0;
};
