#include "printing.h"

#include "base/prompts.h"
#include "fileops/backgroundwrite.h"
#include "imageview/picscene.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

void Printing::print(const ShownPicture &shownPicture, QWidget *parent)
{
    if (!shownPicture())
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, parent);
    // The texts keep the translation context of the commands they belong to.
    dialog.setWindowTitle(QCoreApplication::translate("MainActions", "Print Image"));
    if (Prompts::exec(&dialog) != QDialog::Accepted)
        return;
    PicScene *scene = shownPicture();
    if (!scene)
        return;
    // The picture is made here; the page, which a printer may take long to
    // encode and spool, is drawn on the writing thread while the window
    // answers. The printer stays untouched here until that is over.
    const QImage picture = scene->printImage();
    const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
    QPrinter *target = &printer;
    BackgroundWrite::run(
            [target, picture, area] {
                QPainter painter;
                if (!painter.begin(target))
                    return 0;
                PicScene::drawForPrint(painter, QRect(QPoint(0, 0), area.size()), picture);
                return painter.end() ? 1 : 0;
            },
            QCoreApplication::translate("MainActions", "Printing %1")
                    .arg(QFileInfo(scene->currentFilePath()).fileName()));
}

void Printing::preview(const ShownPicture &shownPicture, QWidget *parent)
{
    if (!shownPicture())
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, parent);
    QObject::connect(&preview,
                     &QPrintPreviewDialog::paintRequested,
                     &preview,
                     [&shownPicture](QPrinter *pages) { printOn(shownPicture(), pages); });
    Prompts::exec(&preview);
}

void Printing::printOn(PicScene *scene, QPrinter *printer)
{
    if (!scene || !printer)
        return;
    QPainter painter;
    if (!painter.begin(printer))
        return;
    // The painter starts at the printable area's corner: the picture goes at
    // its origin, as large as that area.
    const QRect area = printer->pageLayout().paintRectPixels(printer->resolution());
    scene->printPicture(painter, QRect(QPoint(0, 0), area.size()));
    painter.end();
}
