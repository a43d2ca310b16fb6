// The language file reader: Windows-1252 text, lines and sections, the value
// encoding, the column lists and the general settings.

#include "platform/language/localization.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <malloc.h>
#include <sys/stat.h>

using orv::lang::LanguageEntry;
using orv::lang::LanguageFile;

// Qt Test runs each private slot below as a test; a slot named X_data fills a table whose rows
// QFETCH reads back in the slot X, so each pair runs once per row with that row's name in any
// failure message.
class tst_LangFile : public QObject
{
    Q_OBJECT

private slots:
    // The rows map single bytes to code points; the test slot checks them through both the
    // one-character and the whole-string converter.
    void windows1252_data();
    void windows1252();
    // Compares all 256 bytes with Qt's own converter, leaving out the five bytes the code page
    // does not assign.
    void windows1252MatchesTheSystemConverter();

    // The lookup rows feed raw bytes through fromBytes, so line ends, stripping, case and code
    // page are all checked on the same path as a file read from disk.
    void lookup_data();
    void lookup();
    void entriesInFileOrderFirstOccurrenceCounts();
    void linesBeforeTheFirstSectionAreIgnored();
    void repeatedSectionContinuesTheFirst();

    // decode checks the value encoding on its own; fileLineToText checks it after the file's
    // stripping; the two encode tests check the way back.
    void decode_data();
    void decode();
    void fileLineToText_data();
    void fileLineToText();
    void encodeRoundTrip_data();
    void encodeRoundTrip();
    void encodeKeepsPlainTextsPlain_data();
    void encodeKeepsPlainTextsPlain();

    // Column lists are a second layer inside one value; the round trip also sends a formatted list
    // through the value encoding.
    void columnList_data();
    void columnList();
    void columnListRoundTrip_data();
    void columnListRoundTrip();

    void generalSettings_data();
    void generalSettings();

    // Loading from disk: a relative name is resolved against the working folder, and a missing
    // file gives an empty result rather than a failure.
    void loadFromWorkingFolder();
    void missingFileLoadsEmpty();

    // Files that must be refused before they are read: too large, or not a plain file at all, plus
    // the largest size that is still read and a bound on memory per input byte.
    void refusedFiles_data();
    void refusedFiles();
    void largestAcceptedFile();
    void memoryGrowsWithTheFile_data();
    void memoryGrowsWithTheFile();
};

// ---------------------------------------------------------------------------

void tst_LangFile::windows1252_data()
{
    // Both columns are ints, so a row holds the byte value and the expected UTF-16 code unit as
    // plain numbers.
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("unicode");

    QTest::newRow("A") << 0x41 << 0x41;
    QTest::newRow("control") << 0x0D << 0x0D;
    // Bytes 0x80 to 0x9F are where Windows-1252 differs from Latin-1; most of these rows pick from
    // that range, while the rows from 0xA0 up expect the byte value itself.
    QTest::newRow("euro") << 0x80 << 0x20AC;
    // An unassigned byte is expected to come through as the code point of the same value rather
    // than being dropped or replaced.
    QTest::newRow("free 0x81") << 0x81 << 0x81;
    QTest::newRow("low quote") << 0x82 << 0x201A;
    QTest::newRow("ellipsis") << 0x85 << 0x2026;
    QTest::newRow("S caron") << 0x8A << 0x0160;
    QTest::newRow("OE") << 0x8C << 0x0152;
    QTest::newRow("Z caron") << 0x8E << 0x017D;
    QTest::newRow("left single quote") << 0x91 << 0x2018;
    QTest::newRow("en dash") << 0x96 << 0x2013;
    QTest::newRow("em dash") << 0x97 << 0x2014;
    QTest::newRow("trade mark") << 0x99 << 0x2122;
    QTest::newRow("Y diaeresis") << 0x9F << 0x0178;
    QTest::newRow("no-break space") << 0xA0 << 0xA0;
    QTest::newRow("AE") << 0xC6 << 0xC6;
    QTest::newRow("ae") << 0xE6 << 0xE6;
    QTest::newRow("o slash") << 0xF8 << 0xF8;
    QTest::newRow("a ring") << 0xE5 << 0xE5;
    QTest::newRow("y diaeresis") << 0xFF << 0xFF;
}

void tst_LangFile::windows1252()
{
    QFETCH(int, byte);
    QFETCH(int, unicode);
    // char(byte) turns 0x80 to 0xFF into negative chars; the converters are expected to read them
    // back as unsigned bytes.
    QCOMPARE(orv::lang::windows1252Char(uchar(byte)).unicode(), unicode);
    QCOMPARE(orv::lang::fromWindows1252(QByteArray(1, char(byte))), QString(QChar(char16_t(unicode))));
}

