#pragma once

#include "platform/controls/databound.h"

#include <QLabel>

namespace orv::ctl {

// A data text: shows its field and nothing more. With autoSize the label
// takes the size of its text.
class DBText : public QLabel, public DataBoundControl
{
    Q_OBJECT

public:
    explicit DBText(QWidget *parent = nullptr);

    void setAutoSize(bool on);
    bool autoSize() const { return m_autoSize; }

private:
    void showField();

    bool m_autoSize = false;
};

} // namespace orv::ctl
