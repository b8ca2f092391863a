/*
 * Builds a question with three answers and Cancel, and reports the answer as the dialog's result
 * code. Each answer button calls done() with its own Choice, while Cancel goes through reject(),
 * whose code equals Choice::Cancel. The caller reads applyToAll() separately, after the dialog has
 * closed.
 */
#include "nameclashdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

NameClashDialog::NameClashDialog(const QString &name,
                                 const QString &folder,
                                 bool moreToCome,
                                 QWidget *parent)
    : QDialog(parent)
    , offered(moreToCome)
{
    setObjectName(QStringLiteral("NameClashDialog"));
    setWindowTitle(tr("File Exists"));
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(tr("A file called \"%1\" is already in %2.")
                                    .arg(name, QDir::toNativeSeparators(folder)),
                            this);
    text->setWordWrap(true);
    // A file name may hold angle brackets, which the label could otherwise take for markup.
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text);
    all = new QCheckBox(tr("Apply to all"), this);
    all->setVisible(moreToCome);
    layout->addWidget(all);
    auto *buttons = new QDialogButtonBox(this);
    const struct
    {
        const char *text;
        Choice choice;
        QDialogButtonBox::ButtonRole role;
    } rows[] = {{QT_TR_NOOP("&Replace"), Replace, QDialogButtonBox::AcceptRole},
                {QT_TR_NOOP("&Keep Both"), KeepBoth, QDialogButtonBox::AcceptRole},
                {QT_TR_NOOP("&Skip"), Skip, QDialogButtonBox::AcceptRole}};
    for (const auto &row : rows) {
        QPushButton *button = buttons->addButton(tr(row.text), row.role);
        // Copied for the lambda, since row refers to a local table that is gone by the time a
        // button is clicked.
        const int code = row.choice;
        connect(button, &QPushButton::clicked, this, [this, code] { done(code); });
        // Return keeps both, whichever button has the focus: nothing is
        // replaced by a key pressed out of habit.
        button->setAutoDefault(false);
        if (row.choice == KeepBoth) {
            button->setDefault(true);
            button->setFocus();
        }
    }
    QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
}

bool NameClashDialog::applyToAll() const
{
    // A tick set through setApplyToAll() does not count while the box is hidden.
    return offered && all->isChecked();
}

void NameClashDialog::setApplyToAll(bool on)
{
    all->setChecked(on);
}