void tst_LangFile::windows1252MatchesTheSystemConverter()
{
    // The decoder is looked up by name and can be invalid when Qt has no such codec, so the test
    // is skipped, not failed.
    QStringDecoder system("windows-1252");
    if (!system.isValid())
        QSKIP("Qt has no Windows-1252 converter here");
    for (int byte = 0; byte < 256; ++byte) {
        // For these five the reader's own choice is checked by the 0x81 row instead; only the
        // assigned bytes must agree with Qt.
        if (byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D)
            continue; // left free by the code page
        // Each byte is decoded on its own; the code page has one byte per character, so the
        // decoder carries no state from one call to the next.
        const QString expected = system.decode(QByteArray(1, char(byte)));
        QCOMPARE(QString(orv::lang::windows1252Char(uchar(byte))), expected);
    }
}

// ---------------------------------------------------------------------------

void tst_LangFile::lookup_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("value");

    // Each row is a whole file, the section and key to look up, whether the key should be found
    // and, if so, its raw value.
    const QByteArray crlf = "[Form1]\r\nCaption=Coins\r\nLabel1.Caption=Year\r\n";
    QTest::newRow("CR LF") << crlf << "Form1"
                           << "Label1.Caption" << true << "Year";
    QTest::newRow("CR only") << QByteArray("[Form1]\rCaption=Coins\rLabel1.Caption=Year\r") << "Form1"
                             << "Label1.Caption" << true << "Year";
    QTest::newRow("LF only") << QByteArray("[Form1]\nCaption=Coins\nLabel1.Caption=Year") << "Form1"
                             << "Label1.Caption" << true << "Year";
    // Only D is looked up: it sits after a "\n\r" pair, the reverse of CR LF, and the last line
    // has no line end at all.
    QTest::newRow("mixed line ends") << QByteArray("[Form1]\rA=1\nB=2\r\nC=3\n\rD=4") << "Form1"
                                     << "D" << true << "4";
    // Besides spaces and tabs, the trailing \x01 is expected to be stripped too, so control
    // characters count as white space at both ends of the line, key and value.
    QTest::newRow("stripped line, key and value")
        << QByteArray("  \t[Form1]\t \r\n \t Label1.Caption \t=  Year \t \x01\r\n") << "Form1"
        << "Label1.Caption" << true << "Year";
    QTest::newRow("section name stripped") << QByteArray("[  Form1  ]\nCaption=Coins") << "Form1"
                                           << "Caption" << true << "Coins";
    QTest::newRow("section compared without case") << QByteArray("[FORM1]\nCaption=Coins") << "form1"
                                                   << "Caption" << true << "Coins";
    QTest::newRow("key compared without case") << QByteArray("[Form1]\ntabsheet4.CAPTION=Overview") << "Form1"
                                               << "TabSheet4.Caption" << true << "Overview";
    // The second spelling differs only in case, so it is the same key and is ignored; the value
    // comes from the first line.
    QTest::newRow("key given twice: the first counts")
        << QByteArray("[Form1]\nLabel6.Caption=Find country\nlabel6.caption=Find year") << "Form1"
        << "Label6.Caption" << true << "Find country";
    // A line whose first non-blank character is ';' is a comment even when indented.
    QTest::newRow("comment") << QByteArray("[Form1]\n;Caption=Commented\n  ; Hint=Also") << "Form1"
                             << "Caption" << false << "";
    // The commented line is not stored under the key ";Hint" either, so a comment leaves no entry
    // at all.
    QTest::newRow("comment is not an entry") << QByteArray("[Form1]\n ;Hint=Also") << "Form1"
                                             << ";Hint" << false << "";
    // A line without '=' gives no entry; Hint on the next line is unaffected.
    QTest::newRow("line without =") << QByteArray("[Form1]\nCaption\nHint=Tip") << "Form1"
                                    << "Caption" << false << "";
    // Only the first '=' splits key from value; later ones stay in the value.
    QTest::newRow("value holds =") << QByteArray("[Form1]\nLabel1.Caption=a=b") << "Form1"
                                   << "Label1.Caption" << true << "a=b";
    QTest::newRow("empty value") << QByteArray("[Form1]\nLabel1.Caption=   ") << "Form1"
                                 << "Label1.Caption" << true << "";
    // value() hands back the text as written; turning quotes and #codes into text is left to
    // decodeLanguageValue.
    QTest::newRow("value as written, not decoded") << QByteArray("[Form1]\nLabel1.Caption=\"a\"#13#10\"b\"") << "Form1"
                                                   << "Label1.Caption" << true << "\"a\"#13#10\"b\"";
    // The bytes are read as Windows-1252: 0xC5 gives Å and 0x80 gives €, as the expected UTF-8
    // text shows.
    QTest::newRow("Windows-1252 text") << QByteArray("[Form1]\nLabel1.Caption=\xC5rstal \x80 \xE6\xF8\xE5") << "Form1"
                                       << "Label1.Caption" << true << QString::fromUtf8("Årstal € æøå");
    QTest::newRow("other section") << QByteArray("[Form1]\nCaption=Coins\n[Other]\nCaption=Else") << "Other"
                                   << "Caption" << true << "Else";
    QTest::newRow("missing section") << QByteArray("[Form1]\nCaption=Coins") << "Form2"
                                     << "Caption" << false << "";
    // A line opening with '[' but lacking ']' does not start a section, so Caption still belongs
    // to Form1; the line has no '=' either, so it adds no entry.
    QTest::newRow("half bracket is no section") << QByteArray("[Form1]\n[Other\nCaption=Coins") << "Form1"
                                                << "Caption" << true << "Coins";
}

