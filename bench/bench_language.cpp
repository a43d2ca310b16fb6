// Translating the main window from a language file: the shipped English file
// beside the largest file the program accepts (1 MB of entries, most naming no
// component), and 600,000 entries read without the size limit, as a reader
// that did not refuse them would hand them over. The translation of any
// accepted file should stay well under 50 ms.

#include "app/Unit1.h"
#include "platform/language/localization.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>

namespace {

// Entries for components the window has and for many it has not, in the
// order a hostile file would give them, up to `bytes` bytes or `entries`
// entries.
QByteArray hostileFile(qsizetype bytes, int entries)
{
    QByteArray text = "[General Settings]\r\nBiDiMode=0\r\n[Form1]\r\n";
    const char *real[]
        = {"Label6.Caption", "TabSheet1.Caption", "TabSheet4.Caption", "SpeedButton1.Hint", "DBGrid3.Columns"};
    for (int i = 0; i < entries && text.size() < bytes; ++i) {
        if (i % 1000 == 0)
            text += QByteArray(real[(i / 1000) % 5]) + "=Text " + QByteArray::number(i) + "\r\n";
        else
            text += "Label" + QByteArray::number(i) + ".Caption=x\r\n";
    }
    return text;
}

void translate(benchmark::State &state, const orv::lang::LanguageFile &file)
{
    TForm1 form;
    for (auto _ : state)
        form.QFormLocalizer1->translate(file);
    state.counters["entries"] = double(file.entries(QStringLiteral("Form1")).size());
}

void translate_language_file_shipped(benchmark::State &state)
{
    QFile in(QStringLiteral(ORV_LANG_DIR "/English.lng"));
    in.open(QIODevice::ReadOnly);
    translate(state, orv::lang::LanguageFile::fromBytes(in.readAll()));
}

void translate_language_file_largest_accepted(benchmark::State &state)
{
    translate(state, orv::lang::LanguageFile::fromBytes(hostileFile(orv::lang::LanguageFile::kMaxFileSize, 1 << 30)));
}

void translate_language_file_600000_entries(benchmark::State &state)
{
    translate(state, orv::lang::LanguageFile::fromBytes(hostileFile(1 << 30, 600000)));
}

} // namespace

BENCHMARK(translate_language_file_shipped)->Name("translate_language_file/shipped")->Unit(benchmark::kMillisecond);
BENCHMARK(translate_language_file_largest_accepted)
    ->Name("translate_language_file/largest_accepted")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(translate_language_file_600000_entries)
    ->Name("translate_language_file/600000_entries")
    ->Unit(benchmark::kMillisecond);
