#pragma once

class QWidget;
class QRect;

namespace orv::ctl {

// Where a control sits in its parent. Strips aligned to an edge keep their
// height (top, bottom) or width (left, right) and take the whole length of
// that edge; a client control fills what the strips leave. Controls without
// an alignment keep the bounds they are given.
//
// Strips are placed in the order the parent created them: the first top strip
// is the topmost, the first bottom strip the lowest, and so on; top and bottom
// strips are placed before left and right ones, the client control last.
// Hidden strips take no room.
enum class Align { None, Top, Bottom, Left, Right, Client };

// Gives a control its alignment. The parent then places its aligned children
// whenever it changes size and whenever one of them is shown, hidden or
// resized.
void setAlign(QWidget *control, Align align);
Align alignOf(const QWidget *control);

// Keeps a control's bottom edge on the top edge of a strip of the same
// parent (a grid that reaches down to the navigator strip under it): each
// time the parent places its strips, the control's height is set so.
void setBottomAnchor(QWidget *control, QWidget *strip);

// The part of a parent that its aligned children share.
QRect clientRect(const QWidget *parent);

// Places the aligned children of one parent now.
void realign(QWidget *parent);
// Places the aligned children of every parent below (and including) root.
void realignTree(QWidget *root);

} // namespace orv::ctl
