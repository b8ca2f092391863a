#include "highdpi.h"

#include <QGuiApplication>

void HighDpi::enable()
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    // A desktop scaled by 125 % or 150 % gets that factor, not 1 or 2: a
    // rounded factor would draw everything a quarter too small or too large.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
            Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}
