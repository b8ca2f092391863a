/*
 * Asks for a destination folder and keeps a short list of earlier ones in the settings. The text
 * of the combo box is what the methods share: setFolder() writes it, folder() reads it back as a
 * clean path, and browse() goes through both. accept() lets the dialog close only on an existing
 * folder, which it first remembers and writes back in absolute form, so folder() gives that path
 * afterwards.
 */
#include "transferdialog.h"

#include "base/pathspelling.h"
#include "base/prompts.h"
#include "base/settingskeys.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TransferDialog::TransferDialog(const QString &title, int fileCount, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TransferDialog"));
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(fileCount > 1 ? tr("Put the %1 files into the folder:").arg(fileCount)
                                           : tr("Put the file into the folder:"),
                             this);
    layout->addWidget(label);
    auto *row = new QHBoxLayout;
    choice = new QComboBox(this);
    choice->setObjectName(QStringLiteral("destination"));
    choice->setEditable(true);
    // Without this, Return in the edit field would add the typed text to the list before accept()
    // has checked it.
    choice->setInsertPolicy(QComboBox::NoInsert);
    choice->setMinimumContentsLength(40);
    for (const QString &folder : rememberedFolders())
        choice->addItem(QDir::toNativeSeparators(folder), folder);
    label->setBuddy(choice);
    row->addWidget(choice, 1);
    auto *browseButton = new QPushButton(tr("&Browse..."), this);
    connect(browseButton, &QPushButton::clicked, this, &TransferDialog::browse);
    row->addWidget(browseButton);
    layout->addLayout(row);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TransferDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TransferDialog::reject);
    layout->addWidget(buttons);
}

QString TransferDialog::folder() const
{
    // Spaces typed around a name go, but not those of a folder's own name
    // ("photos "), which Browse and the remembered folders give.
    QString text = choice->currentText();
    if (text.trimmed().isEmpty())
        return QString();
    if (!QFileInfo(QDir::fromNativeSeparators(text)).isDir())
        text = text.trimmed();
    // Cleaning turns "/data/a/../b/" into "/data/b", so that two such spellings of a folder are
    // remembered once.
    return QDir::cleanPath(QDir::fromNativeSeparators(text));
}

void TransferDialog::setFolder(const QString &path)
{
    choice->setEditText(QDir::toNativeSeparators(path));
}

QStringList TransferDialog::rememberedFolders()
{
    QStringList kept;
    // A folder missing now is only left out of the result: it stays in the settings and is offered
    // again once it is back.
    for (const QString &folder : Keys::TransferFolders.read()) {
        if (QFileInfo(folder).isDir() && !kept.contains(folder))
            kept.append(folder);
    }
    return kept.mid(0, rememberedLimit);
}

void TransferDialog::remember(const QString &folder)
{
    QStringList list = Keys::TransferFolders.read();
    // Removing first keeps a folder from being listed twice: with a, b, c stored, remembering c
    // gives c, a, b.
    list.removeAll(folder);
    list.prepend(folder);
    Keys::TransferFolders.write(list.mid(0, rememberedLimit));
}

void TransferDialog::accept()
{
    const QString path = folder();
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        Prompts::warning(this,
                         windowTitle(),
                         tr("There is no folder %1.").arg(QDir::toNativeSeparators(path)));
        // The base accept() is not reached, so the dialog stays open with the text to correct.
        return;
    }
    const QString absolute = QFileInfo(path).absoluteFilePath();
    remember(absolute);
    setFolder(absolute);
    QDialog::accept();
}

void TransferDialog::browse()
{
    const QString start = folder().isEmpty() ? QDir::homePath() : folder();
    const QString chosen = Prompts::folderName(this, windowTitle(), start);
    if (!chosen.isEmpty())
        setFolder(chosen);
}
