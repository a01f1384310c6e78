// Damaged files of the kinds the program reads from outside: zip archives, settings files, saved
// page streams and report projects. Each reader gets thousands of seeded mutations of a valid
// file; none may crash (the sanitizer build watches), hang or let an error escape its contract.
#include "platform/IniFile.h"
#include "platform/ZipArchive.h"
#include "platform/report/PageStream.h"
#include "platform/report/ReportModel.h"

#include "FuzzSupport.h"
#include "TestPaths.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Fuzz;

namespace {

// Reads four bytes, lowest first, as both zip and the page stream store them: 10 01 00 00 in hex
// gives 16 + 256 = 272. Going through uchar keeps a byte above 0x7F from being widened as a
// negative number. The caller must know that four bytes lie at `at`.
quint32 Le32(const QByteArray &d, qsizetype at)
{
    const auto *u = reinterpret_cast<const uchar *>(d.constData() + at);
    return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
}

// The reverse of Le32(). Writing through the reference detaches the array from any copy it shares
// data with, so patching a mutated input leaves `valid` as it is. The four bytes must already
// exist.
void SetLe32(QByteArray &d, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        d[at + i] = char((v >> (8 * i)) & 0xFF);
}

// The checksum the page stream carries (CRC-32 of the payload behind the 16-byte head).
quint32 Crc32(const char *p, qsizetype n)
{
    // The register starts with all bits set and is inverted at the end, so an empty payload gives
    // 0. The bits go in lowest first, hence the shift to the right and the reversed polynomial.
    quint32 c = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < n; ++i) {
        c ^= quint8(p[i]);
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

// Every file below root, relative names, sorted.
QStringList AllFiles(const QString &root)
{
    QStringList out;
    // Folders, hidden and system entries count as well: a stray entry with a leading dot must not
    // escape the check in zipArchive().
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

} // namespace

// The tests share one pattern: take a valid file, then damage it KindInputs() times in the manner
// of `kind`. Seed() and Recipe() get the same three numbers, the first of them, 1 to 4, standing
// for the test, and the recipe goes into the failure texts. The clock starts once per input and is
// checked last, so it covers all that was done with it.
class TestFuzzFiles : public QObject {
    Q_OBJECT
private slots:
    TORVANA_FUZZ_KINDS(zipArchive)
    void zipArchive(int kind);
    TORVANA_FUZZ_KINDS(iniFile)
    void iniFile(int kind);
    TORVANA_FUZZ_KINDS(pageStream)
    void pageStream(int kind);
    TORVANA_FUZZ_KINDS(reportProject)
    void reportProject(int kind);
};

void TestFuzzFiles::zipArchive(int kind)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("valid.zip"));
    Zip::TZipWriter w;
    QVERIFY(w.Open(path));
    QVERIFY(w.AddData(QStringLiteral("ALFP1234hdr.csv"), "listnumber\tseasoncode\r\n5\t2024\r\n"));
    QVERIFY(w.AddData(QStringLiteral("ALFP1234com.csv"), QByteArray("101\t6530001\tMÜLLER\tAnna\r\n").repeated(300)));
    QVERIFY(w.AddData(QStringLiteral("leer.txt"), QByteArray()));
    QVERIFY(w.Commit());
    const QByteArray valid = ReadFile(path);
    // The end record is searched from the back because it closes the archive; its field at offset
    // 16 holds where the central directory begins. The entries of `counts` are pairs of offset and
    // width in bytes, the later ones reckoned from these two places.
    const qsizetype eocd = valid.lastIndexOf("PK\x05\x06");
    QVERIFY(eocd > 0);
    const qsizetype cd = qsizetype(Le32(valid, eocd + 16));
    // Sizes and name length of the first local header, member counts, size and place of the
    // central directory, sizes of its first entry.
    const QList<TCountField> counts{{18, 4},
                                    {22, 4},
                                    {26, 2},
                                    {int(eocd) + 8, 2},
                                    {int(eocd) + 10, 2},
                                    {int(eocd) + 12, 4},
                                    {int(eocd) + 16, 4},
                                    {int(cd) + 20, 4},
                                    {int(cd) + 24, 4},
                                    {int(cd) + 28, 2},
                                    {int(cd) + 42, 4}};

