#pragma once

#include <QSize>
#include <QString>

// The facts the Image View's info overlay names about the picture on show,
// and the one line it draws of them.
struct PictureInfo
{
    QString name;      // file name, no folder
    int position = 0;  // 1-based place among the folder's pictures
    int count = 0;     // pictures in the folder
    QSize pixels;      // the picture's own size
    qint64 bytes = -1; // file size; < 0 unknown
    double zoomPercent = 0;
    int page = 0;  // 1-based page on show of a multi-page picture
    int pages = 0; // its pages; the page is named only when there are several

    // "name   n / N   page k of P   W × H   size   zoom %", the parts that
    // are unknown left out.
    QString line() const;
};
