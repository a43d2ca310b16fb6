#pragma once

#include "platform/report/report.h"
#include "platform/report/reportsource.h"

namespace orv::db {
class TableCursor;
}

// The list report of the overview: one line per coin of the overview cursor,
// in its order and under its selection, on A4 paper with the title on the
// first page, the column captions on every page and the page number at the
// foot of every page.
//
// It is a template and nothing more: every band, element and measure is set
// here, and the report engine does the rest. The overview cursor is walked in
// place; afterwards it stands on its last coin.
class TQRListForm : public orv::report::Report
{
    Q_OBJECT

public:
    explicit TQRListForm(orv::db::TableCursor &dataSet, QObject *owner = nullptr);
    ~TQRListForm() override;

    orv::db::TableCursor &dataSet() const { return m_dataSet.cursor(); }

private:
    orv::report::CursorSource m_dataSet;
};

// The report while its preview is shown; nullptr otherwise.
extern TQRListForm *QRListForm;
