/*
 * Registers the embedded resources and decodes PNG files into pixmaps, from which the application
 * icon is put together.
 */
#include "resources.h"

#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerVarnelResources()
{
    Q_INIT_RESOURCE(varnel);
}

void initResources()
{
    registerVarnelResources();
}

QIcon applicationIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(readPng(QStringLiteral(":/icons/varnel-%1.png").arg(size)));
    return icon;
}

QPixmap readPng(const QString &file)
{
    QImageReader reader(file, "png");
    reader.setAutoDetectImageFormat(false);
    // A failed read yields a null image and so a null pixmap, which callers can test for.
    return QPixmap::fromImage(reader.read());
}
