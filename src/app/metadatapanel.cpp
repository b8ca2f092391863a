#include "metadatapanel.h"

#include <QFutureWatcher>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <atomic>
#include <memory>
#include <mutex>

std::function<QList<MetadataRow>(const QString &)> MetadataPanel::reader = &MetadataFields::read;

MetadataPanel::MetadataPanel(QWidget *parent)
    : QDockWidget(tr("Metadata"), parent)
{
    setObjectName(QStringLiteral("metadataPanel"));
    MetadataFields::initialise();
    pool.setMaxThreadCount(1);
    pool.setExpiryTimeout(5000);

    QWidget *body = new QWidget(this);
    QVBoxLayout *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    note = new QLabel(body);
    note->setObjectName(QStringLiteral("metadataNote"));
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    tree = new QTreeWidget(body);
    tree->setObjectName(QStringLiteral("metadataRows"));
    tree->setAccessibleName(tr("Picture metadata"));
    tree->setColumnCount(2);
    tree->setHeaderLabels({tr("Field"), tr("Value")});
    tree->setRootIsDecorated(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tree->setSelectionMode(QAbstractItemView::NoSelection);
    layout->addWidget(note);
    layout->addWidget(tree, 1);
    setWidget(body);
    setMessage(tr("No picture on show."));
}

MetadataPanel::~MetadataPanel()
{
    // A read still running finishes before the pool goes; its result finds
    // no panel (the guard is null) and is dropped.
    ++generation;
    pool.waitForDone();
}

void MetadataPanel::showFile(const QString &path)
{
    if (path == wanted && (isHidden() || path == shownFor))
        return;
    wanted = path;
    if (!isHidden())
        startRead();
}

void MetadataPanel::showEvent(QShowEvent *event)
{
    QDockWidget::showEvent(event);
    if (wanted != shownFor)
        startRead();
}

void MetadataPanel::startRead()
{
    shownFor = wanted;
    shownRows.clear();
    tree->clear();
    const quint64 ticket = ++generation;
    if (wanted.isEmpty()) {
        reading = false;
        setMessage(tr("No picture on show."));
        emit rowsShown();
        return;
    }
    reading = true;
    setMessage(tr("Reading..."));
    const QString path = wanted;
    const auto read = reader;
    // The worker gets and gives plain data only: its rows are handed over
    // under a standard mutex (an order ThreadSanitizer sees), and the
    // watcher, a child of the panel, tells the GUI thread when they are in;
    // a panel gone by then takes its watcher with it.
    struct Answer
    {
        std::mutex lock;
        QList<MetadataRow> rows;
        // Released once the answer is made, acquired by the worker first: the
        // pool's hand-over happens inside Qt, where ThreadSanitizer sees none.
        std::atomic<bool> made {false};
    };
    const auto answer = std::make_shared<Answer>();
    answer->made.store(true, std::memory_order_release);
    auto *watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher, answer, path, ticket] {
        watcher->deleteLater();
        QList<MetadataRow> rows;
        {
            const std::lock_guard<std::mutex> hold(answer->lock);
            rows.swap(answer->rows);
        }
        takeResult(ticket, path, rows);
    });
    watcher->setFuture(QtConcurrent::run(&pool, [answer, read, path]() {
        answer->made.load(std::memory_order_acquire);
        QList<MetadataRow> rows = read(path);
        const std::lock_guard<std::mutex> hold(answer->lock);
        answer->rows.swap(rows);
    }));
}

void MetadataPanel::takeResult(quint64 ticket, const QString &path, const QList<MetadataRow> &rows)
{
    if (ticket != generation || path != shownFor)
        return; // a picture no longer on show
    reading = false;
    shownRows = rows;
    for (const MetadataRow &row : rows)
        tree->addTopLevelItem(new QTreeWidgetItem({row.label, row.value}));
    setMessage(rows.isEmpty() ? tr("This picture carries no metadata.") : QString());
    emit rowsShown();
}

void MetadataPanel::setMessage(const QString &text)
{
    note->setText(text);
    note->setVisible(!text.isEmpty());
    tree->setVisible(text.isEmpty());
}

QString MetadataPanel::message() const
{
    return note->text().isEmpty() || note->isHidden() ? QString() : note->text();
}
