/*
 * Runs SQL on a SQLite file through a named connection that lives as long as the object. Methods
 * look the connection up by name instead of keeping a handle. The name is fixed, so only one
 * instance may exist at a time.
 */
#include "sqlpeek.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

SqlPeek::SqlPeek(const QString &path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    opened = db.open();
}

SqlPeek::~SqlPeek()
{
    // The temporary handle is gone by the end of this statement, so removeDatabase finds no copy
    // still in use.
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
}

QString SqlPeek::exec(const QString &sql) const
{
    QSqlQuery query(QSqlDatabase::database(name, false));
    return query.exec(sql) ? QString() : query.lastError().text();
}

QString SqlPeek::rows(const QString &sql) const
{
    QSqlQuery query(QSqlDatabase::database(name, false));
    if (!opened || !query.exec(sql))
        return QStringLiteral("error: ") + query.lastError().text();
    // Rows (1, a) and (2, NULL) come out as "1|a; 2|".
    QStringList out;
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < query.record().count(); ++i)
            values.append(query.value(i).toString());
        out.append(values.join(QLatin1Char('|')));
    }
    return out.join(QLatin1String("; "));
}
