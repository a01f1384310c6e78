// The parameter dialog of time capture: its refusals, the groupings it offers and preselects, the
// run it proposes, the question beyond the first incomplete run and the maximum time.
#include "timing/ZeitParameter.h"

#include "core/Settings.h"
#include "core/TimeUtils.h"
#include "timing/ZeiterfassungRangliste.h"

#include "../registration/TeilnehmerFixture.h"

#include <QComboBox>
#include <QTest>

namespace {

// Times are fractions of a day here: sec(60) is 60 / 86400, about 0.00069.
double sec(double s) { return s / 86400.0; }

// Keeps the order of the combo box, so a comparison with an expected list checks the sequence of
// the entries as well as their texts.
QStringList items(const QComboBox *c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// Writes the result row straight into the table, without any capture. Code 0 gets a net time of 60
// s, any other code leaves it NULL. The discipline is fixed at 0, the one the dialogs in these
// tests are created for.
void addRun(const TTeilnehmerFixture &f, int teilnehmer, int durchgang, int ergcode)
{
    f.exec(
        QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) VALUES (?, 0, ?, ?, ?)"),
        {teilnehmer, durchgang, ergcode, ergcode == 0 ? QVariant(sec(60)) : QVariant()});
}

} // namespace

// Each test builds its own fixture and so starts from its own data. Qt Test calls a slot ending in
// _data first and then runs the slot of the same name once per row.
class TstZeitParameter : public QObject {
    Q_OBJECT
private slots:
    void refusals();
    void groupingsAndPreselection_data();
    void groupingsAndPreselection();
    void proposedRun_data();
    void proposedRun();
    void beyondTheFirstIncompleteRunAsks();
    void maxTimeInput_data();
    void maxTimeInput();
    void maxTimeStoredOnlyWhenChangedAndAccepted();
};

void TstZeitParameter::refusals()
{
    // The order matters: without participants the first refusal applies, and adding runners lifts
    // it and lets the check of the start numbers come into play.
    TTeilnehmerFixture f(2);
    QVERIFY(!TZeiterfassungVormaske::Create(f.db(), *f.bewerb, 0));
    QCOMPARE(f.answers.texts(),
             QStringList{"Keine aktiven Teilnehmer in dieser Disziplin,\r\nFunktion nicht möglich."});
    f.add(1, QStringLiteral("Huber"), QStringLiteral("Anna"), 1);
    // Added without a start number, unlike the runner before: one such runner is enough for the
    // second refusal.
    f.add(2, QStringLiteral("Berger"), QStringLiteral("Eva"));
    TTimingServices::TZeiterfassungWahl choice;
    // Create answers a refusal with a null pointer; called through this function, the refusal
    // comes back as No.
    QCOMPARE(RunZeiterfassungVormaske(f.db(), *f.bewerb, 0, {}, choice), TModalResult::No);
    QCOMPARE(f.answers.texts().last(),
             QStringLiteral("Startnummernvergabe in dieser Disziplin nicht komplett,\r\nFunktion nicht möglich."));
    QCOMPARE(f.answers.messages.last().icon, UserDialogs::Icon::Information);
}

void TstZeitParameter::groupingsAndPreselection_data()
{
    QTest::addColumn<int>("typ");
    QTest::addColumn<bool>("data");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QString>("preselected");
    // The order is part of the expectation, since the texts are compared as a list.
    const QStringList all{"keine Unterteilung", "Klasse", "Gruppe", "Kategorie", "Mannschaftsgruppe"};
    QTest::newRow("no data") << 8 << false << QStringList{"keine Unterteilung"} << "keine Unterteilung";
    QTest::newRow("FIS") << 0 << true << all << "keine Unterteilung";
    QTest::newRow("general with points") << 2 << true << all << "Kategorie";
    // The same type as the row above but without data: Kategorie is not offered, so the
    // preselection falls back to no grouping.
    QTest::newRow("general, no categories") << 2 << false << QStringList{"keine Unterteilung"} << "keine Unterteilung";
    QTest::newRow("club race") << 8 << true << all << "Mannschaftsgruppe";
}