void tst_LangFile::lookup()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(bool, present);
    QFETCH(QString, value);

    // fromBytes takes raw file bytes and decodes them as Windows-1252; parse, used further on,
    // takes text that is already decoded.
    const LanguageFile parsed = LanguageFile::fromBytes(file);
    QCOMPARE(parsed.contains(section, key), present);
    QCOMPARE(parsed.value(section, key, QStringLiteral("<none>")), present ? value : QStringLiteral("<none>"));
}

void tst_LangFile::entriesInFileOrderFirstOccurrenceCounts()
{
    // Four lines could be entries but only three are: the upper-case TABSHEET4.CAPTION repeats a
    // key and "no entry" has no '='.
    const LanguageFile file = LanguageFile::parse(QStringLiteral("[Form1]\n"
                                                                 "TabSheet4.Caption=Overview\n"
                                                                 "Label6.Caption=Find country\n"
                                                                 "TABSHEET4.CAPTION=Second\n"
                                                                 "no entry\n"
                                                                 "Caption=Coins\n"));
    // The first occurrence keeps both its place and its spelling of the key; the later duplicate
    // neither moves nor renames it.
    const QList<LanguageEntry> expected = {
        {QStringLiteral("TabSheet4.Caption"), QStringLiteral("Overview")},
        {QStringLiteral("Label6.Caption"), QStringLiteral("Find country")},
        {QStringLiteral("Caption"), QStringLiteral("Coins")},
    };
    // The section is asked for in lower case, so entries() matches section names without case as
    // well.
    QCOMPARE(file.entries(QStringLiteral("form1")), expected);
}

void tst_LangFile::linesBeforeTheFirstSectionAreIgnored()
{
    // Entries before the first section header belong to no section and are dropped.
    const LanguageFile file
        = LanguageFile::parse(QStringLiteral("Caption=Before\nLabel6.Caption=Also before\n[Form1]\nHint=Tip\n"));
    QCOMPARE(file.sectionNames(), QStringList{QStringLiteral("Form1")});
    QCOMPARE(file.entries(QStringLiteral("Form1")),
             (QList<LanguageEntry>{{QStringLiteral("Hint"), QStringLiteral("Tip")}}));
    // The dropped entries are not kept under an empty section name either.
    QVERIFY(file.entries(QString()).isEmpty());

    // A file with nothing but such lines and a comment counts as empty.
    QVERIFY(LanguageFile::parse(QStringLiteral("Caption=Only before\n; and a comment\n")).isEmpty());
}

void tst_LangFile::repeatedSectionContinuesTheFirst()
{
    // The second header differs from the first only in case, so its lines continue Form1 instead
    // of starting a new section.
    const LanguageFile file
        = LanguageFile::parse(QStringLiteral("[Form1]\nA=1\n[General Settings]\nBiDiMode=1\n[form1]\nA=2\nB=3\n"));
    // sectionNames lists each section once, in order of first appearance and with its first
    // spelling.
    QCOMPARE(file.sectionNames(), (QStringList{QStringLiteral("Form1"), QStringLiteral("General Settings")}));
    // A=2 repeats a key already in Form1 and is dropped; B=3 is new and is appended after A.
    QCOMPARE(file.entries(QStringLiteral("Form1")), (QList<LanguageEntry>{{QStringLiteral("A"), QStringLiteral("1")},
                                                                          {QStringLiteral("B"), QStringLiteral("3")}}));
}

// ---------------------------------------------------------------------------

