#pragma once

#include "app/Data.h"
#include "app/Unit1.h"
#include "tests/testsupport.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace orv::test {

// An empty collection in a temporary folder of its own and, once opened, the
// main window and its data module on it, made and shown as start-up makes
// them: the window, then the data module, then the show handler, which opens
// the cursors. The fixture owns all of it: the window and the data module
// are gone when it closes or is destroyed, the folder when it is destroyed.
class WindowFixture
{
public:
    WindowFixture()
        : m_folder(makeCollection(m_dir))
    {
    }
    ~WindowFixture() { close(); }
    Q_DISABLE_COPY_MOVE(WindowFixture)

    // The data folder, for filling the collection before the window opens.
    const QString &folder() const { return m_folder; }
    // The temporary folder that holds the data folder.
    QString path() const { return m_dir.path(); }

    void open()
    {
        close();
        m_form = std::make_unique<TForm1>();
        m_dm = std::make_unique<TDM>(nullptr, m_folder);
        m_form->setDataModule(m_dm.get());
        m_form->FormShow();
        m_form->show();
    }
    // The window first, then its data module.
    void close()
    {
        m_form.reset();
        m_dm.reset();
    }

    TForm1 *form() const { return m_form.get(); }
    TDM *dm() const { return m_dm.get(); }

private:
    QTemporaryDir m_dir;
    QString m_folder;
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<TForm1> m_form;
};

} // namespace orv::test