void TstZeitParameter::groupingsAndPreselection()
{
    QFETCH(int, typ);
    QFETCH(bool, data);
    QFETCH(QStringList, offered);
    QFETCH(QString, preselected);
    TTeilnehmerFixture f(typ);
    // Both are switched on for every row, so the rows differ only by type and by the data inserted
    // below.
    f.bewerb->klassenwertung = f.bewerb->mannschaftswertung = true;
    // With no runner, or one without a start number, Create would refuse and there would be no
    // combo box to look at.
    f.add(1, QStringLiteral("Huber"), QStringLiteral("Anna"), 1);
    if (data) {
        f.exec(QStringLiteral("INSERT INTO tblGruppe (grpname) VALUES ('G1')"));
        // The group has to be inserted before the class, which takes the newest group id as its
        // link.
        const int klasse = f.addKlasse(QStringLiteral("K1"), QVariant(), QVariant(), 0,
                                       f.scalar(QStringLiteral("SELECT MAX(id) FROM tblGruppe")));
        f.exec(QStringLiteral("INSERT INTO tblGrpMannschaft (grpname) VALUES ('MG1')"));
        const int team = f.addTeam(QStringLiteral("M1"));
        f.exec(QStringLiteral("UPDATE tblMannschaft SET gruppe = (SELECT MAX(id) FROM tblGrpMannschaft)"));
        const QString sex = f.scalar(QStringLiteral("SELECT MIN(kat) FROM tblKategorie")).toString();
        // Links the runner to all four groupings: directly to class and category, through the
        // class to the group and through the team to the team group.
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET klasse = ?, mannschaft = ?, sex = ?"), {klasse, team, sex});
    }
    auto d = TZeiterfassungVormaske::Create(f.db(), *f.bewerb, 0);
    QVERIFY(d);
    QCOMPARE(items(d->cbbGruppierung), offered);
    QCOMPARE(d->cbbGruppierung->currentText(), preselected);
}

void TstZeitParameter::proposedRun_data()
{
    QTest::addColumn<int>("typ");
    QTest::addColumn<QList<QList<int>>>("runs"); // result codes of participants 1 to 3 per run; -1 none
    QTest::addColumn<int>("proposed");
    QTest::newRow("nothing yet") << 2 << QList<QList<int>>{} << 1;
    QTest::newRow("run 1 complete") << 2 << QList<QList<int>>{{0, 0, 2}} << 2;
    QTest::newRow("run 1 incomplete") << 2 << QList<QList<int>>{{0, 0, -1}} << 1;
    // Participant 3 has code 2 in run 1, so run 2 waits only for participants 1 and 2. Both have a
    // result, which makes run 3 the first incomplete one.
    QTest::newRow("eliminated are not expected in run 2") << 2 << QList<QList<int>>{{0, 0, 2}, {0, 0, -1}} << 3;
    QTest::newRow("run 2 incomplete") << 2 << QList<QList<int>>{{0, 0, 2}, {0, -1, -1}} << 2;
    // Run 3 is complete too, but the event has only three runs, so the proposal stays at 3 instead
    // of moving on to 4.
    QTest::newRow("all complete: the last run") << 2 << QList<QList<int>>{{0, 0, 2}, {0, 0, -1}, {0, 0, -1}} << 3;
    QTest::newRow("best run: not started in run 1 are not expected")
        << 6 << QList<QList<int>>{{0, 0, 1}, {0, 0, -1}} << 3;
    // The same results as in the row for type 2 that proposes run 3. Here code 2 in run 1 does not
    // drop participant 3, so run 2 still lacks a result and is proposed.
    QTest::newRow("best run: a failed finish is expected again") << 6 << QList<QList<int>>{{0, 0, 2}, {0, 0, -1}} << 2;
}