void tst_LangFile::decode_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text");

    // A value that does not start with a quote is plain text and comes back unchanged, inner
    // quotes included.
    QTest::newRow("plain") << "Oversigt"
                           << "Oversigt";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("plain with inner quotes") << "Say \"hi\""
                                             << "Say \"hi\"";
    // Quoting is how a value keeps spaces at its ends, which the file's line stripping would
    // otherwise remove.
    QTest::newRow("quoted spaces kept") << "\"  Find land  \""
                                        << "  Find land  ";
    QTest::newRow("doubled quotes") << "\"Press \"\"OK\"\" now\""
                                    << "Press \"OK\" now";
    // Four quotes: the outer two delimit the text and the doubled pair inside gives one quote.
    QTest::newRow("only a doubled quote") << "\"\"\"\""
                                          << "\"";
    QTest::newRow("two quotes: empty") << "\"\""
                                       << "";
    // A value of a single quote has no room for both delimiters, so it stays as one literal quote.
    QTest::newRow("a lone quote stays") << "\""
                                        << "\"";
    // A missing closing quote is tolerated: the text runs to the end and the opening quote is
    // dropped.
    QTest::newRow("unterminated quote") << "\"open end"
                                        << "open end";
    // Text after the closing quote that is not a #code list is discarded.
    QTest::newRow("text after the closing quote dropped") << "\"abc\"def"
                                                          << "abc";
    // Between two quoted pieces, #13#10 adds CR and LF, which is how a value spans lines.
    QTest::newRow("two lines") << "\"Line one\"#13#10\"Line two\""
                               << "Line one\r\nLine two";
    QTest::newRow("two lines, spaces kept") << "\" one \"#13#10\" two \""
                                            << " one \r\n two ";
    // Each code must be all digits; "#x" is skipped and the codes around it still count.
    QTest::newRow("non-numeric code dropped") << "\"a\"#13#x#10\"b\""
                                              << "a\r\nb";
    // "1y" is not all digits either, so a partly numeric code is dropped whole.
    QTest::newRow("only non-numeric codes") << "\"a\"#x#1y\"b\""
                                            << "ab";
    // Empty pieces between hashes are skipped, leaving only the 9, a tab.
    QTest::newRow("empty code pieces") << "\"a\"##9##\"b\""
                                       << "a\tb";
    // A code list may come first inside the quotes, with no text before it.
    QTest::newRow("code list first") << "\"#65#66\""
                                     << "AB";
    // The last quoted piece may be empty, so a value can end on a line break.
    QTest::newRow("code list last") << "\"end\"#13#10\"\""
                                    << "end\r\n";
    QTest::newRow("several code lists") << "\"a\"#9\"b\"#9\"c\""
                                        << "a\tb\tc";
    // Without a closing quote there is no code list: the expected "abc13" keeps the digits but
    // neither the quote nor the hash.
    QTest::newRow("no closing quote: no code list") << "abc\"#13"
                                                    << "abc13";
    // Codes up to 255 go through the code page, so 128 gives €, not the control character U+0080.
    QTest::newRow("code in the page") << "\"x\"#128\"y\"" << QString::fromUtf8("x€y");
    QTest::newRow("Latin-1 code") << "\"\"#230#248#229\"\"" << QString::fromUtf8("æøå");
    // Larger codes are Unicode code points: 8364 gives € as well, by the other route.
    QTest::newRow("Unicode code") << "\"x\"#8364\"y\"" << QString::fromUtf8("x€y");
    QTest::newRow("leading zeros") << "\"x\"#000000065\"y\""
                                   << "xAy";
    // A code that is a lone surrogate, or lies above the last Unicode code point, is dropped
    // rather than giving a broken string.
    QTest::newRow("surrogate code dropped") << "\"x\"#55296\"y\""
                                            << "xy";
    QTest::newRow("code beyond Unicode dropped") << "\"x\"#99999999\"y\""
                                                 << "xy";
    QTest::newRow("codes after plain text") << "abc\"#33\""
                                            << "abc!";
    // The coded quote makes the value start with a quote, so the rest is then read as quoted text:
    // "abc" is kept and "def" after the closing quote is dropped.
    QTest::newRow("coded quote opens a quoted text") << "\"#34\"abc\"def"
                                                     << "abc";
}

void tst_LangFile::decode()
{
    QFETCH(QString, value);
    QFETCH(QString, text);
    // decodeLanguageValue works on the raw value as value() or entries() hand it back.
    QCOMPARE(orv::lang::decodeLanguageValue(value), text);
}

// A line of a file, as bytes, to the text it gives: stripping and decoding
// together.
void tst_LangFile::fileLineToText_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("text");

    // Without quotes the file's stripping removes the spaces; with quotes, next row, only those
    // outside the quotes go.
    QTest::newRow("plain stripped") << QByteArray("Label1.Caption=   Year   ") << "Year";
    QTest::newRow("quoted keeps spaces") << QByteArray("Label1.Caption=  \"  Year  \"  ") << "  Year  ";
    QTest::newRow("two-line value") << QByteArray("Label1.Caption=\"Before you start,\"#13#10\"read the help\"")
                                    << "Before you start,\r\nread the help";
    QTest::newRow("doubled quotes") << QByteArray("Label1.Caption=\"The \"\"Save\"\" button\"")
                                    << "The \"Save\" button";
    // "1x" is not a number and is dropped, so only 66, B, is added between A and C.
    QTest::newRow("non-numeric code") << QByteArray("Label1.Caption=\"A\"#1x#66\"C\"") << "ABC";
    // '&' has no meaning to the decoder and comes through unchanged.
    QTest::newRow("accelerator kept") << QByteArray("Label1.Caption=&Functions") << "&Functions";
    // 0xF6, 0xDF and 0xC6 are Latin-1 letters, while 0x96 is the en dash from the range where the
    // code page differs from Latin-1.
    QTest::newRow("Windows-1252 letters")
        << QByteArray("Label1.Caption=\"Gr\xF6\xDF\x65 \x96 \xC6\"") << QString::fromUtf8("Größe – Æ");
}

