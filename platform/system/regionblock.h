#pragma once

#include <QByteArray>
#include <QRegion>

#include <optional>

class QImage;

namespace orv::sys {

// A window shape stored as a block of bytes, laid out as the Windows region
// data structure with a leading byte count:
//
//   u32  N, the number of bytes that follow
//   u32  header size (32)
//   u32  region type (1, a list of rectangles)
//   u32  rectangle count R
//   u32  size of the rectangle list in bytes (R * 16)
//   i32  bounding box left, top, right, bottom
//   R x  i32 left, top, right, bottom
//
// All values little-endian; right and bottom are exclusive.

inline constexpr quint32 RegionHeaderSize = 32;
inline constexpr quint32 RegionTypeRectangles = 1;

// Builds the block from the pixels of `mask` whose alpha is at least 128
// (every pixel of an image without alpha). The rectangles come in bands, as
// Windows lays them out: sorted by top, then left; each band is a run of rows
// with the same horizontal spans, and every span of a band is one rectangle.
QByteArray makeRegionBlock(const QImage &mask);

// Whether the pixel at (x, y) of `mask` belongs to the region makeRegionBlock
// builds from it.
bool isRegionPixel(const QImage &mask, int x, int y);

// Reads a block. Every count and size is checked against the length of the
// block and against each other; a rectangle must have a positive size and lie
// inside the bounding box. A damaged block gives nothing.
std::optional<QRegion> regionFromBlock(const QByteArray &block);

} // namespace orv::sys
