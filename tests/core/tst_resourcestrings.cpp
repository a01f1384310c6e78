#include "core/ResourceStrings.h"

#include "TestSupport.h"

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
    QHash<QByteArray, QString> texts; // source text -> translation, context ResourceStrings
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "ResourceStrings") != 0)
            return QString();
        return texts.value(QByteArray(sourceText));
    }
    bool isEmpty() const override { return false; }
};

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
    void qtStandardButtonsInGerman();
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
    f.write(QmFileBytes({{"ResourceStrings", "KeinBewerbGeoeffnet", QStringLiteral("(kein Bewerb offen – Österreich)")},
                         {"ResourceStrings", "OrdnerRKB", QStringLiteral("OESV")}}));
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
    QTest::newRow("0 none") << 0 << ""
                            << "???";
    QTest::newRow("1 not started") << 1 << "NAS"
                                   << "DNS";
    QTest::newRow("2 not finished") << 2 << "NIZ"
                                    << "DNF";
    QTest::newRow("3 disqualified") << 3 << "DIS"
                                    << "DSQ";
    QTest::newRow("4 not qualified") << 4 << "NQ"
                                     << "DNQ%d";
}

void TestResourceStrings::eliminationStates()
{
    QFETCH(int, state);
    QFETCH(QString, kurz);
    QFETCH(QString, fis);
    QCOMPARE(AusscheidungKurz[state], kurz);
    QCOMPARE(AusscheidungFIS[state], fis);
}

void TestResourceStrings::qtStandardButtonsInGerman()
{
    QTemporaryDir empty;
    QVERIFY(LoadQtGermanTexts(empty.path()));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Ja"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&No"), QStringLiteral("&Nein"));
}

QTEST_GUILESS_MAIN(TestResourceStrings)
#include "tst_resourcestrings.moc"
