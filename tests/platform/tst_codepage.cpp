/*
 * Checks the CodePage conversions in both directions: bytes to text, text to bytes, and the guess
 * at the form of a text file of unknown origin. Most tests are pairs: the slot ending in _data
 * fills a table, and QTest runs the slot of the same name once for each row, which fetches its
 * columns by name and type. Column names and types must therefore match between the two. Bytes are
 * written as hex escapes and texts as Unicode literals, so the expected values do not depend on
 * the code under test, except in the unknown-file table, which encodes some of its input with
 * FromUnicode.
 */
#include "platform/CodePage.h"

#include <QTest>

using CodePage::TEncoding;
// QTest keeps column values by their meta-type, so both enums are declared to it before they serve
// as columns.
Q_DECLARE_METATYPE(CodePage::TEncoding)
Q_DECLARE_METATYPE(CodePage::TDecodeInfo::Form)

class TestCodePage : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void unmappableReplaced_data();
    void unmappableReplaced();
    void unassignedBytesSurvive();
    void names();
    void unknownTextFiles_data();
    void unknownTextFiles();
};

// A row holds for both directions, so it may contain only characters that its encoding can
// represent.
void TestCodePage::roundTrip_data()
{
    QTest::addColumn<TEncoding>("encoding");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // A hex escape runs on over every hex digit that follows, so each one here is followed by a
    // letter beyond F or by another escape.
    QTest::newRow("1252 umlauts") << TEncoding::Windows1252 << QByteArray("M\xDCLLER \xC4rger \xF6\xFC\xDF")
                                  << QStringLiteral("MÜLLER Ärger öüß");
    QTest::newRow("1252 euro, S caron, quotes")
        << TEncoding::Windows1252 << QByteArray("\x80 \x8AIMUNEK \x84x\x93") << QStringLiteral("€ ŠIMUNEK „x“");
    QTest::newRow("850 umlauts") << TEncoding::CP850 << QByteArray("M\x9ALLER J\x81rgen \x8E\x99\xE1")
                                 << QStringLiteral("MÜLLER Jürgen ÄÖß");
    QTest::newRow("850 box drawing") << TEncoding::CP850 << QByteArray("\xC9\xCD\xBB\xBA\xC8\xCD\xBC\xB0\xDB")
                                     << QStringLiteral("╔═╗║╚═╝░█");
    QTest::newRow("850 O slash") << TEncoding::CP850 << QByteArray("BJ\x9DRNSTAD") << QStringLiteral("BJØRNSTAD");
    QTest::newRow("437 box and umlaut") << TEncoding::CP437 << QByteArray("\xDA\xC4\xBF \x84\x94\x81")
                                        << QStringLiteral("┌─┐ äöü");
    QTest::newRow("latin1") << TEncoding::Latin1 << QByteArray("\xE9t\xE9 \xA7") << QStringLiteral("été §");
    QTest::newRow("utf8") << TEncoding::Utf8 << QByteArray("\xC3\x9C \xE2\x82\xAC") << QStringLiteral("Ü €");
}

// Decoding and encoding are each compared with the literal in the table, not with each other, so
// two errors that cancel out would still show.
void TestCodePage::roundTrip()
{
    QFETCH(TEncoding, encoding);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(CodePage::ToUnicode(bytes, encoding), text);
    QCOMPARE(CodePage::FromUnicode(text, encoding), bytes);
    QVERIFY(CodePage::CanEncode(text, encoding));
}

