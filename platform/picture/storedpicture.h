#pragma once

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QPromise>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class QThreadPool;

// How a picture field holds its picture, and the threads that read, encode
// and decode pictures away from the window.
namespace orv::picture {

// A picture larger than kPreviewSide on a side carries a small copy of
// itself, each side at most kPreviewSide, so that stepping from record to
// record never decodes a large picture.
inline constexpr int kPreviewSide = 320;

// A picture up to this many pixels is decoded at once; a larger one without a
// preview in the background.
inline constexpr qint64 kDecodeAtOncePixels = 640 * 640;

// A picture as a field holds it: PNG with fast compression, with its preview.
QByteArray fromImage(const QImage &image);
// A PNG file's own bytes, with the preview of `decoded` (the file's image)
// added; the image data itself stays byte for byte as it is. Data that is not
// PNG is encoded as fromImage does.
QByteArray fromPng(const QByteArray &png, const QImage &decoded);
// The preview a field's picture carries; null when it carries none.
QImage preview(const QByteArray &data);
// The picture's full size, read from its header only; invalid when unknown.
QSize size(const QByteArray &data);
// Decodes a field's picture with each side reduced to the bound on its own
// (the picture is drawn stretched to its box).
QImage decodeWithin(const QByteArray &data, const QSize &bound);
// The picture with each side reduced to the bound on its own.
QImage reduced(const QImage &picture, const QSize &bound);

// A picture file as read for a field.
struct LoadedFile
{
    QImage picture; // null when the file is not a picture
    QByteArray stored; // the field's bytes; empty when still to be encoded
};
// Reads a picture file of any type Qt reads. A PNG file is kept as it is;
// any other type is stored as PNG (encoded here when small).
LoadedFile readFile(const QString &path);

// The pools the pictures' work runs on: showing, and reading and encoding, so
// that waiting for the one never waits behind the other.
QThreadPool *showingPool();
QThreadPool *workPool();

// Runs `work` on `threads`; the future gives its result. Work that has not
// started when the future is cancelled never runs.
template<typename T>
QFuture<T> startAside(QThreadPool *threads, std::function<T()> work);

namespace detail {
void run(QThreadPool *threads, std::function<void()> task);
}

template<typename T>
QFuture<T> startAside(QThreadPool *threads, std::function<T()> work)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    detail::run(threads, [promise, work = std::move(work)] {
        if (!promise->isCanceled())
            promise->addResult(work());
        promise->finish();
    });
    return future;
}

} // namespace orv::picture
