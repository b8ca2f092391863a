#pragma once

// Codes of the image view. Most are single bits so that sets of them are masks.

// Tool ids of the image view, single bits so that the drag tools form a mask.
namespace ToolId {
constexpr int None = 0;
constexpr int Crop = 8;
constexpr int Move = 16;
constexpr int Zoom = 32;
constexpr int Rotate = 64;
constexpr int DragTools = Move | Zoom | Rotate; // 0x70: tools that act by dragging
// Added to Move while a slideshow runs with the Crop tool chosen.
constexpr int SlideshowCrop = 0x1000;
// The bits of a tool id without SlideshowCrop.
constexpr int IdMask = 0xFF;

// The current and the previous tool of the image scene (0 until one is chosen).
inline int current = None;
inline int previous = None;
} // namespace ToolId

// Steps of the scenes' navigate().
namespace NavCode {
constexpr int Next = 1;
constexpr int Previous = 2;
constexpr int First = 4;
constexpr int Last = 8;
} // namespace NavCode

// Codes of the image scene's setViewCursor(); any other value is a Qt::CursorShape.
namespace CursorCode {
constexpr int Current = -1; // set the cursor last chosen again
constexpr int Blank = 10;   // blank the viewport; the chosen cursor stays chosen
constexpr int Zoom = 32;
constexpr int Rotate = 64;
constexpr int Crop = 128;
constexpr int SizeAll = 256;
} // namespace CursorCode

// Kinds of the image scene's zoomBy().
namespace ZoomKind {
constexpr int In = 1;
constexpr int Out = 2;
constexpr int Fit = 4;
constexpr int FitLimited = 8; // fit, never above the maximum initial zoom
constexpr int ActualSize = 16;
// The picture's width (height) fills the viewport's; Fill covers the whole
// viewport, the longer side running past it. Above the undo command's drag
// parameters (32, 64), which share a zoom command's parameter with the kinds.
constexpr int FitWidth = 256;
constexpr int FitHeight = 512;
constexpr int Fill = 1024;
} // namespace ZoomKind

// What the mouse wheel does ("Prefs/WheelAction", "Prefs/ShiftWheelAction").
namespace WheelAction {
constexpr int NextPrevious = 1;
constexpr int Zoom = 2;
constexpr int Rotate = 4;
constexpr int ScrollVertically = 8;
constexpr int ScrollHorizontally = 16;
} // namespace WheelAction
