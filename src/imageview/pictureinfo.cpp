/*
 * Builds the overlay's single line by collecting the known facts in a fixed order and joining
 * them, so an unknown fact leaves no gap.
 */
#include "pictureinfo.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>

#include <cmath>

QString PictureInfo::line() const
{
    QStringList parts;
    if (!name.isEmpty())
        parts.append(name);
    if (count > 0 && position > 0)
        parts.append(QStringLiteral("%1 / %2").arg(position).arg(count));
    if (pages > 1 && page > 0)
        parts.append(
                QCoreApplication::translate("PictureInfo", "page %1 of %2").arg(page).arg(pages));
    if (!pixels.isEmpty())
        parts.append(QStringLiteral("%1 \u00d7 %2").arg(pixels.width()).arg(pixels.height()));
    // Zero is a known size and is shown; only a negative count means unknown.
    if (bytes >= 0)
        parts.append(QLocale().formattedDataSize(bytes));
    if (zoomPercent > 0)
        parts.append(
                QCoreApplication::translate("PictureInfo", "%1 %").arg(std::lround(zoomPercent)));
    return parts.join(QStringLiteral("   "));
}