void tst_LangFile::fileLineToText()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, text);
    // The line is wrapped in a one-section file with CR LF ends so that it goes through the same
    // stripping as a real file.
    const LanguageFile file = LanguageFile::fromBytes("[Form1]\r\n" + line + "\r\n");
    QVERIFY(file.contains(QStringLiteral("Form1"), QStringLiteral("Label1.Caption")));
    const QList<LanguageEntry> entries = file.entries(QStringLiteral("Form1"));
    QCOMPARE(entries.size(), 1);
    // The single entry's raw value is decoded here; the lookup itself never decodes.
    QCOMPARE(orv::lang::decodeLanguageValue(entries.first().value), text);
}

void tst_LangFile::encodeRoundTrip_data()
{
    QTest::addColumn<QString>("text");

    // Each row is a text that encode then decode must give back exactly, many of them built to
    // look like the encoding's own quotes, hashes or codes.
    QTest::newRow("plain") << "Find land";
    QTest::newRow("leading spaces") << "   I alt:";
    QTest::newRow("trailing spaces") << "Mønter fra ";
    // A text of only spaces would strip to nothing in a file line, so encode has to quote it.
    QTest::newRow("only spaces") << "   ";
    QTest::newRow("leading quote") << "\"Quoted\" start";
    QTest::newRow("a lone quote") << "\"";
    QTest::newRow("two quotes") << "\"\"";
    QTest::newRow("trailing quote with space") << "ab\" ";
    QTest::newRow("quote then hash") << "a\"#1\"b";
    QTest::newRow("hash first, space last") << "#1 ";
    QTest::newRow("quote, hash at the end") << "x \"#";
    QTest::newRow("two lines") << "Line one\r\nLine two";
    QTest::newRow("line feed last") << "ends\n";
    QTest::newRow("control first") << "\tindented";
    // A text made only of line breaks has no visible characters, so it can only be written as
    // codes.
    QTest::newRow("only controls") << "\r\n";
    QTest::newRow("control then quote then hash") << "\r\"#";
    QTest::newRow("control then hash") << "\r#9";
    QTest::newRow("quotes around a line break") << "\"a\"\r\n\"b\"";
    // Ω and ł are outside Windows-1252; parse takes a QString, so they survive here without going
    // through the code page.
    QTest::newRow("not in the page") << QString::fromUtf8("Ω € ł  ");
    QTest::newRow("column list") << "\"Face value\",Year";
}

void tst_LangFile::encodeRoundTrip()
{
    QFETCH(QString, text);
    const QString encoded = orv::lang::encodeLanguageValue(text);
    QCOMPARE(orv::lang::decodeLanguageValue(encoded), text);

    // Written into a file line, it survives the stripping too.
    const LanguageFile file = LanguageFile::parse(QStringLiteral("[Form1]\r\nK=") + encoded + QStringLiteral("\r\n"));
    // The encoded value is put after "K=" in a file line; decoding what the parser kept must still
    // give the original text, spaces at the ends included.
    QCOMPARE(orv::lang::decodeLanguageValue(file.value(QStringLiteral("Form1"), QStringLiteral("K"))), text);
}

void tst_LangFile::encodeKeepsPlainTextsPlain_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoded");

    // Encoding quotes only where it must: text that decodes to itself and survives stripping is
    // written as is.
    QTest::newRow("plain") << "Oversigt"
                           << "Oversigt";
    QTest::newRow("inner spaces and quotes") << "Say \"hi\" now"
                                             << "Say \"hi\" now";
    // A hash is only special after a closing quote, so a text without a leading quote keeps it
    // plain.
    QTest::newRow("hash without quote") << "#1 on the list"
                                        << "#1 on the list";
    QTest::newRow("accelerator") << "&Udskrivning"
                                 << "&Udskrivning";
    QTest::newRow("column list") << "Land,Aarstal"
                                 << "Land,Aarstal";
    // Spaces at either end force quoting, since stripping would lose them.
    QTest::newRow("spaces") << " I alt: "
                            << "\" I alt: \"";
    // A text that starts with a quote would be read as quoted, so it is wrapped and each inner
    // quote doubled: "x" becomes """x""".
    QTest::newRow("quotes") << "\"x\""
                            << "\"\"\"x\"\"\"";
    // A line break cannot stand in a line, so it becomes a #13#10 list between two quoted pieces.
    QTest::newRow("two lines") << "Line one\r\nLine two"
                               << "\"Line one\"#13#10\"Line two\"";
}

void tst_LangFile::encodeKeepsPlainTextsPlain()
{
    QFETCH(QString, text);
    QFETCH(QString, encoded);
    QCOMPARE(orv::lang::encodeLanguageValue(text), encoded);
}

// ---------------------------------------------------------------------------

