#pragma once

#include "filetransfer.h"

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

// One Copy to Folder or Move to Folder of several files: plan() refuses a
// file put into its own folder and asks about every name the destination
// has already (NameClashDialog: replace, keep both, skip, with "apply to
// all"), run() transfers what is left on the writing thread with a progress
// dialog that can cancel between files, and says in one message what
// failed. Lives on the stack of the command.
class TransferJob
{
public:
    struct Step
    {
        QString source;
        QString target;
        bool replace = false;
    };

    TransferJob(FileTransfer::Mode mode,
                const QStringList &sources,
                const QString &folder,
                QWidget *parent);

    // Asks on the GUI thread; false when nothing is left to do (refused,
    // skipped or cancelled).
    bool plan();
    void run();

    const QList<Step> &planned() const { return steps; }
    // The steps that were carried out, in order.
    const QList<Step> &done() const { return finished; }
    const QStringList &failures() const { return errors; }

private:
    QString title() const;

    FileTransfer::Mode mode;
    QStringList sources;
    QString folder;
    QWidget *parent;
    QList<Step> steps;
    QList<Step> finished;
    QStringList errors;
};
