#pragma once

#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// Asks for the new name of one file or folder and renames it on disk, in its
// own folder and nowhere else. The main window runs one modally for the
// Rename command; once it is accepted the file has its new name and
// resultPath() holds its new path, after a cancel the text the name field was
// left with.
class RenameDialog : public QDialog
{
    Q_OBJECT

public:
    explicit RenameDialog(const QString &oldPath, QWidget *parent = nullptr);

    // Accepted: the renamed file's path. Cancelled: the name field's text,
    // simplified. Empty before either.
    QString resultPath() const { return newPath; }

    // Whether name may be given to a file of the folder: no separator, not
    // "." or "..", a base name before the kept suffix, and (off Windows) no
    // leading dot, which would hide the file from every listing.
    static bool isAcceptableName(const QString &name, const QString &suffix);

public slots:
    void accept() override;
    void reject() override;

private:
    QVBoxLayout *verticalLayout = nullptr;
    QLabel *label = nullptr;
    QLineEdit *editName = nullptr;
    QDialogButtonBox *buttonBox = nullptr;

    QString oldPath;
    QString newPath;
};