void TstZeitParameter::proposedRun()
{
    QFETCH(int, typ);
    QFETCH(QList<QList<int>>, runs);
    QFETCH(int, proposed);
    TTeilnehmerFixture f(typ);
    f.bewerb->disziplin[0].durchgaenge = 3;
    for (int id = 1; id <= 3; ++id)
        f.add(id, QStringLiteral("L%1").arg(id), QStringLiteral("A"), id);
    // Indexes count from 0, runs and participants from 1: {{0, 0, -1}} stores run 1 for
    // participants 1 and 2 and no row for participant 3.
    for (int r = 0; r < runs.size(); ++r)
        for (int i = 0; i < runs[r].size(); ++i)
            if (runs[r][i] >= 0)
                addRun(f, i + 1, r + 1, runs[r][i]);
    auto d = TZeiterfassungVormaske::Create(f.db(), *f.bewerb, 0);
    QVERIFY(d);
    QCOMPARE(items(d->cbbDurchgang), (QStringList{"1", "2", "3"}));
    QCOMPARE(d->cbbDurchgang->currentText().toInt(), proposed);
}

void TstZeitParameter::beyondTheFirstIncompleteRunAsks()
{
    TTeilnehmerFixture f(2);
    f.bewerb->disziplin[0].durchgaenge = 2;
    f.add(1, QStringLiteral("Huber"), QStringLiteral("Anna"), 1);
    f.add(2, QStringLiteral("Berger"), QStringLiteral("Eva"), 2);
    // Only participant 1 has a result in run 1; participant 2 leaves it incomplete.
    addRun(f, 1, 1, 0);
    auto d = TZeiterfassungVormaske::Create(f.db(), *f.bewerb, 0);
    QVERIFY(d);
    d->cbbDurchgang->setCurrentIndex(1);
    // The answers are used up in this order: No keeps the dialog open with None, Yes on the second
    // try ends it with Retry, which differs from the Yes of a normal start.
    f.answers.messageAnswers = {UserDialogs::No, UserDialogs::Yes};
    QCOMPARE(d->Weiter(), TModalResult::None);
    QCOMPARE(f.answers.texts().last(),
             QStringLiteral(
                 "Funktion nicht möglich: Durchgang 1 wurde noch nicht abgeschlossen.\r\nWeiter zur Ausscheidung?"));
    QCOMPARE(f.answers.messages.last().icon, UserDialogs::Icon::Question);
    QCOMPARE(d->Weiter(), TModalResult::Retry);
    // An earlier run can always be timed again.
    d->cbbDurchgang->setCurrentIndex(0);
    QCOMPARE(d->Weiter(), TModalResult::Yes);
    QCOMPARE(d->Run, 1);
    QCOMPARE(d->GroupingName, TGruppierung::Keine);
    // Still the two questions from above: choosing run 1 asked nothing.
    QCOMPARE(f.answers.messages.size(), 2);
}

void TstZeitParameter::maxTimeInput_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("value");
    // The digits are read from the right as seconds, minutes and hours: 300 is 3:00, or 180 s, and
    // 13000 is 1:30:00, or 5400 s.
    QTest::newRow("three minutes") << "300" << true << sec(180);
    QTest::newRow("off") << "0" << true << 0.0;
    QTest::newRow("hours") << "13000" << true << sec(5400);
    // Read in pairs this is 99 minutes and 99 seconds; it is refused, not carried over into hours.
    QTest::newRow("99 seconds") << "9999" << false << 0.0;
    QTest::newRow("24 hours") << "240000" << false << 0.0;
    QTest::newRow("letters") << "2a0" << false << 0.0;
}

