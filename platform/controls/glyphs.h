#pragma once

#include <QIcon>

class QPainter;
class QRectF;

namespace orv::ctl {

// The pictures of the record navigator's buttons and of the grid's row
// indicator, drawn as shapes at whatever size and pixel ratio they are asked
// for, so they stay crisp at 16 x 16 and 32 x 32 alike.
enum class Glyph {
    First,
    Prior,
    Next,
    Last,
    Insert,
    Delete,
    Edit,
    Post,
    Cancel,
    Refresh,
    RowCurrent, // the current row of a grid
    RowEditing, // the current row while it is being edited
    RowInserting, // the current row while it is a new row
};

// Paints a glyph into `rect`; a disabled glyph is grey.
void paintGlyph(QPainter &painter, const QRectF &rect, Glyph glyph, bool enabled = true);

// An icon whose every size is painted by paintGlyph.
QIcon glyphIcon(Glyph glyph);

} // namespace orv::ctl
