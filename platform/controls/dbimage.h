#pragma once

#include <QFrame>
#include <QImage>

namespace orv::ctl {

class DataSource;
class FieldLink;

// A data picture box: shows the picture held in its field, stretched to the
// box. The clipboard keys copy the picture, and cut or paste one (both start
// editing); Esc puts the stored picture back. A changed picture goes into the
// field, as PNG, when the box loses the focus and when the row is saved.
class DBImage : public QFrame
{
    Q_OBJECT

public:
    explicit DBImage(QWidget *parent = nullptr);

    void setDataSource(DataSource *source);
    DataSource *dataSource() const;
    void setDataField(const QString &field);
    QString dataField() const;

    void setReadOnly(bool on);
    bool isReadOnly() const;

    // The picture shown (null for none).
    QImage picture() const { return m_picture; }
    bool isModified() const;

    // Starts editing and takes the picture as a change of the field. A null
    // picture clears the field. Throws orv::Error.
    void setPicture(const QImage &picture);
    // Reads a picture file of any type Qt reads; a file that cannot be read as
    // a picture gives "Bitmap image is not valid" and changes nothing.
    // Throws orv::Error.
    void loadFromFile(const QString &path);

    void copyToClipboard() const;
    void cutToClipboard(); // throws orv::Error
    void pasteFromClipboard(); // throws orv::Error; nothing without a picture

    FieldLink *link() const { return m_link; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void showField();
    void takePicture(const QImage &picture);

    FieldLink *m_link;
    QImage m_picture;
    QByteArray m_shownData; // the field's bytes m_picture was made from
    bool m_showsField = false;
};

} // namespace orv::ctl
