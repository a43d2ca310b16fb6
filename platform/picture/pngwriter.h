#pragma once

#include <QByteArray>
#include <QImage>

namespace orv::picture {

// A picture as PNG, every pixel as it is (8 bits a channel, with alpha when
// the picture has it), made for speed: one cheap filter, fast compression.
// Empty for a null picture.
QByteArray losslessPng(const QImage &picture);

// losslessPng() with the picture's preview: how a picture that comes without
// a file of its own (a converted collection's) is stored in a field.
QByteArray losslessWithPreview(const QImage &picture);

} // namespace orv::picture
