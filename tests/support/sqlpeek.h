#pragma once

#include <QString>

// A connection of a test's own on a database file, beside the store's: for
// looking at rows and for changing the file behind the store's back. Opening
// it also rolls back what a killed process left in the file's journal.
class SqlPeek
{
public:
    explicit SqlPeek(const QString &path);
    ~SqlPeek();
    SqlPeek(const SqlPeek &) = delete;
    SqlPeek &operator=(const SqlPeek &) = delete;

    bool isOpen() const { return opened; }

    // Empty on success, else the driver's error text.
    QString exec(const QString &sql) const;

    // Every row as "value|value|...", rows joined by "; ", or "error: ...";
    // one string, so that a failing comparison prints the rows it saw.
    QString rows(const QString &sql) const;

private:
    const QString name = QStringLiteral("peek");
    bool opened = false;
};
