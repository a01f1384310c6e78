#include "core/Feldabgleich.h"

#include "TestSupport.h"

#include <QTest>

class TestFeldabgleich : public QObject {
    Q_OBJECT

private slots:
    // One field: loaded, as edited here, as the file holds it now.
    void onlyWhatThisUserChangedIsWritten_data()
    {
        QTest::addColumn<QVariant>("geladen");
        QTest::addColumn<QVariant>("bearbeitet");
        QTest::addColumn<QVariant>("gespeichert");
        QTest::addColumn<bool>("schreiben");
        QTest::addColumn<bool>("konflikt");
        QTest::newRow("untouched, changed elsewhere")
            << QVariant("SC A") << QVariant("SC A") << QVariant("SC B") << false << false;
        QTest::newRow("changed here only") << QVariant("SC A") << QVariant("SC C") << QVariant("SC A") << true << false;
        QTest::newRow("changed on both to one value")
            << QVariant("SC A") << QVariant("SC C") << QVariant("SC C") << false << false;
        QTest::newRow("changed on both") << QVariant("SC A") << QVariant("SC C") << QVariant("SC B") << true << true;
        QTest::newRow("emptied here, changed elsewhere")
            << QVariant("SC A") << QVariant() << QVariant("SC B") << true << true;
        QTest::newRow("an empty text is no zero") << QVariant() << QVariant(0) << QVariant() << true << false;
        QTest::newRow("a whole number read back as a double")
            << QVariant(3) << QVariant(3.0) << QVariant(qint64(4)) << false << false;
    }
    void onlyWhatThisUserChangedIsWritten()
    {
        QFETCH(QVariant, geladen);
        QFETCH(QVariant, bearbeitet);
        QFETCH(QVariant, gespeichert);
        QFETCH(bool, schreiben);
        QFETCH(bool, konflikt);
        const TFeldAbgleich a = GleicheFelderAb({{QStringLiteral("Verein"), geladen, bearbeitet, gespeichert}});
        QCOMPARE(a.schreiben.size() == 1, schreiben);
        QCOMPARE(a.konflikte.size() == 1, konflikt);
    }

    void aConflictIsAskedWithBothValuesAndTheAnswerDecides()
    {
        const std::vector<TFeldStand> felder{
            {QStringLiteral("Verein"), QStringLiteral("SC A"), QStringLiteral("SC Hier"), QStringLiteral("SC Dort")},
            {QStringLiteral("Jahrgang"), 1990, 1991, 1990},
            {QStringLiteral("Klasse"), 3, 3, 4},
        };
        for (const bool mine : {true, false}) {
            ScriptedAnswerer answers;
            answers.messageAnswers << (mine ? UserDialogs::Yes : UserDialogs::No);
            const std::vector<size_t> w = FelderZuSchreiben(QStringLiteral("Teilnehmer MAIER Hans"), felder);
            QCOMPARE(answers.messages.size(), 1);
            const QString text = answers.messages[0].text;
            QVERIFY(text.contains(QStringLiteral("MAIER Hans")));
            QVERIFY(text.contains(QStringLiteral("\"SC Hier\"")));
            QVERIFY(text.contains(QStringLiteral("\"SC Dort\"")));
            // Only the field changed on both is asked.
            QVERIFY(!text.contains(QStringLiteral("Jahrgang")));
            QVERIFY(!text.contains(QStringLiteral("Klasse")));
            QCOMPARE(w, mine ? std::vector<size_t>({0, 1}) : std::vector<size_t>({1}));
        }
    }

    void noConflictAsksNothing()
    {
        ScriptedAnswerer answers;
        const std::vector<size_t> w =
            FelderZuSchreiben(QStringLiteral("x"),
                              {{QStringLiteral("Ort"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A")}});
        QCOMPARE(w, std::vector<size_t>({0}));
        QVERIFY(answers.messages.isEmpty());
    }
};

QTEST_MAIN(TestFeldabgleich)
#include "tst_feldabgleich.moc"
