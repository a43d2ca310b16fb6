// The program's four language files against the real main window: their
// bytes, that every key names a text of the window, that every text of the
// window has an entry in each file, that each language replaces the Danish
// texts and Danish comes back whole, and that the chosen language survives a
// restart.

#include "app/Data.h"
#include "app/Unit1.h"
#include "app/paradoxstart.h"
#include "app/startup.h"
#include "app/statistik.h"
#include "platform/controls/dbedit.h"
#include "platform/controls/dbgrid.h"
#include "platform/controls/dbnavigator.h"
#include "platform/controls/dialogs.h"
#include "platform/language/localization.h"
#include "tests/recordinganswerer.h"
#include "tests/testsupport.h"

#include <QAction>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

const QString kSection = QStringLiteral("Form1");

// The language files in the order of the language index.
const QStringList kFiles = {QStringLiteral("English.lng"), QStringLiteral("Norsk.lng"), QStringLiteral("Svensk.lng"),
                            QStringLiteral("Deutsch.lng")};

// Texts of the window that are no words of a language: the count of the
// overview, a number that its handlers set.
const QStringList kNotTexts = {QStringLiteral("Label11.Caption")};

// Texts that stay as they are in every language: the program's name, the
// language menu with the languages' own names, the find button's dots, and
// "Information".
const QStringList kSameEverywhere
    = {QStringLiteral("Caption"),        QStringLiteral("RxLabel1.Caption"), QStringLiteral("Sprog1.Caption"),
       QStringLiteral("Dansk.Caption"),  QStringLiteral("English.Caption"),  QStringLiteral("Norsk.Caption"),
       QStringLiteral("Svensk.Caption"), QStringLiteral("Deutsch.Caption"),  QStringLiteral("SpeedButton10.Caption")};

// Texts whose Danish word is also the word of the language, by language index.
QStringList sameWords(int language)
{
    switch (language) {
    case 0:
        return {"Information1.Caption", "SpeedButton5.Caption", "SpeedButton5.Hint"};
    case 1:
        return {"Land.Caption",        "Regent2.Caption",       "Legering2.Caption",     "Visalle1.Caption",
                "RegentIndexBtn.Hint", "LegeringIndexBtn.Hint", "AlleBtn.Hint",          "Label6.Caption",
                "DBGrid1.Columns",     "TabSheet2.Caption",     "GroupBox2.Caption",     "Label2.Caption",
                "Label3.Caption",      "Label22.Caption",       "Label9.Caption",        "Label19.Caption",
                "Label20.Caption",     "Label13.Caption",       "SpeedButton15.Caption", "SpeedButton7.Caption",
                "Label10.Caption",     "TabSheet5.Caption",     "DBGrid4.Columns",       "DBGrid5.Columns"};
    case 2:
        return {"Filer1.Caption",    "Dataplacering1.Caption", "Land.Caption",         "Regent2.Caption",
                "Legering2.Caption", "Information1.Caption",   "RegentIndexBtn.Hint",  "LegeringIndexBtn.Hint",
                "Label6.Caption",    "DBGrid1.Columns",        "SpeedButton5.Caption", "SpeedButton5.Hint",
                "Label8.Caption",    "Label2.Caption",         "Label3.Caption",       "Label22.Caption",
                "Label19.Caption",   "Label20.Caption",        "DBGrid4.Columns",      "DBGrid5.Columns",
                "Statistik1.Caption"};
    case 3:
        return {"Land.Caption",         "Regent2.Caption",   "Information1.Caption", "DBGrid1.Columns",
                "SpeedButton5.Caption", "SpeedButton5.Hint", "Label2.Caption",       "Label22.Caption",
                "Label19.Caption",      "DBGrid4.Columns",   "Statistik1.Caption"};
    }
    return {};
}

// A text as the user reads it: without the accelerator marks the menus add.
QString readable(QString text)
{
    return text.remove(QLatin1Char('&'));
}

QString sourceFile(const QString &name)
{
    return QDir(QStringLiteral(ORV_LANG_DIR)).filePath(name);
}

