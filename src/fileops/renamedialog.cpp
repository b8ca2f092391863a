/*
 * Asks for a new name for one file and renames it on disk within its own folder. The constructor
 * builds the form and fills in the present name; accept adds a missing extension, has
 * isAcceptableName check the result, then renames. A refused name or a failed rename is told to
 * the user and leaves the dialog open for another try. newPath is set on refusal and cancel too,
 * so it tells where the file lies only once the dialog was accepted.
 */
#include "renamedialog.h"

#include "base/prompts.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

RenameDialog::RenameDialog(const QString &oldPath, QWidget *parent)
    : QDialog(parent)
    , oldPath(oldPath)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("RenameDialog"));
    resize(353, 122);
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    label = new QLabel(this);
    label->setObjectName(QStringLiteral("label"));
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    verticalLayout->addWidget(label);
    editName = new QLineEdit(this);
    editName->setObjectName(QStringLiteral("editName"));
    verticalLayout->addWidget(editName);
    label->setBuddy(editName); // names the field to assistive technology
    verticalLayout->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                     Qt::Horizontal,
                                     this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    verticalLayout->addWidget(buttonBox);
    setWindowTitle(QCoreApplication::translate("RenameDialog", "Rename"));
    label->setText(QCoreApplication::translate("RenameDialog", "New Filename: "));
    connect(buttonBox, &QDialogButtonBox::accepted, this, &RenameDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &RenameDialog::reject);
    QMetaObject::connectSlotsByName(this);

    // Typing replaces the base name and keeps the extension.
    const QString name = QFileInfo(oldPath).fileName();
    editName->setText(name);
    // The selection ends at the first dot: "a.tar.gz" selects "a", a name without a dot is
    // selected whole, and ".profile" gets no selection.
    const int dot = name.indexOf(QLatin1Char('.'));
    editName->setSelection(0, dot >= 0 ? dot : name.size());
    buttonBox->button(QDialogButtonBox::Ok)->setText(tr("&Rename"));
}

bool RenameDialog::isAcceptableName(const QString &name, const QString &suffix)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (name.contains(QLatin1Char('/')))
        return false;
#ifdef Q_OS_WIN
    if (name.contains(QLatin1Char('\\')))
        return false;
#else
    // A leading dot hides the file here, so ".b.jpg" is refused.
    if (name.startsWith(QLatin1Char('.')))
        return false;
#endif
    // Relies on name already ending with the dot and suffix, as accept makes it: that many
    // characters are cut without a look. With suffix "jpg", "b.jpg" leaves "b", while ".jpg"
    // leaves nothing and is refused.
    QString base = name;
    if (!suffix.isEmpty())
        base.chop(suffix.size() + 1);
    return !base.isEmpty();
}

void RenameDialog::accept()
{
    QString name = editName->text().simplified();
    const QFileInfo old(oldPath);
    // The extension stays unless the name ends with it (a dot and the suffix,
    // in any case): "b" becomes b.jpg, "bjpg" bjpg.jpg, "b.png" b.png.jpg.
    const QString suffix = old.suffix();
    if (!suffix.isEmpty() && !name.endsWith(QLatin1Char('.') + suffix, Qt::CaseInsensitive))
        name += QLatin1Char('.') + suffix;
    // QFileInfo ignores the folder when name is an absolute path, so the check below must come
    // before the rename.
    newPath = QFileInfo(old.dir(), name).filePath();

    QString message;
    if (!isAcceptableName(name, suffix)) {
        // "../b", "/elsewhere/x", "" or ".jpg" would move the file out of its
        // folder or out of sight.
        message = tr("<span style='font-weight: normal'>Error: The file could not be renamed to "
                     "%1</span>")
                          .arg(newPath);
    } else if (QFileInfo::exists(newPath) || QFileInfo(newPath).isSymLink()) {
        // exists() follows links and is false for one whose target is gone; isSymLink() catches
        // that case, so such a link counts as taken too.
        message = tr("<span style='font-weight: normal'>The file %1 already exists</span>")
                          .arg(newPath);
    } else if (!QFile::rename(oldPath, newPath)) {
        message = tr("<span style='font-weight: normal'>Error: The file could not be renamed to "
                     "%1</span>")
                          .arg(newPath);
    }
    if (!message.isEmpty()) {
        Prompts::information(this, tr("Error"), message);
        return;
    }
    QDialog::accept();
}

void RenameDialog::reject()
{
    // The text as typed, with neither folder nor extension added, unlike in accept.
    newPath = editName->text().simplified();
    QDialog::reject();
}