    // The target lies one level below `root`, so that a member name with ".." in it would leave
    // its file where AllFiles(root) sees it.
    const QString root = dir.filePath(QStringLiteral("root"));
    const QString target = root + QStringLiteral("/TEMP");
    QVERIFY(QDir().mkpath(target));
    for (int i = 0; i < KindInputs(); ++i) {
        const QByteArray input = TMutator(Seed(1, kind, i), counts).Mutate(valid, TMutation(kind));
        const QByteArray recipe = Recipe(1, kind, i);
        const TInputClock clock;
        for (const auto leading : {Zip::TLeadingBytes::Refuse, Zip::TLeadingBytes::Tolerate}) {
            Zip::TZipReader r;
            // A refused archive must say why and must not show members of a half-read directory.
            // With damaged input a refusal is a valid outcome, so the loop goes on.
            if (!r.OpenData(input, leading)) {
                QVERIFY2(!r.ErrorString().isEmpty(), recipe);
                QCOMPARE(r.Count(), 0);
                continue;
            }
            for (const Zip::TZipEntry &e : r.Entries()) {
                QByteArray data;
                // A member is read to exactly the size its entry states or yields no bytes and an
                // error; a partial result fails.
                if (r.Read(e.index, data, 1 << 20))
                    QVERIFY2(data.size() == e.size, recipe);
                else
                    QVERIFY2(data.isEmpty() && !r.ErrorString().isEmpty(), recipe);
            }
            if (leading == Zip::TLeadingBytes::Refuse)
                continue; // the same archive is unpacked once, in the tolerant pass
            QList<int> all;
            for (int m = 0; m < r.Count(); ++m)
                all << m;
            // What Extract() returns does not matter, since damaged members may fail; what counts
            // is where files land. "TEMP/a.csv" passes, while "a.csv" beside the folder and
            // "TEMP/x/a.csv" below it fail.
            r.Extract(all, target);
            // Whatever the names became, nothing lands beside or below the target folder.
            for (const QString &f : AllFiles(root))
                QVERIFY2(f == QLatin1String("TEMP")
                             || (f.startsWith(QLatin1String("TEMP/")) && f.count(u'/') == 1
                                 && QFileInfo(root + u'/' + f).isFile()),
                         recipe + " wrote " + f.toUtf8());
            // Empties the target, or a file left by this input would be blamed on a later one.
            // Files are enough, as the check above lets no subfolder through.
            for (const QString &f : QDir(target).entryList(QDir::Files | QDir::Hidden))
                QFile::remove(target + u'/' + f);
        }
        QVERIFY2(clock.ElapsedMs() < kInputLimitMs, recipe + " took too long");
    }
}

void TestFuzzFiles::iniFile(int kind)
{
    // The escape \xE4 ends before the t, which is no hex digit, so it stays one byte; followed by
    // a t, that byte is not valid UTF-8.
    const QByteArray valid = "; Torvana\r\n"
                             "[Allgemein]\r\n"
                             "Sprache=1031\r\n"
                             "Datenverzeichnis=\"/srv/rennen/DATA\"\r\n"
                             "Zeitzone = 1,5\r\n"
                             "\r\n"
                             "[TIME]\r\n"
                             "DEVICE=Zeitmessger\xE4t\r\n" // Windows-1252
                             "Vorlauf=00:02:00\r\n"
                             "Baud=0x2580\r\n"
                             "Aktiv=1\r\n"
                             "[Zielanzeige]\r\n"
                             "Port=/dev/ttyUSB0\r\n";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Torvana.ini"));
    const QString again = dir.filePath(QStringLiteral("again.ini"));
    for (int i = 0; i < KindInputs(); ++i) {
        const QByteArray input = TMutator(Seed(2, kind, i), {}, true).Mutate(valid, TMutation(kind));
        const QByteArray recipe = Recipe(2, kind, i);
        const TInputClock clock;
        QVERIFY(WriteFile(path, input));
        IniFile ini(path);
        QStringList values;
        for (const QString &s : ini.ReadSections()) {
            for (const QString &k : ini.ReadSection(s)) {
                values << s + u'|' + k + u'|' + ini.ReadString(s, k, QStringLiteral("<none>"));
                // The typed reads run on every key, because damage may put any text behind any
                // name. Their results are dropped: they only have to return.
                ini.ReadInteger(s, k, 0);
                ini.ReadFloat(s, k, 0);
                ini.ReadTime(s, k, 0);
                ini.ReadBool(s, k, false);
            }
        }
        // A value written into a damaged file reads back, and all else reads as before.
        ini.WriteString(QStringLiteral("TIME"), QStringLiteral("DEVICE"), QStringLiteral("Gerät 2"));
        QVERIFY(WriteFile(again, ini.Text().toUtf8()));
        const IniFile reread(again);
        // Asking for "time" and "device" in lower case shows that section and key are found
        // whatever their case.
        QVERIFY2(reread.ReadString(QStringLiteral("time"), QStringLiteral("device"), QString())
                     == QStringLiteral("Gerät 2"),
                 recipe);
        for (const QString &line : values) {
            const QStringList p = line.split(u'|');
            const QString s = p.at(0), k = p.at(1);
            if (s.compare(QLatin1String("TIME"), Qt::CaseInsensitive) == 0
                && k.compare(QLatin1String("DEVICE"), Qt::CaseInsensitive) == 0)
                continue;
            QVERIFY2(reread.ReadString(s, k, QStringLiteral("<none>"))
                         == ini.ReadString(s, k, QStringLiteral("<none>")),
                     recipe + " lost " + line.toUtf8());
        }
        QVERIFY2(clock.ElapsedMs() < kInputLimitMs, recipe + " took too long");
    }
}

