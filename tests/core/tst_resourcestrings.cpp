/*
 * Checks the message table, its override by a language file, and that the program's sources take
 * their visible texts from the table or tr(). The lookup tests install a translator or load a
 * file, compare LoadStr() with the expected text and then take the translator away again, because
 * translators belong to the whole application and would colour later tests. The source check is a
 * small scanner: BareTexts() blanks comments, finds calls and assignments that show text, cuts out
 * their arguments and reports the literals in them. It is first tried on short samples and then
 * run over the source tree.
 */
#include "core/ResourceStrings.h"

#include "TestPaths.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QtEndian>

#include <algorithm>

namespace {

// A language file held in memory: what a translator installed from Torvana_<id>.qm would answer.
class MapTranslator : public QTranslator {
public:
    // A missing key gives a null QString, which Qt takes as "no translation here", so the lookup
    // goes on and the German text remains.
    QHash<QByteArray, QString> texts; // source text -> translation, context ResourceStrings
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "ResourceStrings") != 0)
            return QString();
        return texts.value(QByteArray(sourceText));
    }
    // The base class judges by its loaded file data, of which there is none here;
    // installTranslator() would then report failure.
    bool isEmpty() const override { return false; }
};

const QString kCaption = QStringLiteral("(kein Bewerb/Nennliste geöffnet)");

// The index just past the string or character literal that starts at `from`.
qsizetype LiteralEnd(const QString &s, qsizetype from)
{
    // The caller must pass the position of an opening quote; that same character ends the literal,
    // so a ' inside "..." does not.
    const QChar quote = s[from];
    qsizetype i = from + 1;
    while (i < s.size() && s[i] != quote)
        i += s[i] == QLatin1Char('\\') ? 2 : 1;
    // An unclosed literal, or a backslash as the last character, can push the index to or past the
    // end; the minimum keeps the result usable as a position.
    return std::min(i + 1, s.size());
}

// The source with its comments blanked; literals and line breaks stay where they are.
QString WithoutComments(const QString &s)
{
    // Blanking in a copy of equal length keeps offsets and line numbers valid for the original
    // source.
    QString out = s;
    qsizetype i = 0;
    while (i < s.size()) {
        if (s.mid(i, 2) == QLatin1String("//")) {
            for (; i < s.size() && s[i] != QLatin1Char('\n'); ++i)
                out[i] = QLatin1Char(' ');
        } else if (s.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
            for (const qsizetype stop = end < 0 ? s.size() : end + 2; i < stop; ++i)
                if (s[i] != QLatin1Char('\n'))
                    out[i] = QLatin1Char(' ');
        } else if (s[i] == QLatin1Char('"') || s[i] == QLatin1Char('\'')) {
            // Literals are jumped over whole, so that a "//" inside a text does not start a
            // comment.
            i = LiteralEnd(s, i);
        } else {
            ++i;
        }
    }
    return out;
}

// Where the arguments opened at `from` end: the closing bracket, or the ';' of an assignment.
qsizetype ArgumentsEnd(const QString &s, qsizetype from, bool assignment)
{
    // The opening bracket lies before from, so depth 0 is already inside it and the first closer
    // without a partner brings -1. With tr("a"), n) the depth goes 1, 0, and the last bracket ends
    // the arguments.
    int depth = 0;
    for (qsizetype i = from; i < s.size();) {
        const QChar c = s[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            i = LiteralEnd(s, i);
            continue;
        }
        if (c == QLatin1Char('(') || c == QLatin1Char('{') || c == QLatin1Char('['))
            ++depth;
        else if ((c == QLatin1Char(')') || c == QLatin1Char('}') || c == QLatin1Char(']')) && --depth < 0)
            return i;
        else if (assignment && depth == 0 && c == QLatin1Char(';'))
            return i;
        ++i;
    }
    // Without a closer the rest of the source counts as arguments.
    return s.size();
}

