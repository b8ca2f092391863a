#pragma once

// What the Save As tests share: answers to the Save Options dialog and to
// the file dialog, and the first pixel where two pictures differ.

#include "fileops/savedialog.h"
#include "promptlog.h"

#include <QCheckBox>
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace SaveAsHarness {

// The first pixel where two pictures differ by more than tolerance per
// channel, as text; "" when they agree.
inline QString firstDifference(const QImage &a, const QImage &b, int tolerance)
{
    if (a.size() != b.size())
        return QStringLiteral("size %1x%2, expected %3x%4")
                .arg(a.width())
                .arg(a.height())
                .arg(b.width())
                .arg(b.height());
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    for (int j = 0; j < x.height(); ++j) {
        for (int i = 0; i < x.width(); ++i) {
            const QRgb p = x.pixel(i, j);
            const QRgb q = y.pixel(i, j);
            if (qAbs(qRed(p) - qRed(q)) > tolerance || qAbs(qGreen(p) - qGreen(q)) > tolerance
                || qAbs(qBlue(p) - qBlue(q)) > tolerance)
                return QStringLiteral("pixel (%1, %2) is %3, expected %4")
                        .arg(i)
                        .arg(j)
                        .arg(QColor(p).name(), QColor(q).name());
        }
    }
    return QString();
}

inline QCheckBox *box(SaveDialog *dialog, const char *name)
{
    return dialog->findChild<QCheckBox *>(QLatin1String(name));
}

// The file dialog's answer: a path (empty: the name proposed) and a filter index.
inline void answerFile(const QString &path,
                       int filterIndex,
                       QString *proposed = nullptr,
                       QString *selected = nullptr)
{
    PromptLog::instance().answerWith([=](const Prompts::Request &request) {
        if (proposed)
            *proposed = request.text;
        if (selected)
            *selected = request.selectedFilter;
        return QVariant(QStringList {path.isEmpty() ? request.text : path,
                                     SaveDialog::filterText(filterIndex)});
    });
}

// Answers the Save Options dialog: change() looks at it and sets it up, then Continue.
inline void answerSaveOptions(std::function<void(SaveDialog *)> change)
{
    PromptLog::instance().answerWith([change](const Prompts::Request &request) {
        SaveDialog *dialog = qobject_cast<SaveDialog *>(request.dialog);
        if (!dialog)
            return QVariant(int(QDialog::Rejected));
        if (change)
            change(dialog);
        dialog->accept();
        return QVariant(dialog->result());
    });
}

} // namespace SaveAsHarness