void TestFuzzFiles::pageStream(int kind)
{
    Rpt::PageStream s;
    s.title = QStringLiteral("Teilnehmerliste Ärger");
    QImage logo(4, 3, QImage::Format_ARGB32);
    logo.fill(Qt::red);
    const int image = s.addImage(logo);
    for (int p = 0; p < 2; ++p) {
        Rpt::Page page;
        Rpt::PageItem text;
        text.name = QStringLiteral("dtName");
        text.rect = QRectF(0.5, 1 + p, 2, 0.2);
        text.text = QStringLiteral("MÜLLER Anna");
        text.fontFamily = QStringLiteral("Arial");
        text.flags = Rpt::PageItem::AlignRight | Rpt::PageItem::Clip;
        page.items << text;
        Rpt::PageItem rich = text;
        rich.type = Rpt::PageItem::RichText;
        rich.text = QStringLiteral("<b>fett</b> &amp; <i>schräg</i>");
        page.items << rich;
        Rpt::PageItem line;
        line.type = Rpt::PageItem::Line;
        line.rect = QRectF(0.5, 2, 7, 0);
        line.penWidth = 0.5;
        page.items << line;
        Rpt::PageItem img;
        img.type = Rpt::PageItem::Image;
        img.rect = QRectF(0, 0, 1, 1);
        img.image = image;
        img.fill = Qt::yellow;
        page.items << img;
        s.pages << page;
    }
    const QByteArray valid = s.save();
    // The payload starts behind the 16-byte head with the length of the title, and the title
    // follows at 20. The next two fields therefore move with it: a title of 20 bytes puts them at
    // 40 and 44.
    const int titleSize = int(Le32(valid, 16));
    const QList<TCountField> counts{{16, 4}, {20 + titleSize, 4}, {24 + titleSize, 4}};

    for (int i = 0; i < KindInputs(); ++i) {
        TMutator m(Seed(3, kind, i), counts);
        QByteArray input = m.Mutate(valid, TMutation(kind));
        // Most inputs carry a checksum that fits, so the reader goes past it to the contents.
        if (input.size() >= 16 && m.Below(8) != 0)
            SetLe32(input, 12, Crc32(input.constData() + 16, input.size() - 16));
        const QByteArray recipe = Recipe(3, kind, i) + (input == valid ? " (unchanged)" : "");
        const TInputClock clock;
        std::optional<Rpt::PageStream> loaded;
        try {
            loaded = Rpt::PageStream::load(input);
        } catch (const Rpt::EReportError &e) {
            // EReportError with a text that begins with "Die " is the one error load() may raise
            // here; an exception of another type is not caught and fails the test.
            QVERIFY2(QString::fromUtf8(e.what()).startsWith(QLatin1String("Die ")), recipe);
        }
        if (loaded) {
            // What loads is whole: saved again, it loads again.
            try {
                QVERIFY2(Rpt::PageStream::load(loaded->save()).pageCount() == loaded->pageCount(), recipe);
            } catch (const Rpt::EReportError &e) {
                QFAIL(recipe + " loads, but not once saved again: " + e.what());
            }
            for (const Rpt::Page &p : loaded->pages)
                p.texts();
        }
        QVERIFY2(clock.ElapsedMs() < kInputLimitMs, recipe + " took too long");
    }
}

void TestFuzzFiles::reportProject(int kind)
{
    const QByteArray valid = ReadFile(QStringLiteral(TORVANA_PROGRAM_DIR "/Torvana.rav"));
    QVERIFY(!valid.isEmpty());
    {
        // The undamaged project has to parse and hold the report, or the loop below could meet
        // nothing but errors and still pass.
        const auto project = Rpt::ParseProject(valid, QStringLiteral("Torvana.rav"));
        QVERIFY(project->findReport(QStringLiteral("rptTeilnehmer")));
    }
    for (int i = 0; i < KindInputs(); ++i) {
        const QByteArray input = TMutator(Seed(4, kind, i), {}, true).Mutate(valid, TMutation(kind));
        const QByteArray recipe = Recipe(4, kind, i);
        const TInputClock clock;
        try {
            const auto project = Rpt::ParseProject(input, QStringLiteral("Torvana.rav"));
            QVERIFY2(project && project->root, recipe);
            // Damage may have removed or renamed the report, so its pages are asked for only when
            // it is still there. findComponent() may well find nothing; its result is not looked
            // at.
            if (project->findReport(QStringLiteral("rptTeilnehmer"))) {
                for (Rpt::Component *page : project->reportPages(QStringLiteral("rptTeilnehmer")))
                    QVERIFY2(page, recipe);
                project->findComponent(QStringLiteral("rptTeilnehmer.Page1.Bitmap1"));
            }
        } catch (const Rpt::EReportError &e) {
            // The message has to name the file as it was passed to ParseProject(), which gets only
            // the bytes and this name.
            QVERIFY2(QString::fromUtf8(e.what()).contains(QLatin1String("Torvana.rav")), recipe);
        }
        QVERIFY2(clock.ElapsedMs() < kInputLimitMs, recipe + " took too long");
    }
}

QTEST_MAIN(TestFuzzFiles)
#include "tst_fuzz_files.moc"