// The user-visible texts a source writes as bare literals: in message boxes, questions, window
// titles, file dialogs and column heads (which take the message table, tr() included), and on
// widgets (which take the table or tr("literal")). A literal without two letters in a row
// ("1", " - ", "\r\n") is no text. One line per finding: "<line>: <literal>".
QStringList BareTexts(const QString &source)
{
    // Each match ends just behind the opening bracket, the '=' or, for headerData(), the brace of
    // its body. So the "arguments" of headerData() are the whole function, and a literal returned
    // anywhere in it is found.
    static const QRegularExpression tableSite(
        QStringLiteral("\\b(?:UserDialogs::\\w+|showError|showInfo|showWarning|askYesNo|askOkCancel|showNotice|"
                       "replaceNotice|showStatus|setWindowTitle|setHorizontalHeaderLabels|setHeaderLabels)\\s*\\(|"
                       "\\.(?:caption|filter|prompt)\\s*=|\\bheaderData\\([^;{]*\\)\\s*const\\s*(?:override\\s*)?\\{"));
    // These sites accept tr() directly before the literal. A new setter or widget class that shows
    // text must be added here, or its literals go unnoticed.
    static const QRegularExpression widgetSite(
        QStringLiteral("\\bnew\\s+(?:QLabel|QPushButton|QCheckBox|QRadioButton|QGroupBox|QAction|QMenu)\\s*\\(|"
                       "(?:->|\\.)(?:setText|setToolTip|setPlaceholderText|setStatusTip|setWhatsThis|setTitle|addTab|"
                       "insertTab|setTabText|addAction|addMenu|addItem|addItems|insertItem|setItemText)\\s*\\("));
    static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\\\n]|\\\\.)*)\""));
    // Escapes are cut out before the word test, since their letter could join the next one: "\nx"
    // would otherwise hold the pair "nx" and pass for a word.
    static const QRegularExpression escape(QStringLiteral("\\\\."));
    static const QRegularExpression word(QStringLiteral("[A-Za-zÄÖÜäöüß]{2}"));
    // Anchored at the end, so that tr( must stand immediately before the literal. In tr("Eins"
    // "Zwei") the second literal has no tr( in front of it and is reported.
    static const QRegularExpression trBefore(QStringLiteral("\\btr\\(\\s*$"));
    const QString code = WithoutComments(source);
    QStringList found;
    // Table sites come first for the whole source, then widget sites, so the findings are not in
    // line order when both kinds occur. Expected lists in the tests have to follow this.
    for (const bool table : {true, false}) {
        auto sites = (table ? tableSite : widgetSite).globalMatch(code);
        while (sites.hasNext()) {
            const QRegularExpressionMatch site = sites.next();
            // The position just behind the site's last character; a captured '=' tells
            // ArgumentsEnd() to stop at the ';' as well.
            const qsizetype from = site.capturedEnd();
            const QString args =
                code.mid(from, ArgumentsEnd(code, from, site.captured().endsWith(QLatin1Char('='))) - from);
            auto lits = literal.globalMatch(args);
            while (lits.hasNext()) {
                const QRegularExpressionMatch lit = lits.next();
                if (!QString(lit.captured(1)).remove(escape).contains(word))
                    continue;
                // For table sites this way out is closed: there a literal is reported even inside
                // tr().
                if (!table && args.left(lit.capturedStart()).contains(trBefore))
                    continue;
                // The line is the number of breaks before the literal plus one. The literal goes
                // in last, so that a "%1" of its own, as in "%1 Teilnehmer", is not taken for a
                // place to fill.
                const QString entry = QStringLiteral("%1: %2")
                                          .arg(code.left(from + lit.capturedStart()).count(QLatin1Char('\n')) + 1)
                                          .arg(lit.captured(1));
                // One literal can lie within two sites, such as a message box inside headerData(),
                // and is to be listed once.
                if (!found.contains(entry))
                    found << entry;
            }
        }
    }
    return found;
}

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
    void bareTextsAreFound_data();
    void bareTextsAreFound();
    void everyUserTextIsInTheTableOrTakesTr();
};

void TestResourceStrings::overrideReplacesTextButNotEliminationAbbreviations()
{
    QCOMPARE(LoadStr(Msg::KeinBewerbGeoeffnet), kCaption);

    // A failing check leaves the function at once; the translator's destructor then takes it off
    // the application, so the later tests are not affected.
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
    // Same states, two sources: the message AusscheidungNAS has just followed the translator to
    // "DNS", while the array entry stays "NAS".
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
    // The translator does hold a text under this entry's name, so the unchanged result shows that
    // the lookup passes it by.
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
    // The file carries one ordinary entry and one fixed one. The first must come through, the
    // second must be ignored and stay "RKB".
    f.write(QmFileBytes({{"ResourceStrings", "KeinBewerbGeoeffnet", QStringLiteral("(kein Bewerb offen – Österreich)")},
                         {"ResourceStrings", "OrdnerRKB", QStringLiteral("OESV")}}));
    // Closed before loading, so that the buffered bytes are on the disk when the file is read.
    f.close();

    QVERIFY(LoadLanguageFile(dir.path(), 3079));
    QCOMPARE(LoadStr(Msg::KeinBewerbGeoeffnet), QStringLiteral("(kein Bewerb offen – Österreich)"));
    QCOMPARE(LoadStr(Msg::OrdnerRKB), QStringLiteral("RKB"));
    QCOMPARE(AusscheidungKurz[2], QStringLiteral("NIZ"));

    // The loaded file applies to the whole process; unloading restores the German text for the
    // tests that follow.
    UnloadLanguageFile();
    QCOMPARE(LoadStr(Msg::KeinBewerbGeoeffnet), kCaption);
}

void TestResourceStrings::missingLanguageFileKeepsGerman()
{
    QTemporaryDir dir;
    QVERIFY(!LoadLanguageFile(dir.path(), 1031));
    // Two ways to fail: first no file at all, now a file of the right name with unusable content.
    // Both return false and leave the German texts in force.
    QFile junk(LanguageFileName(dir.path(), 2055));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a translation file");
    junk.close();
    QVERIFY(!LoadLanguageFile(dir.path(), 2055));
    QCOMPARE(LoadStr(Msg::KeinBewerbGeoeffnet), kCaption);
}

