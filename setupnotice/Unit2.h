#pragma once

#include "platform/report/report.h"

// The printed notice: one detail band whose label takes the notice text
// before every print and grows down to hold all its lines. The report has no
// records; its one band prints once.
class TQuickReport2 : public orv::report::Report
{
    Q_OBJECT

public:
    explicit TQuickReport2(QObject *owner = nullptr);
    ~TQuickReport2() override;

    // The label's caption: the text the next print shows.
    void setLabelText(const QString &text);
    QString labelText() const;
};

// Made at start-up and kept for the whole run; never shown on screen.
extern TQuickReport2 *QuickReport2;