void tst_LangFile::columnList_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("items");

    // Items are split at commas and, outside quotes, at spaces; quotes group an item and keep its
    // commas and spaces.
    QTest::newRow("plain") << "Country,Year,Regent" << QStringList{"Country", "Year", "Regent"};
    QTest::newRow("quoted item with a space") << "\"Face value 1\",Year" << QStringList{"Face value 1", "Year"};
    QTest::newRow("quoted comma") << "\"a,b\",c" << QStringList{"a,b", "c"};
    QTest::newRow("doubled quotes") << "\"say \"\"hi\"\"\",x" << QStringList{"say \"hi\"", "x"};
    // An unquoted space ends an item, so "Face value" gives two items; the quoted row above keeps
    // it as one.
    QTest::newRow("space ends an item") << "Face value,Year" << QStringList{"Face", "value", "Year"};
    // Spaces around commas only separate; they add no empty items, unlike the two commas in a row
    // below.
    QTest::newRow("spaces around commas") << " a , b " << QStringList{"a", "b"};
    QTest::newRow("empty item") << "a,,b" << QStringList{"a", "", "b"};
    // A comma at the end leaves an empty last item.
    QTest::newRow("comma at the end") << "a," << QStringList{"a", ""};
    // A quoted empty string is one empty item, whereas the empty list row below gives none.
    QTest::newRow("quoted empty") << "\"\"" << QStringList{""};
    QTest::newRow("unterminated quote") << "\"open end" << QStringList{"open end"};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("Danish titles") << QString::fromUtf8("Land,Årstal,Regent,Legering,Jubilæum")
                                   << QString::fromUtf8("Land Årstal Regent Legering Jubilæum").split(' ');
}

void tst_LangFile::columnList()
{
    QFETCH(QString, list);
    QFETCH(QStringList, items);
    QCOMPARE(orv::lang::parseColumnList(list), items);
}

void tst_LangFile::columnListRoundTrip_data()
{
    QTest::addColumn<QStringList>("items");

    // formatColumnList must write each list so that parseColumnList gives it back item for item.
    QTest::newRow("plain") << QStringList{"Land", "Aarstal"};
    QTest::newRow("spaces, commas, quotes") << QStringList{"Face value", "a,b", "say \"hi\"", " lead"};
    QTest::newRow("empty item") << QStringList{"a", "", "b"};
    QTest::newRow("line break") << QStringList{"two\r\nlines", "x"};
    // A single empty item must be written differently from an empty list, since "" parses to no
    // items at all.
    QTest::newRow("one empty item") << QStringList{""};
}

void tst_LangFile::columnListRoundTrip()
{
    QFETCH(QStringList, items);
    // The first comparison checks the column list format alone; the second also sends the list
    // through encode and decode, as a value of the file.
    const QString list = orv::lang::formatColumnList(items);
    QCOMPARE(orv::lang::parseColumnList(list), items);
    // As a value of the file it goes through the value encoding as well.
    QCOMPARE(orv::lang::parseColumnList(orv::lang::decodeLanguageValue(orv::lang::encodeLanguageValue(list))), items);
}

// ---------------------------------------------------------------------------

void tst_LangFile::generalSettings_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("biDiMode");
    QTest::addColumn<int>("charSet");
    QTest::addColumn<int>("direction");

    // The direction column stores Qt::LayoutDirection values as ints so they compare with the int
    // cast in the test slot.
    const int ltr = Qt::LeftToRight;
    const int rtl = Qt::RightToLeft;
    // With no General Settings section the defaults are BiDiMode 0, DEFAULT_CHARSET and left to
    // right.
    QTest::newRow("no section") << "[Form1]\nCaption=x" << 0 << int(orv::lang::DEFAULT_CHARSET) << ltr;
    QTest::newRow("empty file") << "" << 0 << int(orv::lang::DEFAULT_CHARSET) << ltr;
    QTest::newRow("0") << "[General Settings]\nBiDiMode=0" << 0 << int(orv::lang::DEFAULT_CHARSET) << ltr;
    // Every BiDiMode from 1 to 3 gives right to left; only 0 gives left to right.
    QTest::newRow("1") << "[General Settings]\nBiDiMode=1" << 1 << int(orv::lang::DEFAULT_CHARSET) << rtl;
    QTest::newRow("2") << "[General Settings]\nBiDiMode=2" << 2 << int(orv::lang::DEFAULT_CHARSET) << rtl;
    QTest::newRow("3") << "[General Settings]\nBiDiMode=3" << 3 << int(orv::lang::DEFAULT_CHARSET) << rtl;
    // Numbers outside 0 to 3 and text that is not a number both fall back to 0.
    QTest::newRow("4 counts as 0") << "[General Settings]\nBiDiMode=4" << 0 << int(orv::lang::DEFAULT_CHARSET) << ltr;
    QTest::newRow("-1 counts as 0") << "[General Settings]\nBiDiMode=-1" << 0 << int(orv::lang::DEFAULT_CHARSET) << ltr;
    QTest::newRow("text counts as 0") << "[General Settings]\nBiDiMode=bdRightToLeft" << 0
                                      << int(orv::lang::DEFAULT_CHARSET) << ltr;
    // The value is decoded before it is read as a number, so "1" in quotes counts as 1.
    QTest::newRow("quoted value") << "[General Settings]\nBiDiMode=\"1\"" << 1 << int(orv::lang::DEFAULT_CHARSET)
                                  << rtl;
    QTest::newRow("section and key without case")
        << "[general settings]\nbidimode=2\nfontcharset=greek_charset" << 2 << int(orv::lang::GREEK_CHARSET) << rtl;
    QTest::newRow("ANSI") << "[General Settings]\nFontCharSet=ANSI_CHARSET" << 0 << int(orv::lang::ANSI_CHARSET) << ltr;
    QTest::newRow("Hebrew, right to left")
        << "[General Settings]\nBiDiMode=1\nFontCharSet=HEBREW_CHARSET" << 1 << int(orv::lang::HEBREW_CHARSET) << rtl;
    QTest::newRow("East Europe") << "[General Settings]\nFontCharSet=EASTEUROPE_CHARSET" << 0
                                 << int(orv::lang::EASTEUROPE_CHARSET) << ltr;
    QTest::newRow("OEM") << "[General Settings]\nFontCharSet=OEM_CHARSET" << 0 << int(orv::lang::OEM_CHARSET) << ltr;
    // FontCharSet takes only known names; an unknown name or a bare number leaves DEFAULT_CHARSET.
    QTest::newRow("unknown name") << "[General Settings]\nFontCharSet=LATIN_CHARSET" << 0
                                  << int(orv::lang::DEFAULT_CHARSET) << ltr;
    QTest::newRow("number is no name") << "[General Settings]\nFontCharSet=0" << 0 << int(orv::lang::DEFAULT_CHARSET)
                                       << ltr;
    // The same keys in any other section are ignored.
    QTest::newRow("other section ignored")
        << "[Form1]\nBiDiMode=1\nFontCharSet=ANSI_CHARSET" << 0 << int(orv::lang::DEFAULT_CHARSET) << ltr;
}

