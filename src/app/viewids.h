#pragma once

// View ids published by the main window's viewChanged(int). Single bits, so
// that sets of views are masks.
namespace ViewId {
constexpr int Empty = 0;     // the image scene has no picture left
constexpr int Start = 1;     // nothing opened yet
constexpr int Image = 2;     // one picture; page 2 of the view stack
constexpr int Slideshow = 4; // the stack still shows the image view
constexpr int Browser = 8;   // thumbnails; page 8 of the view stack

// Masks used by actions, menus and shortcuts. A single view id is a mask too.
constexpr int AnyView = Start | Image | Slideshow | Browser;       // 15: not view dependent
constexpr int ImageOrBrowser = Image | Browser;                    // 10
constexpr int ImageSlideshowBrowser = Image | Slideshow | Browser; // 14
constexpr int ImageOrSlideshow = Image | Slideshow;                // 6
} // namespace ViewId

// Selection state ids published by stateChanged(int): one exclusive count bit
// and the kind bits of every selected item.
namespace StateId {
constexpr int NoneSelected = 1;
constexpr int OneSelected = 2;
constexpr int SeveralSelected = 4;
constexpr int CountMask = 0x07;
constexpr int Picture = 16;
constexpr int Folder = 32;
constexpr int ParentEntry = 64;
constexpr int KindMask = 0x70;
constexpr int ImageView = OneSelected | Picture; // 18: the state of the Image View
constexpr int AnyState = 0x77;                   // 119: not state dependent

// State masks of actions: the counts allowed, the kinds of which one must be
// selected, and the state bits that disable the action shifted up by 8.
constexpr int excluding(int stateBits)
{
    return stateBits << 8;
}
// "Delete": one or several items, one of them a picture.
constexpr int DeleteMask = OneSelected | SeveralSelected | Picture;
// "Rename...": exactly one picture or folder, never the parent entry.
constexpr int RenameMask
        = OneSelected | Picture | Folder | excluding(SeveralSelected | ParentEntry);
// "Open Selected Item": exactly one item of any kind.
constexpr int OpenSelectedMask
        = OneSelected | Picture | Folder | ParentEntry | excluding(SeveralSelected);
// "Copy Path": one or several pictures or folders, never the parent entry.
constexpr int CopyPathMask
        = OneSelected | SeveralSelected | Picture | Folder | excluding(ParentEntry);
// "Copy to Folder...", "Move to Folder...": one or several pictures, no
// folder or parent entry among them.
constexpr int TransferMask
        = OneSelected | SeveralSelected | Picture | excluding(Folder | ParentEntry);
// "Open With", "Set as Wallpaper": exactly one picture.
constexpr int OnePictureMask
        = OneSelected | Picture | excluding(SeveralSelected | Folder | ParentEntry);
static_assert(DeleteMask == 0x16 && RenameMask == 0x4432 && OpenSelectedMask == 0x472,
              "packed state masks");
} // namespace StateId
