#include "core/ResourceStrings.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QtEndian>

#include <algorithm>

namespace {

// A language file held in memory: what a translator installed from Torvana_<id>.qm would answer.
class MapTranslator : public QTranslator {
public:
    QHash<QByteArray, QString> texts;   // source text -> translation, context ResourceStrings
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "ResourceStrings") != 0)
            return QString();
        return texts.value(QByteArray(sourceText));
    }
    bool isEmpty() const override { return false; }
};

// Writes a minimal Qt translation file (hash and message blocks), since the build machine has no
// lrelease. The layout is the stable .qm format that QTranslator reads.
QByteArray qmFile(const QList<QPair<QByteArray, QString>> &messages)
{
    static const uchar magic[16] = {0x3c, 0xb8, 0x64, 0x18, 0xca, 0xef, 0x9c, 0x95,
                                    0xcd, 0x21, 0x1c, 0xbf, 0x60, 0xa1, 0xbd, 0xdd};
    auto be32 = [](QByteArray &b, quint32 v) {
        char c[4];
        qToBigEndian(v, c);
        b.append(c, 4);
    };
    auto elfHash = [](const QByteArray &s) {
        quint32 h = 0;
        for (uchar k : s) {
            h = (h << 4) + k;
            const quint32 g = h & 0xf0000000;
            if (g)
                h ^= g >> 24;
            h &= ~g;
        }
        return h ? h : 1u;
    };
    const QByteArray context("ResourceStrings");
    QByteArray block;
    QList<QPair<quint32, quint32>> hashes;
    for (const auto &[source, translation] : messages) {
        hashes.append({elfHash(source), quint32(block.size())});
        QByteArray utf16;
        for (QChar c : translation) {
            utf16.append(char(c.unicode() >> 8));
            utf16.append(char(c.unicode() & 0xff));
        }
        block.append(char(3));  // translation
        be32(block, quint32(utf16.size()));
        block.append(utf16);
        block.append(char(6));  // source text
        be32(block, quint32(source.size()));
        block.append(source);
        block.append(char(7));  // context
        be32(block, quint32(context.size()));
        block.append(context);
        block.append(char(1));  // end
    }
    std::sort(hashes.begin(), hashes.end());
    QByteArray hashBlock;
    for (const auto &[h, offset] : hashes) {
        be32(hashBlock, h);
        be32(hashBlock, offset);
    }
    QByteArray file(reinterpret_cast<const char *>(magic), 16);
    file.append(char(0x42));
    be32(file, quint32(hashBlock.size()));
    file.append(hashBlock);
    file.append(char(0x69));
    be32(file, quint32(block.size()));
    file.append(block);
    return file;
}

const QString kCaption = QStringLiteral("(kein Bewerb/Nennliste geöffnet)");

} // namespace

class TestResourceStrings : public QObject {
    Q_OBJECT
private slots:
    void overrideReplacesTextButNotEliminationAbbreviations();
    void fixedEntriesIgnoreTheLanguageFile_data();
    void fixedEntriesIgnoreTheLanguageFile();
    void languageFileBesideTheProgram();
    void missingLanguageFileKeepsGerman();
    void unknownIdentifierGivesEmptyText_data();
    void unknownIdentifierGivesEmptyText();
    void eliminationStates_data();
    void eliminationStates();
};

void TestResourceStrings::overrideReplacesTextButNotEliminationAbbreviations()
{
    QCOMPARE(LoadStr(Msg::KeinBewerbGeoeffnet), kCaption);

    MapTranslator t;
    t.texts.insert("KeinBewerbGeoeffnet", QStringLiteral("(kein Rennen offen)"));
    t.texts.insert("AusscheidungNAS", QStringLiteral("DNS"));
    t.texts.insert("AusscheidungNQ", QStringLiteral("DNQ"));
    QVERIFY(QCoreApplication::installTranslator(&t));

    QCOMPARE(LoadStr(Msg::KeinBewerbGeoeffnet), QStringLiteral("(kein Rennen offen)"));
    QCOMPARE(LoadStr(Msg::AusscheidungNAS), QStringLiteral("DNS"));
    // Texts the file does not hold stay German.
    QCOMPARE(LoadStr(Msg::ProgrammBeenden), QStringLiteral("Wirklich Programm beenden?"));
    // The abbreviations in lists were fixed before any language file.
    const QStringList kurz{AusscheidungKurz[1], AusscheidungKurz[2], AusscheidungKurz[3], AusscheidungKurz[4]};
    QCOMPARE(kurz, (QStringList{"NAS", "NIZ", "DIS", "NQ"}));

    QCoreApplication::removeTranslator(&t);
    QCOMPARE(LoadStr(Msg::KeinBewerbGeoeffnet), kCaption);
}

