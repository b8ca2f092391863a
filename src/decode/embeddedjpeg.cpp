/*
 * Counts the scans before the reader gets a device, so a refused JPEG leaves it nothing to read;
 * otherwise QImageReader reads the bytes through a QBuffer.
 */
#include "embeddedjpeg.h"

#include "guardedreader.h"

EmbeddedJpeg::EmbeddedJpeg(const QByteArray &jpeg)
{
    readable
            = !jpeg.isEmpty() && GuardedReader::countJpegScans(jpeg) <= GuardedReader::maxJpegScans;
    if (!readable)
        return;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    jpegReader.setDevice(&buffer);
    jpegReader.setFormat("jpeg");
    jpegReader.setDecideFormatFromContent(false);
    // Only the JPEG plugin is asked (see GuardedReader).
    jpegReader.setAutoDetectImageFormat(false);
}