void TestResourceStrings::unknownIdentifierGivesEmptyText_data()
{
    // Identifiers travel as int, because -1 and 65295 have no enumerator; the test casts them back
    // to Msg.
    QTest::addColumn<int>("id");
    QTest::newRow("negative") << -1;
    // Count_ is the first value behind the last entry, so it catches a bounds check that is off by
    // one.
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
    // "DNQ%d" is compared as a pattern, with its place for a number still unfilled.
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
    // The folder handed over is empty, so the German button texts have to be found without a file
    // in it.
    QTemporaryDir empty;
    QVERIFY(LoadQtGermanTexts(empty.path()));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Ja"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&No"), QStringLiteral("&Nein"));
}

void TestResourceStrings::bareTextsAreFound_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("found");
    const QStringList none;
    QTest::newRow("message box literal") << QStringLiteral(
        "UserDialogs::showInfo(QStringLiteral(\"Ungültige Startnummer\"));")
                                         << QStringList{QStringLiteral("1: Ungültige Startnummer")};
    QTest::newRow("question over lines, tr is no way out")
        << QStringLiteral("if (!UserDialogs::askYesNo(\n    tr(\"Wirklich \"\n       \"abbrechen?\"), true))")
        << QStringList{QStringLiteral("2: Wirklich "), QStringLiteral("3: abbrechen?")};
    QTest::newRow("text from the table") << QStringLiteral("UserDialogs::showInfo(LoadStrFmt(Msg::X, {n}));") << none;
    QTest::newRow("window title") << QStringLiteral("setWindowTitle(tr(\"Punktetabelle\"));")
                                  << QStringList{QStringLiteral("1: Punktetabelle")};
    QTest::newRow("file filter") << QStringLiteral("req.filter = QStringLiteral(\"Textdateien (*.txt)\");")
                                 << QStringList{QStringLiteral("1: Textdateien (*.txt)")};
    QTest::newRow("suffix is data") << QStringLiteral("req.defaultSuffix = QStringLiteral(\"txt\");") << none;
    QTest::newRow("column head") << QStringLiteral(
        "QVariant M::headerData(int s, Qt::Orientation o, int r) const\n{\n    return "
        "QStringLiteral(\"Stnr\");\n}")
                                 << QStringList{QStringLiteral("3: Stnr")};
    QTest::newRow("bare button text") << QStringLiteral("b = new QPushButton(QStringLiteral(\"Weiter (F2)\"), this);")
                                      << QStringList{QStringLiteral("1: Weiter (F2)")};
    QTest::newRow("button text with tr") << QStringLiteral("b = new QPushButton(tr(\"Weiter (F2)\"), this);") << none;
    QTest::newRow("label set at run time") << QStringLiteral("lbl->setText(QStringLiteral(\"%1 Teilnehmer\").arg(n));")
                                           << QStringList{QStringLiteral("1: %1 Teilnehmer")};
    // Three calls that do show text, but "15", "\r\n" and " " hold no two letters in a row once
    // the escapes are removed.
    QTest::newRow("no word: digits, blanks, line breaks")
        << QStringLiteral("e->setText(QStringLiteral(\"15\"));\nUserDialogs::showError(a + QStringLiteral(\"\\r\\n\") "
                          "+ b);\ncbb->addItem(QStringLiteral(\" \"), 0);")
        << none;
    QTest::newRow("commented out") << QStringLiteral("// UserDialogs::showInfo(QStringLiteral(\"alt\"));\n/* "
                                                     "setWindowTitle(\"Alt\") */")
                                   << none;
    QTest::newRow("object name is no text") << QStringLiteral("b->setObjectName(QStringLiteral(\"btnSave\"));") << none;
}

void TestResourceStrings::bareTextsAreFound()
{
    QFETCH(QString, source);
    QFETCH(QStringList, found);
    QCOMPARE(BareTexts(source), found);
}

// Messages, questions, titles, filters and column heads come from the message table, the fixed
// texts of a widget from tr("literal"), so that a language file reaches every one of them.
void TestResourceStrings::everyUserTextIsInTheTableOrTakesTr()
{
    const QString src = QDir(QStringLiteral(TORVANA_FIXTURES "/../../src")).absolutePath();
    // A wrong path would make the walk below find no files; this stops the test with a clear
    // cause.
    QVERIFY(QFileInfo(src + QStringLiteral("/core/ResourceStrings.h")).exists());
    QStringList found;
    int files = 0;
    QDirIterator it(src, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        ++files;
        for (const QString &line : BareTexts(QString::fromUtf8(f.readAll())))
            found << QDir(src).relativeFilePath(file) + QLatin1Char(':') + line;
    }
    // A lower bound, so that a walk which misses most of the tree does not pass for want of
    // findings.
    QVERIFY(files > 100);
    // The findings of all files are joined into one message, so a single run shows the whole list.
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

// No window system is started; the tests here need just the application object for translators.
QTEST_GUILESS_MAIN(TestResourceStrings)
#include "tst_resourcestrings.moc"