void TestResourceStrings::fixedEntriesIgnoreTheLanguageFile_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text");
    QTest::newRow("product") << int(Msg::ProduktName) << "Torvana";
    QTest::newRow("folder FIS") << int(Msg::OrdnerFIS) << "FIS";
    QTest::newRow("folder VEREIN") << int(Msg::OrdnerVerein) << "VEREIN";
    QTest::newRow("master db") << int(Msg::DateiStammdaten) << "STAMMDAT.db";
    QTest::newRow("template club") << int(Msg::VorlageVerein) << "TELSGEN.db";
    QTest::newRow("nation") << int(Msg::StandardNation) << "GER";
    QTest::newRow("dots") << int(Msg::Punktreihe) << QString(50, QLatin1Char('.'));
}

void TestResourceStrings::fixedEntriesIgnoreTheLanguageFile()
{
    QFETCH(int, id);
    QFETCH(QString, text);
    const Msg msg = static_cast<Msg>(id);
    MapTranslator t;
    t.texts.insert(MsgName(msg).toLatin1(), QStringLiteral("ANDERS"));
    QVERIFY(QCoreApplication::installTranslator(&t));
    QVERIFY(IsFixedText(msg));
    QCOMPARE(LoadStr(msg), text);
    QCoreApplication::removeTranslator(&t);
}

void TestResourceStrings::languageFileBesideTheProgram()
{
    QTemporaryDir dir;
    QFile f(LanguageFileName(dir.path(), 3079));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(qmFile({{"KeinBewerbGeoeffnet", QStringLiteral("(kein Bewerb offen – Österreich)")},
                    {"OrdnerRKB", QStringLiteral("OESV")}}));
    f.close();

    QVERIFY(LoadLanguageFile(dir.path(), 3079));
    QCOMPARE(LoadStr(Msg::KeinBewerbGeoeffnet), QStringLiteral("(kein Bewerb offen – Österreich)"));
    QCOMPARE(LoadStr(Msg::OrdnerRKB), QStringLiteral("RKB"));
    QCOMPARE(AusscheidungKurz[2], QStringLiteral("NIZ"));

    UnloadLanguageFile();
    QCOMPARE(LoadStr(Msg::KeinBewerbGeoeffnet), kCaption);
}

void TestResourceStrings::missingLanguageFileKeepsGerman()
{
    QTemporaryDir dir;
    QVERIFY(!LoadLanguageFile(dir.path(), 1031));
    QFile junk(LanguageFileName(dir.path(), 2055));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a translation file");
    junk.close();
    QVERIFY(!LoadLanguageFile(dir.path(), 2055));
    QCOMPARE(LoadStr(Msg::KeinBewerbGeoeffnet), kCaption);
}

void TestResourceStrings::unknownIdentifierGivesEmptyText_data()
{
    QTest::addColumn<int>("id");
    QTest::newRow("negative") << -1;
    QTest::newRow("end of table") << int(Msg::Count_);
    QTest::newRow("far beyond") << 65295;
}

void TestResourceStrings::unknownIdentifierGivesEmptyText()
{
    QFETCH(int, id);
    const Msg msg = static_cast<Msg>(id);
    QVERIFY(LoadStr(msg).isEmpty());
    QVERIFY(BuiltInStr(msg).isEmpty());
    QVERIFY(MsgName(msg).isEmpty());
    QVERIFY(!IsFixedText(msg));
}

void TestResourceStrings::eliminationStates_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("kurz");
    QTest::addColumn<QString>("fis");
    QTest::newRow("0 none") << 0 << "" << "???";
    QTest::newRow("1 not started") << 1 << "NAS" << "DNS";
    QTest::newRow("2 not finished") << 2 << "NIZ" << "DNF";
    QTest::newRow("3 disqualified") << 3 << "DIS" << "DSQ";
    QTest::newRow("4 not qualified") << 4 << "NQ" << "DNQ%d";
}

void TestResourceStrings::eliminationStates()
{
    QFETCH(int, state);
    QFETCH(QString, kurz);
    QFETCH(QString, fis);
    QCOMPARE(AusscheidungKurz[state], kurz);
    QCOMPARE(AusscheidungFIS[state], fis);
}

QTEST_GUILESS_MAIN(TestResourceStrings)
#include "tst_resourcestrings.moc"
