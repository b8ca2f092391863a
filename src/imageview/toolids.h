#pragma once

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

// The current and the previous tool of the image scene (0 until one is chosen).
inline int current = None;
inline int previous = None;
} // namespace ToolId