QByteArray bytesOf(const QString &name)
{
    QFile file(sourceFile(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The decoded text of an entry, as the window shows it.
QString shown(const QString &key, const QString &value)
{
    const QString text = orv::lang::decodeLanguageValue(value);
    if (key.endsWith(QLatin1String(".Columns"), Qt::CaseInsensitive))
        return orv::lang::parseColumnList(text).join(QLatin1Char('|'));
    return readable(text);
}

QString presentShown(const TForm1 &form, const QString &key)
{
    const QString text = form.QFormLocalizer1->presentText(key);
    if (key.endsWith(QLatin1String(".Columns"), Qt::CaseInsensitive))
        return orv::lang::parseColumnList(text).join(QLatin1Char('|'));
    return readable(text);
}

int checkedLanguage(const TForm1 &form)
{
    int found = -2;
    for (int i = -1; i <= 3; ++i) {
        if (form.languageItem(i)->isChecked()) {
            if (found != -2)
                return 99; // more than one
            found = i;
        }
    }
    return found;
}

} // namespace

class TestLanguageFiles : public QObject
{
    Q_OBJECT

private:
    // The working folder of the program: the language files and the data.
    QTemporaryDir *m_dir = nullptr;
    QString m_oldCurrent;

    void addFileRows()
    {
        QTest::addColumn<int>("language");
        for (int i = 0; i < kFiles.size(); ++i)
            QTest::newRow(qPrintable(kFiles.at(i))) << i;
    }

    orv::lang::LanguageFile fileOf(int language)
    {
        return orv::lang::LanguageFile::fromBytes(bytesOf(kFiles.at(language)));
    }

private slots:
    void initTestCase()
    {
        orv::app::setUpApplication();
        m_oldCurrent = QDir::currentPath();
    }
    void init()
    {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
        for (const QString &name : kFiles)
            QVERIFY(QFile::copy(sourceFile(name), QDir(m_dir->path()).filePath(name)));
        QVERIFY(QDir::setCurrent(m_dir->path()));
    }
    void cleanup()
    {
        QDir::setCurrent(m_oldCurrent);
        delete m_dir;
        m_dir = nullptr;
    }

    // Windows-1252 with CR LF line ends: no UTF-8, no byte order mark, no
    // bare line feed or carriage return, no byte the code page leaves free.
    void bytes_data() { addFileRows(); }
    void bytes()
    {
        QFETCH(int, language);
        const QByteArray bytes = bytesOf(kFiles.at(language));
        QVERIFY(!bytes.isEmpty());
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(bytes.endsWith("\r\n"));
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const uchar c = uchar(bytes.at(i));
            if (c == '\n')
                QVERIFY2(i > 0 && bytes.at(i - 1) == '\r', qPrintable(QString("bare LF at %1").arg(i)));
            if (c == '\r')
                QVERIFY2(i + 1 < bytes.size() && bytes.at(i + 1) == '\n', qPrintable(QString("bare CR at %1").arg(i)));
            QVERIFY2(c >= 0x20 || c == '\r' || c == '\n', qPrintable(QString("control byte at %1").arg(i)));
            QVERIFY2(c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D,
                     qPrintable(QString("byte 0x%1 at %2").arg(c, 0, 16).arg(i)));
        }
        // Letters outside ASCII are single bytes: UTF-8 would read back as "Ã" and
        // "Â" pairs, which no language here writes.
        const QString text = orv::lang::fromWindows1252(bytes);
        QVERIFY(!text.contains(QChar(0xC3)) && !text.contains(QChar(0xC2)));

        const orv::lang::LanguageFile file = orv::lang::LanguageFile::fromBytes(bytes);
        QCOMPARE(file.sectionNames(), QStringList({"General Settings", "Form1", "Statistik", "Paradox", "Transfer"}));
        const orv::lang::GeneralSettings general = orv::lang::GeneralSettings::read(file);
        QCOMPARE(general.biDiMode, 0);
        QCOMPARE(general.fontCharSet, int(orv::lang::ANSI_CHARSET));
    }

    // Every key names a component of the window by its design name and a
    // translated property that it has, with a text to replace; every value
    // is a text; a column list has one title per column.
    void everyKeyNamesAText_data() { addFileRows(); }
    void everyKeyNamesAText()
    {
        QFETCH(int, language);
        const orv::lang::LanguageFile file = fileOf(language);
        TForm1 form;
        const QList<orv::lang::LanguageEntry> entries = file.entries(kSection);
        QVERIFY(!entries.isEmpty());
        for (const orv::lang::LanguageEntry &entry : entries) {
            const QString key = entry.key;
            const qsizetype dot = key.indexOf(QLatin1Char('.'));
            if (dot < 0) {
                QCOMPARE(key, QString("Caption"));
            } else {
                const QString name = key.left(dot);
                const QString property = key.mid(dot + 1);
                QVERIFY2(form.findChild<QObject *>(name), qPrintable(key));
                QVERIFY2(QStringList({"Caption", "Hint", "Columns"}).contains(property), qPrintable(key));
            }
            const QString present = form.QFormLocalizer1->presentText(key);
            QVERIFY2(!present.isNull(), qPrintable(key + ": no such text of the window"));
            QVERIFY2(!present.trimmed().isEmpty(), qPrintable(key + ": the window has no text to replace"));
            const QString text = orv::lang::decodeLanguageValue(entry.value);
            QVERIFY2(!text.trimmed().isEmpty(), qPrintable(key + ": empty value"));
            if (key.endsWith(QLatin1String(".Columns"))) {
                QCOMPARE(orv::lang::parseColumnList(text).size(), orv::lang::parseColumnList(present).size());
                for (const QString &title : orv::lang::parseColumnList(text))
                    QVERIFY2(!title.isEmpty(), qPrintable(key));
            }
        }
    }

    // Every text that the window records when it leaves Danish has its entry
    // in every file.
    void everyTextHasAnEntry_data() { addFileRows(); }
    void everyTextHasAnEntry()
    {
        QFETCH(int, language);
        const orv::lang::LanguageFile file = fileOf(language);
        TForm1 form;
        form.QFormLocalizer1->takeSnapshot();
        const QList<orv::lang::LanguageEntry> texts = form.QFormLocalizer1->snapshot();
        QVERIFY(texts.size() > 50);
        QStringList missing;
        for (const orv::lang::LanguageEntry &text : texts) {
            if (!kNotTexts.contains(text.key) && !file.contains(kSection, text.key))
                missing << text.key;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
    }

    // The main window hands its languages and its data properties to the
    // language source and the localizer: a file entry for the search field or
    // the help target changes neither.
    void languagesAndDataOfTheWindow()
    {
        TForm1 form;
        QCOMPARE(form.QLanguageSource1->Languages,
                 (QStringList{"English=English.lng", "Norsk=Norsk.lng", "Svensk=Svensk.lng", "Deutsch=Deutsch.lng"}));
        QCOMPARE(form.QLanguageSource1->languageName(-1), QString("Dansk"));
        QFile file(QStringLiteral("English.lng"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[Form1]\r\nSoegLabel.Caption=Country\r\nHelp1.Hint=Help\\English\\index.html\r\n"
                   "Label6.Caption=Find country\r\n");
        file.close();
        form.Help1->setToolTip(QStringLiteral("Help/Dansk/index.html"));
        const QString field = form.SoegLabel->text();
        form.EnglishClick();
        QCOMPARE(form.Label6->text(), QString("Find country"));
        QCOMPARE(form.SoegLabel->text(), field);
        QCOMPARE(form.Help1->toolTip(), QString("Help/Dansk/index.html"));
    }

    // Danish -> the language by its menu item -> Danish, on the real window:
    // every entry of the file is on the screen, no Danish text is left but the
    // words the languages share, and Danish comes back whole.
    void switchAndBack_data() { addFileRows(); }
    void switchAndBack()
    {
        QFETCH(int, language);
        const orv::lang::LanguageFile file = fileOf(language);
        TForm1 form;
        const QString helpTarget = form.Help1->statusTip();
        const std::function<void()> click[] = {[&] { form.EnglishClick(); }, [&] { form.NorskClick(); },
                                               [&] { form.SvenskClick(); }, [&] { form.DeutschClick(); }};
        click[language]();

        QCOMPARE(form.QLanguageSource1->activeIndex(), language);
        QCOMPARE(checkedLanguage(form), language);
        // Qt's own dialog texts follow: "Open" in the file dialog.
        const char *const open[] = {"Open", "Opna", "Öppna", "Öffnen"};
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Open"), QString::fromUtf8(open[language]));
        QCOMPARE(form.Sproget->text(), form.QLanguageSource1->languageName(language));

        // The file's texts are the window's texts.
        for (const orv::lang::LanguageEntry &entry : file.entries(kSection))
            QCOMPARE(presentShown(form, entry.key), shown(entry.key, entry.value));

        // No Danish text is left, except the shared words.
        const QList<orv::lang::LanguageEntry> danish = form.QFormLocalizer1->snapshot();
        const QStringList same = sameWords(language) + kSameEverywhere;
        for (const orv::lang::LanguageEntry &text : danish) {
            if (kNotTexts.contains(text.key))
                continue;
            const bool unchanged = presentShown(form, text.key) == shown(text.key, text.value);
            QVERIFY2(unchanged == same.contains(text.key),
                     qPrintable(text.key + (unchanged ? ": still Danish" : ": not the same word after all")));
        }
        QCOMPARE(form.Help1->statusTip(), helpTarget);

        form.DanskClick();
        QCOMPARE(form.QLanguageSource1->activeIndex(), -1);
        QCOMPARE(checkedLanguage(form), -1);
        QCOMPARE(form.Sproget->text(), QString("Dansk"));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Open"), QString("Åbn"));
        QVERIFY(form.QFormLocalizer1->snapshot().isEmpty());
        for (const orv::lang::LanguageEntry &text : danish)
            QCOMPARE(form.QFormLocalizer1->presentText(text.key), orv::lang::decodeLanguageValue(text.value));
        QCOMPARE(form.PageControl1->tabText(0), QString("Lande"));
        QCOMPARE(form.DBGrid3->model()->headerData(8, Qt::Horizontal).toString(), QString("Konserveringsgrad"));
    }

    // The texts of the Paradox conversion at start-up and of the import,
    // export and backup commands: exactly the program's keys, each a text with
    // the same places for values as the Danish one.
    void sectionTexts_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("section");
        for (const QString &section : {QStringLiteral("Paradox"), QStringLiteral("Transfer")}) {
            for (int i = 0; i < kFiles.size(); ++i)
                QTest::newRow(qPrintable(section + ", " + kFiles.at(i))) << i << section;
        }
    }
    void sectionTexts()
    {
        QFETCH(int, language);
        QFETCH(QString, section);
        const bool paradox = section == QLatin1String("Paradox");
        const auto programText = [paradox](const QString &key, int index) {
            return paradox ? orv::app::paradoxText(key, index) : orv::app::transferText(key, index);
        };
        const orv::lang::LanguageFile file = fileOf(language);
        QStringList keys;
        for (const orv::lang::LanguageEntry &entry : file.entries(section))
            keys << entry.key;
        QCOMPARE(keys, paradox ? orv::app::paradoxTextKeys() : orv::app::transferTextKeys());
        static const QRegularExpression place("%\\d");
        for (const QString &key : keys) {
            const QString text = orv::lang::decodeLanguageValue(file.value(section, key));
            const QString danish = programText(key, -1);
            QVERIFY2(!text.trimmed().isEmpty(), qPrintable(key));
            QStringList places, danishPlaces;
            for (const auto &m : place.globalMatch(text))
                places << m.captured();
            for (const auto &m : place.globalMatch(danish))
                danishPlaces << m.captured();
            QCOMPARE(places, danishPlaces);
            QCOMPARE(programText(key, language), text); // read from the working folder
        }
    }

    // The texts of the statistics window: exactly the window's keys, each a
    // text with the same places for values as the Danish one, and the window
    // shows them when the language is active.
    void statistikTexts_data() { addFileRows(); }
    void statistikTexts()
    {
        QFETCH(int, language);
        const orv::lang::LanguageFile file = fileOf(language);
        QStringList keys;
        for (const orv::lang::LanguageEntry &entry : file.entries("Statistik"))
            keys << entry.key;
        QCOMPARE(keys, TStatistikForm::textKeys());
        static const QRegularExpression place("%\\d");
        for (const QString &key : keys) {
            const QString text = orv::lang::decodeLanguageValue(file.value("Statistik", key));
            const QString danish = TStatistikForm::danishText(key.toLatin1().constData());
            QVERIFY2(!text.trimmed().isEmpty(), qPrintable(key));
            QStringList places, danishPlaces;
            for (const auto &m : place.globalMatch(text))
                places << m.captured();
            for (const auto &m : place.globalMatch(danish))
                danishPlaces << m.captured();
            QCOMPARE(places, danishPlaces);
        }
        QVERIFY(!orv::lang::decodeLanguageValue(file.value(kSection, "Statistik1.Caption")).isEmpty());
    }

    // After a change of language every menu item has its own accelerator in
    // its menu, and a screen reader names the controls by the new texts.
    void followUps_data() { addFileRows(); }
    void followUps()
    {
        QFETCH(int, language);
        TForm1 form;
        form.QLanguageSource1->setActiveIndex(language);

        std::function<void(const QList<QAction *> &)> checkMenu = [&](const QList<QAction *> &items) {
            QString keys;
            for (QAction *a : items) {
                if (a->isSeparator())
                    continue;
                const qsizetype amp = a->text().indexOf(QLatin1Char('&'));
                QVERIFY2(amp >= 0 && amp + 1 < a->text().size(), qPrintable(a->text()));
                const QChar key = a->text().at(amp + 1).toUpper();
                QVERIFY2(!keys.contains(key), qPrintable(a->text()));
                keys += key;
                if (a->menu())
                    checkMenu(a->menu()->actions());
            }
        };
        checkMenu(form.MainMenu1->actions());
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(form.LandIndexBtn->accessibleName(), form.LandIndexBtn->toolTip());
        QCOMPARE(form.SpeedButton10->accessibleName(), form.SpeedButton10->toolTip());
        QCOMPARE(form.SpeedButton2->accessibleName(), form.SpeedButton2->text());
        QCOMPARE(form.SpeedButton2->accessibleDescription(), form.SpeedButton2->toolTip());
        QCOMPARE(form.DBEdit4->accessibleName(), form.Label1->text());
        QCOMPARE(form.DBNavigator1->accessibleName(), form.GroupBox2->title());
        QCOMPARE(form.DBGrid3->accessibleDescription(), form.DBGrid3->toolTip());
        QVERIFY(form.LandIndexBtn->accessibleName() != QString::fromUtf8("Sortering = Lande"));
    }

    // The language chosen by its menu item is written by the close and
    // applied by the next start: texts, check mark and hidden name.
    void survivesRestart_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("chosen");
        QTest::newRow("Danish to German") << -1 << 3;
        QTest::newRow("German to English") << 3 << 0;
        QTest::newRow("English to Norwegian") << 0 << 1;
        QTest::newRow("Norwegian to Swedish") << 1 << 2;
        QTest::newRow("Swedish to Danish") << 2 << -1;
    }
    void survivesRestart()
    {
        QFETCH(int, stored);
        QFETCH(int, chosen);
        const QString folder = orv::test::makeCollection(*m_dir);
        orv::test::sql(folder, "MontLand.DB", "INSERT INTO MontLand (Land) VALUES ('Danmark')");
        orv::test::sql(folder, "MontReg.DB", "INSERT INTO MontReg (Regnr, Land) VALUES (1, 'Danmark')");
        orv::test::sql(folder, "Config.DB",
                       QString("DELETE FROM Config; INSERT INTO Config VALUES (768, 1024, %1)").arg(stored));
        orv::ctl::RecordingAnswerer answers;

        struct Program
        {
            std::unique_ptr<TForm1> form;
            std::unique_ptr<TDM> dm;
            ~Program() { form.reset(); } // the window before the data module, as at the end
        };
        auto start = [&](Program &p) {
            p.form = std::make_unique<TForm1>();
            p.dm = std::make_unique<TDM>(nullptr, folder);
            p.form->setDataModule(p.dm.get());
            p.form->FormShow();
            p.form->show();
        };
        {
            Program first;
            start(first);
            TForm1 *form = first.form.get();
            QCOMPARE(form->QLanguageSource1->activeIndex(), stored);
            const std::function<void()> click[]
                = {[&] { form->DanskClick(); }, [&] { form->EnglishClick(); }, [&] { form->NorskClick(); },
                   [&] { form->SvenskClick(); }, [&] { form->DeutschClick(); }};
            click[chosen + 1]();
            QCOMPARE(form->QLanguageSource1->activeIndex(), chosen);
            QVERIFY(form->close());
        }
        QCOMPARE(orv::test::sqlInt(folder, "Config.DB", "SELECT Sprog FROM Config"), qint64(chosen));

        Program second;
        start(second);
        const TForm1 &form = *second.form;
        QVERIFY(answers.requests.isEmpty()); // no error, no first-run hint
        QCOMPARE(form.QLanguageSource1->activeIndex(), chosen);
        QCOMPARE(checkedLanguage(form), chosen);
        QCOMPARE(form.Sproget->text(), form.QLanguageSource1->languageName(chosen));
        QCOMPARE(form.windowTitle(), QString("Orvinta"));
        if (chosen < 0) {
            QCOMPARE(form.PageControl1->tabText(0), QString("Lande"));
            QCOMPARE(form.SpeedButton1->toolTip(), QString::fromUtf8("Indsæt et nyt land"));
        } else {
            const orv::lang::LanguageFile file = fileOf(chosen);
            for (const QString key : {"TabSheet1.Caption", "SpeedButton1.Hint", "Label9.Caption", "DBGrid3.Columns"})
                QCOMPARE(presentShown(form, key), shown(key, file.value(kSection, key)));
        }
    }
};

QTEST_MAIN(TestLanguageFiles)
#include "tst_languagefiles.moc"
