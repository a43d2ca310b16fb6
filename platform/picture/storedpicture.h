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

// The most a picture file may hold: a larger file is refused before it is read.
inline constexpr qint64 kMaxFileBytes = qint64(512) * 1024 * 1024;
// The most memory one decoded picture may take (in MB): about 268 megapixels
// at 4 bytes a pixel. A larger picture is refused as too large.
inline constexpr int kDecodeLimitMb = 1024;

// The forms a field's picture takes:
// - a compressed picture file (PNG, JPEG, WebP, GIF) with its bytes exactly
//   as they were in the file;
// - any other picture (a bitmap, a pasted picture) encoded as PNG, without
//   loss;
// - either of these followed by a preview, when the picture is larger than
//   kPreviewSide on a side: the preview's bytes (JPEG, or PNG when it shows
//   transparency), the picture's width and height as shown and the preview's
//   byte count, each 4 bytes big-endian, and the 8 bytes kPreviewTrailer.
//   Every picture reader stops at the end of the picture's own data, so the
//   stored bytes still read as the picture they begin with;
// - earlier collections: PNG whose preview is the private chunk "thMB" right
//   after the header. These read as they always did.
inline constexpr char kPreviewTrailer[] = "ORVprev1";

// Every picture a field holds is made by one of two calls, which share one
// PNG encoder and one preview: readBytes()/readFile() for a picture file's
// bytes (a chosen file, an imported or converted collection's picture), and
// fromImage() for a picture that has no file (a pasted or drawn one).

// A picture as a field holds it: PNG without loss (8 bits a channel, or 16
// where the picture has more than 8; with alpha when it has an alpha
// channel), made for speed, with its preview. Empty for a null picture.
QByteArray fromImage(const QImage &image);
// A compressed picture file's own bytes, with the preview of `decoded` (the
// file's picture, or a reduced copy of it) appended when the picture is
// larger than a preview; `fullSize` is the picture's size.
QByteArray withPreview(const QByteArray &file, const QImage &decoded, const QSize &fullSize);
// The picture's own bytes, without a preview appended to them.
QByteArray pictureBytes(const QByteArray &data);
// The preview a field's picture carries; null when it carries none.
QImage preview(const QByteArray &data);
// The picture's full size as shown, read from its header only; invalid when
// unknown.
QSize size(const QByteArray &data);
// Decodes a field's picture with each side reduced to the bound on its own
// (the picture is drawn stretched to its box); a JPEG is decoded reduced.
QImage decodeWithin(const QByteArray &data, const QSize &bound);
// Decodes a field's picture at its full size; null when it cannot.
QImage decode(const QByteArray &data);
// The picture with each side reduced to the bound on its own.
QImage reduced(const QImage &picture, const QSize &bound);

// Why a file cannot be taken as a picture, checked without reading it: not
// an ordinary file (a folder, a named pipe, a device), or larger than a
// picture can be. Empty when it may be read. A missing file passes: reading
// it fails.
QString checkFile(const QString &path);

// A picture file as read for a field.
struct LoadedFile
{
    QString error; // why the file was refused; empty when it was taken
    QByteArray stored; // the field's bytes
    QImage shown; // the picture reduced to the bound given; null for an empty bound
    QSize size; // the picture's full size
};
// Reads a picture file of any type Qt reads, whole and undamaged, and makes
// the field's bytes of it: a PNG, JPEG, WebP or GIF file's own bytes, any
// other picture through fromImage(). A file that does not decode completely
// and cleanly gives "Bitmap image is not valid"; a picture too large for
// memory "The picture is too large: W × H pixels". `shown` is made only for
// a bound that is not empty. `cancelled` is asked between steps; when it
// answers true the result is empty. Throws nothing.
LoadedFile readFile(const QString &path, const QSize &bound, const std::function<bool()> &cancelled = {});
// The same for bytes already in memory (the file's contents).
LoadedFile readBytes(QByteArray bytes, const QSize &bound, const std::function<bool()> &cancelled = {});

// The file name patterns of every picture type that can be read, as
// "*.bmp *.jpg ...".
QString readablePatterns();

// The pools the pictures' work runs on: showing, and reading and encoding, so
// that waiting for the one never waits behind the other.
QThreadPool *showingPool();
QThreadPool *workPool();

// Runs `work` on `threads`; the future gives its result. Work that has not
// started when the future is cancelled never runs. No exception leaves the
// thread: one thrown by `work` gives `failed`'s result instead.
namespace detail {
void run(QThreadPool *threads, std::function<void()> task);
}

template<typename T>
QFuture<T> startAside(
    QThreadPool *threads, std::function<T()> work, std::function<T()> failed = [] { return T(); })
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    detail::run(threads, [promise, work = std::move(work), failed = std::move(failed)] {
        if (!promise->isCanceled()) {
            try {
                promise->addResult(work());
            } catch (...) {
                try {
                    promise->addResult(failed());
                } catch (...) {
                    // Not even the failure could be reported: the future
                    // finishes without a result.
                }
            }
        }
        promise->finish();
    });
    return future;
}

} // namespace orv::picture