void tst_LangFile::generalSettings()
{
    QFETCH(QString, file);
    QFETCH(int, biDiMode);
    QFETCH(int, charSet);
    QFETCH(int, direction);

    // GeneralSettings::read works on an already parsed file, so an empty file and a missing
    // section give the same defaults.
    const orv::lang::GeneralSettings settings = orv::lang::GeneralSettings::read(LanguageFile::parse(file));
    QCOMPARE(settings.biDiMode, biDiMode);
    QCOMPARE(settings.fontCharSet, charSet);
    QCOMPARE(int(settings.layoutDirection()), direction);
}

// ---------------------------------------------------------------------------

void tst_LangFile::loadFromWorkingFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile out(dir.filePath(QStringLiteral("English.lng")));
    QVERIFY(out.open(QIODevice::WriteOnly));
    // The file opens with a comment line before the first section, and its last value holds bytes
    // 0xB7 and 0x80, read through the code page.
    out.write("; test\r\n[Form1]\r\nTabSheet4.Caption=Overview\r\nLabel13.Caption=Obverse \xB7 \x80\r\n");
    out.close();

    // The working folder is restored right after load and before any check, so a failing
    // comparison does not leave the process in the temporary folder.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    // A bare file name, no path, so load resolves it against the working folder.
    const LanguageFile file = LanguageFile::load(QStringLiteral("English.lng"));
    QVERIFY(QDir::setCurrent(previous));

    QCOMPARE(file.value(QStringLiteral("Form1"), QStringLiteral("TabSheet4.Caption")), QStringLiteral("Overview"));
    QCOMPARE(file.value(QStringLiteral("Form1"), QStringLiteral("Label13.Caption")), QString::fromUtf8("Obverse · €"));
    // The name is used as it stands: no extension is added.
    QVERIFY(QDir::setCurrent(dir.path()));
    // Without the extension no file exists under that name, and the result is empty.
    const LanguageFile noExtension = LanguageFile::load(QStringLiteral("English"));
    QVERIFY(QDir::setCurrent(previous));
    QVERIFY(noExtension.isEmpty());
}

void tst_LangFile::missingFileLoadsEmpty()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The folder exists but the file does not; the result is empty in every view.
    const LanguageFile file = LanguageFile::load(dir.filePath(QStringLiteral("Svensk.lng")));
    QVERIFY(file.isEmpty());
    QVERIFY(file.sectionNames().isEmpty());
    QVERIFY(file.entries(QStringLiteral("Form1")).isEmpty());
    // Reading settings from the empty result must equal a default-constructed GeneralSettings.
    QCOMPARE(orv::lang::GeneralSettings::read(file), orv::lang::GeneralSettings{});
}

// ---------------------------------------------------------------------------
// Hostile files

// A file the reader must not read: too large to be a language file, a pipe
// (opening it would wait for a writer for ever), a device that never ends.
// Each is refused at once with a message, and loads as an empty file.
void tst_LangFile::refusedFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    // Each row names how the bad file is made and the ending its error message must have.
    QTest::newRow("one byte over 1 MB") << "large"
                                        << "is larger than 1024 KB";
    QTest::newRow("sparse 10 GB file") << "sparse"
                                       << "is larger than 1024 KB";
    QTest::newRow("named pipe") << "fifo"
                                << "is not a file";
    QTest::newRow("link to /dev/zero") << "zero"
                                       << "is not a file";
}

