#pragma once

#include <QDialog>

class QCheckBox;

// Asks what to do with a file whose name the destination folder has already:
// replace it, keep both (the copy takes a free name), skip this file, or stop
// (Cancel). Its result code is a Choice. With more files to come it offers to
// apply the answer to the rest. Run on the stack of TransferJob.
class NameClashDialog : public QDialog
{
    Q_OBJECT

public:
    enum Choice { Cancel = QDialog::Rejected, Replace = 2, KeepBoth = 3, Skip = 4 };

    NameClashDialog(const QString &name, const QString &folder, bool moreToCome, QWidget *parent);

    bool applyToAll() const;
    void setApplyToAll(bool all);

private:
    QCheckBox *all = nullptr;
    bool offered = false; // more files to come: the check box is shown
};
