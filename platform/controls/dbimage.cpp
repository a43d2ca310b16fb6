#include "dbimage.h"

#include "dialogs.h"
#include "error.h"
#include "fieldlink.h"
#include "tablecursor.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFocusEvent>
#include <QImageReader>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace orv::ctl {

namespace {

QByteArray toPng(const QImage &picture)
{
    QByteArray data;
    if (picture.isNull())
        return data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return data;
}

} // namespace

DBImage::DBImage(QWidget *parent)
    : QFrame(parent)
    , m_link(new FieldLink(this))
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    m_link->setHandOver([this] { m_link->cursor()->setFieldBlob(m_link->fieldName(), toPng(m_picture)); });
    connect(m_link, &FieldLink::dataChanged, this, &DBImage::showField);
}

void DBImage::setDataSource(DataSource *source)
{
    m_link->setDataSource(source);
}

DataSource *DBImage::dataSource() const
{
    return m_link->dataSource();
}

void DBImage::setDataField(const QString &field)
{
    m_link->setFieldName(field);
}

QString DBImage::dataField() const
{
    return m_link->fieldName();
}

void DBImage::setReadOnly(bool on)
{
    m_link->setReadOnly(on);
}

bool DBImage::isReadOnly() const
{
    return m_link->isReadOnly();
}

bool DBImage::isModified() const
{
    return m_link->isModified();
}

void DBImage::showField()
{
    const QByteArray data = m_link->fieldBlob();
    if (m_showsField && data == m_shownData)
        return; // the same picture: no need to decode it again
    m_shownData = data;
    m_showsField = true;
    m_picture = data.isEmpty() ? QImage() : QImage::fromData(data);
    update();
}

void DBImage::takePicture(const QImage &picture)
{
    // Editing starts first: a cursor without a row starts a new, blank one.
    if (!m_link->edit())
        return;
    m_picture = picture;
    m_showsField = false;
    m_link->setModified();
    update();
}

void DBImage::setPicture(const QImage &picture)
{
    takePicture(picture);
}

void DBImage::loadFromFile(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    if (picture.isNull())
        throw Error(QStringLiteral("Bitmap image is not valid"));
    takePicture(picture);
}

void DBImage::copyToClipboard() const
{
    if (!m_picture.isNull())
        QApplication::clipboard()->setImage(m_picture);
}

void DBImage::cutToClipboard()
{
    if (m_picture.isNull() || !m_link->canModify())
        return;
    const QImage picture = m_picture;
    if (!m_link->edit())
        return;
    QApplication::clipboard()->setImage(picture);
    takePicture(QImage());
}

void DBImage::pasteFromClipboard()
{
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    if (!mime || !mime->hasImage())
        return;
    const QImage picture = qvariant_cast<QImage>(mime->imageData());
    if (picture.isNull())
        return;
    takePicture(picture);
}

void DBImage::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copyToClipboard();
    } else if (event->matches(QKeySequence::Cut)) {
        guarded([this] { cutToClipboard(); });
    } else if (event->matches(QKeySequence::Paste)) {
        guarded([this] { pasteFromClipboard(); });
    } else if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_link->isModified()) {
        m_link->reset();
    } else {
        QFrame::keyPressEvent(event);
        return;
    }
    event->accept();
}

void DBImage::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    QFrame::mousePressEvent(event);
}

void DBImage::focusInEvent(QFocusEvent *event)
{
    QFrame::focusInEvent(event);
    update();
}

void DBImage::focusOutEvent(QFocusEvent *event)
{
    QFrame::focusOutEvent(event);
    update();
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (m_link->isModified() && !guarded([this] { m_link->updateRecord(); }))
        setFocus(Qt::OtherFocusReason);
}

void DBImage::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect area = contentsRect();
    if (!m_picture.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(area, m_picture);
    }
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = area.adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

} // namespace orv::ctl
