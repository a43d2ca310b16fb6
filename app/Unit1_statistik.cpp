// The statistics window under "Funktioner", after the items for collections
// in and out, and the way back from it into the overview.

#include "app/Data.h"
#include "app/Unit1.h"
#include "app/statistik.h"

void TForm1::Statistik1Click()
{
    handle("Statistik1Click", [this] {
        if (!m_dm)
            return;
        if (!m_statistik)
            m_statistik = new TStatistikForm(this, m_dm);
        m_statistik->show();
        m_statistik->raise();
        m_statistik->activateWindow();
    });
}

void TForm1::showOverviewSelection(const QString &field, const QString &value)
{
    if (!m_dm)
        return;
    setActivePage(TabSheet4);
    selectBy(field, value);
    // The buttons as the selection of the same field leaves them.
    LandBtn->setChecked(field == QLatin1String("Land"));
    AarBtn->setChecked(field == QLatin1String("Aarstal"));
    AlleBtn->setChecked(false);
    refreshCount();
    raise();
    activateWindow();
}
