#pragma once

#include <QString>

// Why a picture could not be shown, in the few words the image view draws
// in place of the picture (never a box: a slideshow or a run of steps goes
// on past it). Told from the file system, not from the decoder, so the same
// words come whichever decode path failed.
namespace UnshownReason {

enum Kind { NotFound, NoPermission, NotAPicture, Unreadable, NotListed, TooLarge };

// Opens the file as the reader would (without blocking) and tells what
// stands in the way; when it opens, TooLarge for a picture past the pixel
// budget, NotListed for a file that is not an entry of its folder (unlisted)
// and reads as a picture, else NotAPicture.
Kind of(const QString &path, bool unlisted = false);
// What the error of a failed open means here.
Kind fromError(int error);
QString text(Kind kind);
// The line the view shows: the file's name, then the reason.
QString notice(const QString &path, bool unlisted);

} // namespace UnshownReason
