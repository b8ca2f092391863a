#pragma once

#include "fileops/metadatafields.h"

#include <QDockWidget>
#include <QList>
#include <QString>
#include <QThreadPool>

#include <functional>

class QLabel;
class QTreeWidget;

// The dock that lists the metadata of the picture on show. The file is read
// on a pool of its own, one read at a time; a result that comes back for a
// picture no longer asked for is dropped.
class MetadataPanel : public QDockWidget
{
    Q_OBJECT

public:
    explicit MetadataPanel(QWidget *parent);
    ~MetadataPanel() override;

    // Reads path's metadata unless it is the one already shown or asked
    // for; while the panel is hidden only the path is kept, and read when
    // it shows.
    void showFile(const QString &path);
    QString file() const { return wanted; }
    bool isReading() const { return reading; }
    // The rows on show, and the line shown in their place (no metadata,
    // reading, no picture).
    QList<MetadataRow> rows() const { return shownRows; }
    QString message() const;

    // What reads a file on the worker; tests hold it to see that the GUI
    // thread goes on.
    static std::function<QList<MetadataRow>(const QString &)> reader;

signals:
    void rowsShown();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void startRead();
    void takeResult(quint64 generation, const QString &path, const QList<MetadataRow> &rows);
    void setMessage(const QString &text);

    QThreadPool pool;
    QTreeWidget *tree = nullptr;
    QLabel *note = nullptr;
    QString wanted;   // the picture on show
    QString shownFor; // the picture whose rows are on show, or asked for
    QList<MetadataRow> shownRows;
    quint64 generation = 0;
    bool reading = false;
};
