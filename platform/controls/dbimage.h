#pragma once

#include "platform/controls/databound.h"

#include <QByteArray>
#include <QFrame>
#include <QFuture>
#include <QImage>
#include <QPixmap>

template<typename T>
class QFutureWatcher;

namespace orv::ctl {

// A data picture box: shows the picture held in its field, stretched to the
// box. The clipboard keys copy the picture, and cut or paste one (both start
// editing); Esc puts the stored picture back. A changed picture goes into the
// field when the box loses the focus and when the row is saved.
//
// Only what the box needs is decoded: a picture's preview when it has one, a
// small picture as it is, and a large picture without a preview in the
// background, drawn when ready (a result for a picture no longer shown is
// dropped). A picture taken from a file or the clipboard is shown at once and
// encoded in the background; saving the row waits for that, while leaving the
// box does not hand over a picture still being encoded.
class DBImage : public QFrame, public DataEditControl
{
    Q_OBJECT
    // Its child widgets are its own parts, not components of a window:
    // a form localizer leaves them alone.
    Q_CLASSINFO("ownsParts", "true")

public:
    explicit DBImage(QWidget *parent = nullptr);
    ~DBImage() override;

    // The picture the box holds, at its full size, decoded when asked (null
    // for none).
    QImage picture() const;
    // Its full size, without decoding it.
    QSize pictureSize() const { return m_size; }
    // What the box draws, stretched: the picture or a reduced copy of it
    // (each side reduced on its own).
    QImage shownImage() const { return m_shown; }
    // False while a large picture is still being decoded for showing.
    bool isPictureReady() const { return m_decoding == nullptr; }

    // Starts editing and takes the picture as a change of the field. A null
    // picture clears the field. Throws orv::Error.
    void setPicture(const QImage &picture);
    // Reads a picture file of any type Qt reads. A compressed file (PNG,
    // JPEG, WebP, GIF) is kept with its bytes as they are; any other type is
    // stored as PNG. A file that does not decode completely and cleanly gives
    // "Bitmap image is not valid", a picture too large for memory "The
    // picture is too large: W × H pixels", and a folder, pipe, device or
    // file over the size a picture can have is refused before it is read;
    // each changes nothing. The window keeps painting while a large file is
    // read, and Esc or closing the window cancels the reading (nothing
    // changes then either). Throws orv::Error.
    void loadFromFile(const QString &path);

    void copyToClipboard() const;
    void cutToClipboard(); // throws orv::Error
    void pasteFromClipboard(); // throws orv::Error; nothing without a picture

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void showField();
    void showData(const QByteArray &data);
    void takePicture(const QImage &picture, const QByteArray &stored);
    QByteArray heldData();
    QSize displayBound() const;
    void decodeAside(const QByteArray &data);
    void stopDecoding();

    QByteArray m_data; // the picture as the field holds or will hold it
    QFuture<QByteArray> m_encoding; // a taken picture still being encoded
    QImage m_full; // the full picture of a change, while at hand
    QSize m_size; // the full picture's size
    QImage m_shown; // what is drawn, stretched to the box
    QPixmap m_scaled; // m_shown at the box's size
    bool m_showsField = false; // m_data is the field's value, not a change
    quint64 m_generation = 0; // counts the pictures shown
    QFutureWatcher<QImage> *m_decoding = nullptr;
};

} // namespace orv::ctl
