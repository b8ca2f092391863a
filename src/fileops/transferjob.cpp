/*
 * Puts a list of files into one folder in two stages that share the list of steps. plan() turns
 * the sources into steps, asking about name clashes on the way, and touches no file itself. run()
 * has to come after it, since it works only from those steps; it hands them to a writing thread
 * and sorts the outcome into finished steps and error texts. Both report refusals or failures in a
 * single message.
 */
#include "transferjob.h"

#include "backgroundwrite.h"
#include "base/pathspelling.h"
#include "base/prompts.h"
#include "nameclashdialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <mutex>

namespace {

// Most failures one message lists by name.
constexpr int listedFailures = 10;

// Twelve lines give the first ten and then "... and 2 more."; ten or fewer are shown as they are.
QString joined(const QStringList &lines)
{
    QStringList shown = lines.mid(0, listedFailures);
    if (lines.size() > listedFailures)
        shown.append(QCoreApplication::translate("TransferJob", "... and %1 more.")
                             .arg(lines.size() - listedFailures));
    return shown.join(QLatin1Char('\n'));
}

} // namespace

TransferJob::TransferJob(FileTransfer::Mode mode,
                         const QStringList &sources,
                         const QString &folder,
                         QWidget *parent)
    : mode(mode)
    , sources(sources)
    , folder(folder)
    , parent(parent)
{ }

QString TransferJob::title() const
{
    return mode == FileTransfer::Mode::Move
                   ? QCoreApplication::translate("TransferJob", "Move to Folder")
                   : QCoreApplication::translate("TransferJob", "Copy to Folder");
}

bool TransferJob::plan()
{
    steps.clear();
    // Canonical paths have their links resolved, so a source folder reached through a link still
    // compares equal to the destination.
    const QString destination = QFileInfo(folder).canonicalFilePath();
    QStringList refused;
    QStringList taken; // names the steps planned so far give
    for (const QString &source : qAsConst(sources)) {
        const QFileInfo info(source);
        if (QFileInfo(info.absolutePath()).canonicalFilePath() == destination) {
            refused.append(info.fileName());
            continue;
        }
        // This loop ends before the first clash is asked about, so freeName() is given the names
        // of later sources too, not only of those already planned.
        taken.append(info.fileName());
    }
    if (!refused.isEmpty())
        Prompts::warning(parent,
                         title(),
                         QCoreApplication::translate(
                                 "TransferJob",
                                 "A file is not put into the folder it is in; left as they are:")
                                 + QLatin1Char('\n') + joined(refused));

    // 0 means that no answer holds for all yet, so each clash opens the dialog.
    int choiceForAll = 0;
    for (int i = 0; i < sources.size(); ++i) {
        const QFileInfo info(sources.at(i));
        if (refused.contains(info.fileName()))
            continue;
        Step step {info.absoluteFilePath(), QDir(folder).filePath(info.fileName()), false};
        const QFileInfo there(step.target);
        // exists() follows links and is false for one whose target is gone, yet the link still
        // occupies the name; isSymLink() catches that case.
        if (there.exists() || there.isSymLink()) {
            int choice = choiceForAll;
            if (!choice) {
                NameClashDialog ask(info.fileName(), folder, i + 1 < sources.size(), parent);
                choice = Prompts::exec(&ask);
                if (choice == NameClashDialog::Cancel) {
                    // Cancelling drops the steps already planned as well, so run() would find
                    // nothing to do.
                    steps.clear();
                    return false;
                }
                if (ask.applyToAll())
                    choiceForAll = choice;
            }
            if (choice == NameClashDialog::Skip)
                continue;
            if (choice == NameClashDialog::Replace) {
                step.replace = true;
            } else {
                // Any other answer keeps both files. The new name joins the taken ones at once, so
                // that the next clash cannot be given it again.
                const QString name = FileTransfer::freeName(folder, info.fileName(), taken);
                taken.append(name);
                step.target = QDir(folder).filePath(name);
            }
        }
        steps.append(step);
    }
    return !steps.isEmpty();
}

void TransferJob::run()
{
    finished.clear();
    errors.clear();
    BackgroundWrite::Progress progress;
    progress.total = steps.size();
    // Filled on the writing thread, read here once the work is over.
    std::mutex lock;
    QList<Step> done;
    QStringList failed;
    const QList<Step> work = steps;
    const FileTransfer::Mode how = mode;
    const QString what
            = mode == FileTransfer::Mode::Move
                      ? QCoreApplication::translate("TransferJob", "Moving files (%1)...")
                                .arg(steps.size())
                      : QCoreApplication::translate("TransferJob", "Copying files (%1)...")
                                .arg(steps.size());
    // The steps and the mode are captured as copies, but the lock, both lists and the progress by
    // reference to locals, so this call must not return before the work has ended.
    BackgroundWrite::run(
            [&, work, how] {
                for (const Step &step : work) {
                    // Cancelling is noticed only between files, so a transfer under way is
                    // completed. Steps not reached appear neither as done nor as failures: of five
                    // steps cancelled during the second, two are accounted for.
                    if (progress.cancelled.load())
                        break;
                    QString error;
                    const bool ok = FileTransfer::transfer(step.source,
                                                           step.target,
                                                           how,
                                                           step.replace,
                                                           &error);
                    {
                        std::lock_guard<std::mutex> hold(lock);
                        if (ok)
                            done.append(step);
                        else
                            failed.append(error);
                    }
                    // Failed files count too, so the progress reaches the total when nothing is
                    // cancelled.
                    progress.done.fetch_add(1);
                }
                return 0;
            },
            what,
            &progress);
    {
        std::lock_guard<std::mutex> hold(lock);
        finished = done;
        errors = failed;
    }
    if (!errors.isEmpty()) {
        const QString head
                = mode == FileTransfer::Mode::Move
                          ? QCoreApplication::translate("TransferJob",
                                                        "These files could not be moved:")
                          : QCoreApplication::translate("TransferJob",
                                                        "These files could not be copied:");
        Prompts::warning(parent, title(), head + QLatin1Char('\n') + joined(errors));
    }
}