void TestCodePage::unmappableReplaced_data()
{
    QTest::addColumn<TEncoding>("encoding");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("1252 Cyrillic and Polish l")
        << TEncoding::Windows1252 << QStringLiteral("aЖbłc") << QByteArray("a?b?c");
    QTest::newRow("1252 box drawing") << TEncoding::Windows1252 << QStringLiteral("═x") << QByteArray("?x");
    QTest::newRow("latin1 euro") << TEncoding::Latin1 << QStringLiteral("5 €") << QByteArray("5 ?");
    QTest::newRow("850 euro") << TEncoding::CP850 << QStringLiteral("€1") << QByteArray("?1");
    // One character outside the basic plane is one replacement, not two.
    QTest::newRow("1252 emoji") << TEncoding::Windows1252 << QString::fromUcs4(U"a\U0001F600b") << QByteArray("a?b");
    // Half a surrogate pair has no valid UTF-8 form, so even this encoding, which covers all of
    // Unicode, has a case for the replacement.
    QTest::newRow("utf8 lone surrogate") << TEncoding::Utf8
                                         << (QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"))
                                         << QByteArray("a?b");
}

// CanEncode has to say no for exactly the texts in which FromUnicode puts a replacement.
void TestCodePage::unmappableReplaced()
{
    QFETCH(TEncoding, encoding);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(CodePage::FromUnicode(text, encoding), bytes);
    QVERIFY(!CodePage::CanEncode(text, encoding));
    // The expected bytes come from swapping '?' for '_', which works only while no text in the
    // table has a question mark of its own.
    QCOMPARE(CodePage::FromUnicode(text, encoding, '_'), QByteArray(bytes).replace('?', '_'));
}

void TestCodePage::unassignedBytesSurvive()
{
    // Bytes Windows-1252 leaves unassigned must neither vanish nor change on a round trip.
    const QByteArray bytes("a\x81\x8D\x8F\x90\x9D"
                           "b",
                           7);
    // The literal above is split before its "b" because \x9Db would be read as one escape. The
    // explicit length 7 counts a, the five unassigned bytes and b.
    const QString text = CodePage::ToUnicode(bytes, TEncoding::Windows1252);
    QCOMPARE(text.size(), 7);
    QCOMPARE(CodePage::FromUnicode(text, TEncoding::Windows1252), bytes);
    // NUL bytes are kept too.
    const QByteArray withNul("x\0y", 3);
    // The length 3 is given because a plain C string would end at the NUL.
    QCOMPARE(CodePage::FromUnicode(CodePage::ToUnicode(withNul, TEncoding::CP850), TEncoding::CP850), withNul);
}

void TestCodePage::names()
{
    // Starts at a value that none of the lookups below expects, so a lookup that leaves it
    // untouched is noticed.
    TEncoding e = TEncoding::Utf8;
    QVERIFY(CodePage::EncodingFromName(QStringLiteral("Windows-1252"), e));
    QCOMPARE(e, TEncoding::Windows1252);
    QVERIFY(CodePage::EncodingFromName(QStringLiteral("cp850"), e));
    QCOMPARE(e, TEncoding::CP850);
    QVERIFY(CodePage::EncodingFromName(QStringLiteral("ISO-8859-1"), e));
    QCOMPARE(e, TEncoding::Latin1);
    // An unknown name is reported by the return value; what then stands in e is not checked.
    QVERIFY(!CodePage::EncodingFromName(QStringLiteral("EBCDIC"), e));
}

// A text file of unknown origin: the form it is read in, and whether its letters look like
// Windows-1250 text read as Windows-1252 (the word as read, as Windows-1250 reads it). Western
// names with their accents never do.
void TestCodePage::unknownTextFiles_data()
{
    using Form = CodePage::TDecodeInfo::Form;
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Form>("form");
    QTest::addColumn<QString>("word1250"); // empty: none suspected
    // These two turn readable text into the bytes such a file would hold. The text column then
    // shows those bytes as Windows-1252 reads them.
    const auto w1250 = [](const QString &s) { return CodePage::FromUnicode(s, TEncoding::Windows1250); };
    const auto w1252 = [](const QString &s) { return CodePage::FromUnicode(s, TEncoding::Windows1252); };
    // Ł is byte 0xA3 in Windows-1250, which Windows-1252 reads as £, and ł is 0xB3, read as ³.
    // Both words are affected and the first is the one expected.
    QTest::newRow("Polish") << w1250(QStringLiteral("1\tŁUKASZEWSKI\tPaweł")) << QStringLiteral("1\t£UKASZEWSKI\tPawe³")
                            << Form::Windows1252 << QStringLiteral("ŁUKASZEWSKI");
    QTest::newRow("Czech r with acute") << w1250(QStringLiteral("DVOŘÁK Jiří")) << QStringLiteral("DVOØÁK Jiøí")
                                        << Form::Windows1252 << QStringLiteral("DVOŘÁK");
    // The first word has no accent, so the word reported must be the suspicious one and not simply
    // the first.
    QTest::newRow("Czech c with y") << w1250(QStringLiteral("Novak ČERNÝ")) << QStringLiteral("Novak ÈERNÝ")
                                    << Form::Windows1252 << QStringLiteral("ČERNÝ");
    // ť is byte 0x9D, unassigned in Windows-1252, and is expected as the control character U+009D.
    // Š has the same byte in both code pages.
    QTest::newRow("Slovak t") << w1250(QStringLiteral("Šťastný")) << QStringView(u"Š\u009Dastný").toString()
                              << Form::Windows1252 << QStringLiteral("Šťastný");
    // The £ at the end stands alone after a blank and must raise no suspicion, though the same
    // sign inside a word does in the Polish row.
    const QString western = QStringLiteral("MÜLLER Jörg; Hélène FRANÇOIS; Bjørn SØRENSEN; Åsa SJÖSTRÖM; "
                                           "José RAMÓN; Niccolò VERDÙ; Þórður ÆGISSON; Preis 5 £");
    QTest::newRow("western names") << w1252(western) << western << Form::Windows1252 << QString();
    QTest::newRow("UTF-8") << QStringLiteral("DVOŘÁK").toUtf8() << QStringLiteral("DVOŘÁK") << Form::Utf8 << QString();
    // After the byte order mark come 44 00 and 58 01, low byte first: D and U+0158, Ř. The literal
    // is split so that the D is not taken into the escape \xFE.
    QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE"
                                             "D\0\x58\x01",
                                             6)
                               << QStringLiteral("DŘ") << Form::Utf16 << QString();
    QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF\0D\x01\x58", 6) << QStringLiteral("DŘ") << Form::Utf16
                               << QString();
}

void TestCodePage::unknownTextFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(CodePage::TDecodeInfo::Form, form);
    QFETCH(QString, word1250);
    // Fresh for each row, so nothing found in an earlier row can carry over.
    CodePage::TDecodeInfo info;
    QCOMPARE(CodePage::DecodeUtf8OrWindows1252(bytes, &info), text);
    QCOMPARE(info.form, form);
    QCOMPARE(info.word1250, word1250);
    // The word as read and the word as Windows-1250 reads it come as a pair: both filled or both
    // empty.
    QCOMPARE(info.word1252.isEmpty(), word1250.isEmpty());
    // The details are optional; leaving them out must not change the text.
    QCOMPARE(CodePage::DecodeUtf8OrWindows1252(bytes), text);
}

QTEST_GUILESS_MAIN(TestCodePage)
#include "tst_codepage.moc"
