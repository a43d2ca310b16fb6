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

    void open() { make(true); }
    // The window bound to its data module and shown without the show handler:
    // the cursors stay closed, the window is its layout alone.
    void openLayout() { make(false); }
    // The window first, then its data module.
    void close()
    {
        m_form.reset();
        m_dm.reset();
    }

    TForm1 *form() const { return m_form.get(); }
    TDM *dm() const { return m_dm.get(); }

private:
    void make(bool runShowHandler)
    {
        close();
        m_form = std::make_unique<TForm1>();
        m_dm = std::make_unique<TDM>(nullptr, m_folder);
        m_form->setDataModule(m_dm.get());
        if (runShowHandler)
            m_form->FormShow();
        m_form->show();
    }

    QTemporaryDir m_dir;
    QString m_folder;
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<TForm1> m_form;
};

// The set-up every window test repeats around the fixture: a fresh fixture
// and collection for each case, the window and its data module at hand as
// m_form and m_dm while open, all of it gone after the case. A test class
// derives from it beside QObject, calls setUp() from its init() and
// tearDown() from its cleanup(), fills the collection in m_folder and then
// opens the window with openWindow().
class WindowTest
{
protected:
    std::unique_ptr<WindowFixture> m_fx;
    QString m_folder;
    TForm1 *m_form = nullptr;
    TDM *m_dm = nullptr;

    void setUp()
    {
        m_fx = std::make_unique<WindowFixture>();
        m_folder = m_fx->folder();
    }
    void openWindow()
    {
        m_fx->open();
        m_form = m_fx->form();
        m_dm = m_fx->dm();
    }
    // The window first, then its data module; the collection stays.
    void closeWindow()
    {
        m_form = nullptr;
        m_dm = nullptr;
        if (m_fx)
            m_fx->close();
    }
    void tearDown()
    {
        closeWindow();
        m_fx.reset();
    }
};

} // namespace orv::test
