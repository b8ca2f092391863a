#pragma once

#include <QByteArray>
#include <QImage>

// An eighth-size picture of a progressive JPEG from its DC scans alone.
//
// At an eighth of its size every 8 x 8 block of a JPEG is one pixel, the
// block's DC coefficient. A progressive JPEG sends those first, in scans of
// their own, so they can be read without the rest: no Huffman decoding of
// the AC scans, and one number per block instead of the whole-picture
// coefficient buffer a general decoder keeps for a progressive JPEG (tens of
// megabytes for a 12-megapixel picture). That is what a thumbnail needs.
//
// The file is outside input: every length, count and table is checked, the
// work is bounded by the frame's size (which the guarded reader has checked
// against its pixel budget) and the number of scans; anything this reader
// does not handle (baseline or arithmetic-coded files, 12-bit samples, CMYK,
// two components, a missing frame height, broken data) gives a null image
// and the caller decodes the file the usual way.
namespace ProgressiveDc {

// The picture at ceil(width / 8) x ceil(height / 8), as stored (no EXIF
// orientation applied), RGB32; or a null image.
QImage decodeEighth(const QByteArray &jpeg);

} // namespace ProgressiveDc