void TstZeitParameter::maxTimeInput()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, value);
    const std::optional<double> v = ParseMaxZeit(text, TZeitGenauigkeit{});
    QCOMPARE(v.has_value(), valid);
    if (valid) {
        QCOMPARE(*v, value);
        // The way back must give the digits as typed, without leading zeros or separators.
        QCOMPARE(MaxZeitEingabe(*v, TZeitGenauigkeit{}), text);
    }
    QCOMPARE(MaxZeitText(sec(125)), QStringLiteral("00:02:05"));
}

// The dialog starts from the maximum time it is given, whatever the settings hold, and hands a
// changed one to its store only on "Weiter"; a store that fails is shown and capture goes on.
void TstZeitParameter::maxTimeStoredOnlyWhenChangedAndAccepted()
{
    TTeilnehmerFixture f(2);
    f.add(1, QStringLiteral("Huber"), QStringLiteral("Anna"), 1);
    const double old = Settings.TimeMaxTime;
    // Deliberately different from the 120 s handed over below: a dialog that read the settings
    // would show 00:05:00.
    Settings.TimeMaxTime = sec(300);
    QList<double> stored;
    // The lambda stands in for the real store and records each call, so the list shows both
    // whether and what was stored.
    const TMaxZeitEinstellung maxZeit{sec(120), [&stored](double t) { stored << t; }, TZeitGenauigkeit{}};
    {
        auto d = TZeiterfassungVormaske::Create(f.db(), *f.bewerb, 0, maxZeit);
        QCOMPARE(d->edtMaxZeit->text(), QStringLiteral("00:02:00"));
        // Unchanged: nothing is stored.
        QCOMPARE(d->Weiter(), TModalResult::Yes);
        QVERIFY(stored.isEmpty());
    }
    {
        // A refused text brings the old value back, the dialog stays and nothing is stored.
        auto d = TZeiterfassungVormaske::Create(f.db(), *f.bewerb, 0, maxZeit);
        d->edtMaxZeit->clear();
        QTest::keyClicks(d->edtMaxZeit, QStringLiteral("99x99"));
        // The field drops the x while typing, so what reaches the check on "Weiter" is 9999, not a
        // text with a letter.
        QCOMPARE(d->edtMaxZeit->text(), QStringLiteral("9999"));
        QCOMPARE(d->Weiter(), TModalResult::None);
        QCOMPARE(d->edtMaxZeit->Value(), sec(120));
        QVERIFY(stored.isEmpty());
    }
    {
        // 0 switches the maximum off and is stored on "Weiter".
        auto d = TZeiterfassungVormaske::Create(f.db(), *f.bewerb, 0, maxZeit);
        d->edtMaxZeit->clear();
        QTest::keyClicks(d->edtMaxZeit, QStringLiteral("0"));
        QCOMPARE(d->Weiter(), TModalResult::Yes);
        // Exactly one entry also shows that the two dialogs before stored nothing.
        QCOMPARE(stored, QList<double>{0.0});
    }
    {
        // A store that fails says why; the dialog goes on all the same.
        const TMaxZeitEinstellung failing{sec(120), [](double) { throw std::runtime_error("Torvana.ini: gesperrt"); },
                                          TZeitGenauigkeit{}};
        auto d = TZeiterfassungVormaske::Create(f.db(), *f.bewerb, 0, failing);
        d->edtMaxZeit->clear();
        QTest::keyClicks(d->edtMaxZeit, QStringLiteral("300"));
        QCOMPARE(d->Weiter(), TModalResult::Yes);
        // The text shown is the message of the exception, and "Weiter" has still returned Yes.
        QCOMPARE(f.answers.texts().last(), QStringLiteral("Torvana.ini: gesperrt"));
    }
    // The new maximum went only to the store passed in; the global settings still hold the value
    // set above.
    QCOMPARE(Settings.TimeMaxTime, sec(300));
    Settings.TimeMaxTime = old;
}

QTEST_MAIN(TstZeitParameter)
#include "tst_zeitparameter.moc"