void tst_LangFile::refusedFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("English.lng"));
    // The large and sparse files start with a valid section, so only their size can be the reason
    // for refusal.
    if (kind == QLatin1String("large") || kind == QLatin1String("sparse")) {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("[Form1]\r\nCaption=Coins\r\n");
        // resize extends the file to one byte over the limit, or to 10 GiB, as qint64(10) << 30
        // gives 10737418240 bytes; the extension adds no written data, so the file can take little
        // space on disk.
        QVERIFY(out.resize(kind == QLatin1String("large") ? LanguageFile::kMaxFileSize + 1 : qint64(10) << 30));
    } else if (kind == QLatin1String("fifo")) {
        // mkfifo makes a named pipe with read and write for the owner only; a plain open of it
        // would block until a writer appears.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else {
        // A symbolic link named like a language file, leading to a device that never reaches end
        // of file.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    }
    QString error;
    // load reports through the optional error string and still returns, empty.
    const LanguageFile file = LanguageFile::load(path, &error);
    QVERIFY(file.isEmpty());
    // The message must name the path it refused and end with the reason from the row.
    QVERIFY2(error.startsWith(QStringLiteral("The language file %1 ").arg(path)), qPrintable(error));
    QVERIFY2(error.endsWith(message), qPrintable(error));
}

// A file of exactly the largest size is read whole.
void tst_LangFile::largestAcceptedFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Deutsch.lng"));
    // 27 bytes of header, ending in ';' so the filler that follows forms one long comment line.
    QByteArray text = "[Form1]\r\nCaption=Muenzen\r\n;";
    // The filler is sized so that the 10-byte tail "\r\nA.Hint=z" ends exactly at kMaxFileSize.
    text += QByteArray(LanguageFile::kMaxFileSize - text.size() - 10, 'x');
    text += "\r\nA.Hint=z";
    QCOMPARE(text.size(), LanguageFile::kMaxFileSize);
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(text);
    out.close();
    QString error;
    const LanguageFile file = LanguageFile::load(path, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(file.value(QStringLiteral("Form1"), QStringLiteral("Caption")), QStringLiteral("Muenzen"));
    // The last entry has no line end and fills the last byte, so finding it shows the file was
    // read to its end.
    QCOMPARE(file.value(QStringLiteral("Form1"), QStringLiteral("A.Hint")), QStringLiteral("z"));
}

// The reader's memory grows with the file, whatever its shape: many tiny
// sections, many entries in one section, or one long value each cost a few
// times the file's size, not a hundred. (Measured with the C library's heap
// statistics; under a sanitizer, whose heap those do not see, the check has
// nothing to measure.)
void tst_LangFile::memoryGrowsWithTheFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Each loop stops at the first size of at least 3 MiB, so the rows are about equally large but
    // differ in shape.
    QByteArray sections;
    for (int i = 0; sections.size() < 3 * 1024 * 1024; ++i)
        sections += "[s" + QByteArray::number(i) + "]\nk=v\n";
    QTest::newRow("3 MB of tiny sections") << sections;
    QByteArray entries = "[Form1]\n";
    for (int i = 0; entries.size() < 3 * 1024 * 1024; ++i)
        entries += "L" + QByteArray::number(i) + ".Caption=x\n";
    QTest::newRow("3 MB of entries") << entries;
    // One entry whose value alone is 3 MiB of 'x'.
    QTest::newRow("one 3 MB value") << "[Form1]\nLabel6.Caption=" + QByteArray(3 * 1024 * 1024, 'x') + "\n";
}

void tst_LangFile::memoryGrowsWithTheFile()
{
    QFETCH(QByteArray, bytes);
    // Small blocks come from the heap, large ones are mapped on their own.
    auto inUse = [] {
        // mallinfo2 is a glibc call: uordblks counts bytes in use from the heap, hblkhd bytes in
        // separately mapped blocks.
        const struct mallinfo2 info = ::mallinfo2();
        return info.uordblks + info.hblkhd;
    };
    // The input bytes were allocated before this, so only what the reader keeps is counted.
    const size_t before = inUse();
    const LanguageFile file = LanguageFile::fromBytes(bytes);
    // Measured while the parsed file is still alive, before it is destroyed at the end of the
    // slot.
    const size_t after = inUse();
    QVERIFY(!file.isEmpty());
    // The values are size_t, so after - before would wrap if memory in use fell; that case counts
    // as no growth.
    const double ratio = after > before ? double(after - before) / double(bytes.size()) : 0.0;
    // For a 3 MiB input, growth must stay under about 36 MiB.
    QVERIFY2(ratio < 12.0, qPrintable(QStringLiteral("%1 times the file").arg(ratio)));
}

// Creates a QCoreApplication, no GUI, and runs every test slot; the moc include is needed because
// the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(tst_LangFile)
#include "tst_langfile.moc"
