// Two PCs on one competition file, each a program of its own: one enters late entries and
// corrects participants at an office's pace while the other times a run through the time-capture
// frame from a TdC 8000 on a pseudo-terminal, or draws start numbers; one of them is killed, in
// the middle of its work or of an uncommitted change. Afterwards every row is what one of them
// wrote, none lost, doubled or put back, neither showed an error, and the file is whole.
#include "AndererRechner.h"
#include "DeviceRaceRun.h"
#include "registration/StartnrAutoFrame.h"
#include "registration/StartnrManuell.h"
#include "registration/StartnrManuellFrame.h"
#include "registration/TeilnehmerFrame.h"
#include "timing/SZErfassungFrame.h"
#include "timing/ZeitManuell.h"
#include "registration/TeilnehmerDaten.h"
#include "timing/TimingStore.h"
#include "timing/Zeiterfassung.h"
#include "timing/ZeiterfassungRangliste.h"

#include "../registration/TeilnehmerFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <map>
#include <set>

namespace {

TAndererRechner Eintragen(const TTeilnehmerFixture &f, int anzahl)
{
    return TAndererRechner(
        QStringLiteral(ZWEIRECHNER_CHILD),
        {QStringLiteral("eintragen"), f.datei, f.dir.file(QStringLiteral("LOGS/andere.txt")), QString::number(anzahl)});
}

// What the entering child says it stored: participant id -> entry number, and the corrected ids.
struct TEingetragen {
    std::map<int, int> neu;
    std::set<int> korrigiert;
};
TEingetragen Eingetragen(const QStringList &lines)
{
    TEingetragen e;
    for (const QString &l : lines) {
        const QStringList w = l.split(u' ');
        if (w.value(0) == u"neu")
            e.neu[w.value(1).toInt()] = w.value(2).toInt();
        else if (w.value(0) == u"korr")
            e.korrigiert.insert(w.value(1).toInt());
    }
    return e;
}

// Every participant row as "id|surname|club|start number"; an entry of the other PC as it wrote
// it, a corrected one with its new club, every other as the fixture made it.
QStringList Teilnehmer(const TTeilnehmerFixture &f)
{
    return f.rows(QStringLiteral("SELECT id, nachname, COALESCE(verein, ''), COALESCE(startnrdh, 0) FROM tblTeilnehmer "
                                 "ORDER BY id"));
}
QStringList Erwartet(int vorhanden, const QString &verein, const TEingetragen &e, const std::map<int, int> &startnr)
{
    QStringList out;
    for (int id = 1; id <= vorhanden; ++id)
        out << QStringLiteral("%1|LÄUFER%1|%2|%3")
                   .arg(id)
                   .arg(e.korrigiert.count(id) ? QStringLiteral("Telefon %1").arg(id) : verein)
                   .arg(startnr.count(id) ? startnr.at(id) : 0);
    for (const auto &[id, i] : e.neu)
        out << QStringLiteral("%1|SPÄT%2|SC Nord|%3").arg(id).arg(i).arg(500 + i);
    return out;
}

// The notice of time capture that the file is locked by another PC.
const QString BelegtHinweis = QStringLiteral("Online-Zeiterfassung: Belegt");

QStringList DbFehler(const ScriptedAnswerer &answers)
{
    QStringList out = answers.texts();
    for (const QString &t : answers.noticeTexts())
        if (t.contains(QStringLiteral("DB-Fehler")))
            out << t;
    return out;
}

// Runner n of a run timed by the TdC 8000: starts 20 s after n - 1, runs 60 s and n hundredths.
double Start(int n) { return 36000.0 + 20 * n; }
double Ziel(int n) { return Start(n) + 60 + n / 100.0; }

// Valid runs: participant -> run time in hundredths.
std::map<int, qint64> Laeufe(const TTeilnehmerFixture &f)
{
    std::map<int, qint64> out;
    for (const QString &r :
         f.rows(QStringLiteral("SELECT teilnehmer, ROUND(netto*8640000) FROM tblZeit WHERE ergcode=0")))
        out[r.section(u'|', 0, 0).toInt()] = qint64(r.section(u'|', 1, 1).toDouble());
    return out;
}

void Teilnehmerfeld(TTeilnehmerFixture &f, int anzahl, bool mitStartnummer)
{
    f.bewerb->disziplin[0].durchgaenge = 1;
    TDbTransaction tx(f.db());
    for (int i = 1; i <= anzahl; ++i) {
        f.add(i, QStringLiteral("LÄUFER%1").arg(i), QStringLiteral("Max"), mitStartnummer ? QVariant(i) : QVariant(),
              QString(), QStringLiteral("SC Alt"));
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET sex=?, pktedh=? WHERE id=?"),
               {i % 2 ? QStringLiteral("W") : QStringLiteral("M"), 10.0 + i, i});
    }
    tx.Commit();
}

} // namespace

class TstZweiRechner : public QObject {
    Q_OBJECT
private slots:
    void entriesWhileARunOf200IsTimed();
    void bothEnterAtOnce();
    void drawWhileTheOtherEnters();
    void aFrameAtRestLetsTheOtherCommit_data();
    void aFrameAtRestLetsTheOtherCommit();
    void aQuestionLetsTheOtherCommit_data();
    void aQuestionLetsTheOtherCommit();
    void otherKilledInTheMiddleOfAChange_data();
    void otherKilledInTheMiddleOfAChange();
    void timingKilledWhileThisOneEnters();
    void aSaveWaitsForTheOtherAfterTheTicksAskedBriefly();
};

// PC 1 enters 40 late entries and corrects a club after every third while PC 2 times 200 runners;
// its store tick, its running ranking and PC 1's saves take turns at the file.
void TstZweiRechner::entriesWhileARunOf200IsTimed()
{
    TTeilnehmerFixture f{2};
    constexpr int Runners = 200;
    Teilnehmerfeld(f, Runners, true);
    PtyFixture pty;
    QVERIFY(pty.isValid());
    TZeitnehmung z(f, pty);
    QVERIFY(z.frame->OnlineFrame);

    TAndererRechner pc1 = Eintragen(f, 40);
    // Each runner starts as the one three ahead finishes, a line every 12 ms or so.
    for (int n = 1; n <= Runners + 3; ++n) {
        QByteArray lines;
        if (n <= Runners)
            lines += AlgeLine(n, 0, Start(n));
        if (n > 3)
            lines += AlgeLine(n - 3, 1, Ziel(n - 3));
        QVERIFY(pty.write(lines));
        QTest::qWait(25);
    }
    QVERIFY2(pc1.WaitForEnd(60000), qPrintable(pc1.Errors()));
    QTRY_COMPARE_WITH_TIMEOUT(Laeufe(f).size(), size_t(Runners), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(z.frame->model->rowCount(), Runners, 5000);

    QCOMPARE(pc1.Boxes(), QStringList());
    QCOMPARE(DbFehler(f.answers), QStringList());
    const TEingetragen e = Eingetragen(pc1.Lines());
    QCOMPARE(e.neu.size(), size_t(40));
    QCOMPARE(e.korrigiert.size(), size_t(13));
    std::map<int, int> startnr;
    for (int i = 1; i <= Runners; ++i)
        startnr[i] = i;
    QCOMPARE(Teilnehmer(f), Erwartet(Runners, QStringLiteral("SC Alt"), e, startnr));
    const std::map<int, qint64> runs = Laeufe(f);
    for (int n = 1; n <= Runners; ++n)
        QCOMPARE(runs.at(n), qint64(6000 + n));
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblZeit")).toInt(), Runners);
    QCOMPARE(f.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

// Two registration desks enter at once: each new entry gets an id of its own, none is lost.
void TstZweiRechner::bothEnterAtOnce()
{
    TTeilnehmerFixture f{2};
    Teilnehmerfeld(f, 20, true);
    TAndererRechner pc1 = Eintragen(f, 25);
    TAndererRechner pc2 = Eintragen(f, 25);
    QVERIFY2(pc1.WaitForEnd(60000), qPrintable(pc1.Errors()));
    QVERIFY2(pc2.WaitForEnd(60000), qPrintable(pc2.Errors()));
    QCOMPARE(pc1.Boxes() + pc2.Boxes(), QStringList());
    TEingetragen e = Eingetragen(pc1.Lines());
    const TEingetragen e2 = Eingetragen(pc2.Lines());
    e.neu.insert(e2.neu.begin(), e2.neu.end());
    e.korrigiert.insert(e2.korrigiert.begin(), e2.korrigiert.end());
    QCOMPARE(e.neu.size(), size_t(50));
    QCOMPARE(e.neu.begin()->first, 21);
    QCOMPARE(e.neu.rbegin()->first, 70);
    std::map<int, int> startnr;
    for (int i = 1; i <= 20; ++i)
        startnr[i] = i;
    QCOMPARE(Teilnehmer(f), Erwartet(20, QStringLiteral("SC Alt"), e, startnr));
}

// The draw frame numbers group after group while the other PC enters: the drawn numbers and the
// late entries all stand, and neither side showed a box.
void TstZweiRechner::drawWhileTheOtherEnters()
{
    TTeilnehmerFixture f{2};
    Teilnehmerfeld(f, 60, false);
    TRandomGenerator rng(7);
    TFrameStartnrAuto draw(f.context(), &rng);
    // Women from 1, men from 601, above the numbers the other PC gives. A draw that has begun
    // keeps its candidates: the entries made meanwhile keep the numbers typed for them.
    draw.edtAbStartnummer->setText(QStringLiteral("1"));
    draw.btnVergabeClick();
    TAndererRechner pc1 = Eintragen(f, 30);
    // This PC sits in the frame after its reads while the other saves, then numbers a group.
    QVERIFY(pc1.WaitFor(QStringLiteral("neu 61 1"), 10000));
    QTest::qWait(1200);
    draw.edtAbStartnummer->setText(QStringLiteral("601"));
    draw.btnVergabeClick();
    QVERIFY(!draw.btnVergabe->isEnabled());
    QVERIFY2(pc1.WaitForEnd(60000), qPrintable(pc1.Errors()));
    QCOMPARE(pc1.Boxes(), QStringList());
    QCOMPARE(DbFehler(f.answers), QStringList());

    const TEingetragen e = Eingetragen(pc1.Lines());
    QCOMPARE(e.neu.size(), size_t(30));
    // Every one of the 60 drawn once in his group; the entries keep theirs.
    std::map<int, int> startnr;
    std::set<int> women, men;
    for (const QString &r : f.rows(QStringLiteral("SELECT id, startnrdh FROM tblTeilnehmer WHERE id <= 60"))) {
        const int id = r.section(u'|', 0, 0).toInt();
        startnr[id] = r.section(u'|', 1, 1).toInt();
        (id % 2 ? women : men).insert(startnr[id]);
    }
    QCOMPARE(women.size(), size_t(30));
    QCOMPARE(*women.begin(), 1);
    QCOMPARE(*women.rbegin(), 30);
    QCOMPARE(men.size(), size_t(30));
    QCOMPARE(*men.begin(), 601);
    QCOMPARE(*men.rbegin(), 630);
    QCOMPARE(Teilnehmer(f), Erwartet(60, QStringLiteral("SC Alt"), e, startnr));
}

using TFrameMacher = std::function<std::unique_ptr<QWidget>(TTeilnehmerFixture &)>;

void TstZweiRechner::aFrameAtRestLetsTheOtherCommit_data()
{
    QTest::addColumn<TFrameMacher>("macher");
    QTest::newRow("Teilnehmer") << TFrameMacher([](TTeilnehmerFixture &f) -> std::unique_ptr<QWidget> {
        auto fr = std::make_unique<TFrameTeilnehmer>(f.context());
        fr->SelectRow(1, true);
        return fr;
    });
    QTest::newRow("Startnummern von Hand") << TFrameMacher([](TTeilnehmerFixture &f) -> std::unique_ptr<QWidget> {
        return std::make_unique<TFrameStartnrManuell>(f.context());
    });
    QTest::newRow("Auslosung") << TFrameMacher([](TTeilnehmerFixture &f) -> std::unique_ptr<QWidget> {
        return std::make_unique<TFrameStartnrAuto>(f.context());
    });
    QTest::newRow("Zeiterfassung von Hand") << TFrameMacher([](TTeilnehmerFixture &f) -> std::unique_ptr<QWidget> {
        auto fr = std::make_unique<TFrameZeiterfassung>(f.context(), TZeiterfassungParameter{});
        int key = Qt::Key_F3;
        fr->FrameKeyDown(key, {});
        if (fr->ManualFrame) {
            fr->ManualFrame->edtStartnr->setText(QStringLiteral("3"));
            fr->ManualFrame->LoadStartnr();
        }
        return fr;
    });
    QTest::newRow("Sonderzeitnehmung") << TFrameMacher([](TTeilnehmerFixture &f) -> std::unique_ptr<QWidget> {
        TSZEUmgebung u;
        u.db = f.db();
        u.bewerb = f.bewerb.get();
        return std::make_unique<TFrameSZErfassung>(f.context(), std::move(u));
    });
}

// A frame that read what it shows and waits for the user holds no statement open: the other PC's
// saves commit at once instead of waiting for the lock and failing after the busy time-out.
void TstZweiRechner::aFrameAtRestLetsTheOtherCommit()
{
    QFETCH(TFrameMacher, macher);
    TTeilnehmerFixture f{2};
    Teilnehmerfeld(f, 20, true);
    ReadZeiten(f.db(), 0, 1);
    TimingStoreRow(f.db(), 3, 0, 1, {Start(3) / 86400, 0, 0, Ziel(3) / 86400}, 4);
    const std::unique_ptr<QWidget> frame = macher(f);
    QTest::qWait(50);
    TAndererRechner pc1 = Eintragen(f, 6);
    QVERIFY2(pc1.WaitForEnd(20000), "the other PC's saves waited for this one");
    QCOMPARE(pc1.Boxes(), QStringList());
    QCOMPARE(Eingetragen(pc1.Lines()).neu.size(), size_t(6));
    QCOMPARE(DbFehler(f.answers), QStringList());
}

using TFrage = std::function<void(TTeilnehmerFixture &, const PtyFixture &)>;

void TstZweiRechner::aQuestionLetsTheOtherCommit_data()
{
    QTest::addColumn<TFrage>("frage");
    QTest::addColumn<QString>("text");
    // Participant 3 holds number 3 and is typed into place 25.
    QTest::newRow("Startnummer von Hand") << TFrage([](TTeilnehmerFixture &f, const PtyFixture &) {
        PlatzBearbeiten(f.db(), 0, 25, QStringLiteral("3"), {});
    }) << QStringLiteral("hat bereits die Startnummer 3");
    // Number 4 typed into the start field of online capture, eliminated in this run.
    QTest::newRow("Ausgeschiedener am Start") << TFrage([](TTeilnehmerFixture &f, const PtyFixture &pty) {
        f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode) VALUES (4, 0, 1, ?)"),
               {int(ErgNichtAmStart)});
        TZeitnehmung z(f, pty);
        if (auto *online = dynamic_cast<TFrameZeitOnline *>(z.frame->OnlineFrame.get()))
            online->Capture().CommitStartEdit(QStringLiteral("4"));
    }) << QStringLiteral("wurde ausgeschieden");
}

// A question about what was just read stands as long as the user leaves it: the read is done
// before it is asked, and the other PC saves meanwhile.
void TstZweiRechner::aQuestionLetsTheOtherCommit()
{
    QFETCH(TFrage, frage);
    QFETCH(QString, text);
    TTeilnehmerFixture f{2};
    Teilnehmerfeld(f, 20, true);
    PtyFixture pty;
    QVERIFY(pty.isValid());
    bool asked = false, committed = false;
    QStringList boxes;
    f.answers.messageAnswers = {UserDialogs::No};
    f.answers.whileOpen = [&](const UserDialogs::MessageRequest &req) {
        if (asked || !req.text.contains(text))
            return;
        asked = true;
        TAndererRechner pc1 = Eintragen(f, 3);
        committed = pc1.WaitForEnd(20000);
        boxes = pc1.Boxes();
    };
    frage(f, pty);
    QVERIFY2(asked, qPrintable(f.answers.texts().join(u'\n')));
    QVERIFY2(committed, "the other PC's saves waited for the question");
    QCOMPARE(boxes, QStringList());
}

void TstZweiRechner::otherKilledInTheMiddleOfAChange_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("spilled");
    // The change holds the write lock; this PC reads on and keeps its finishes for later.
    QTest::newRow("a small change") << 1 << false;
    // The change outgrew the other's page cache and went into the file before its commit: the
    // file is rolled back from the journal the kill left.
    QTest::newRow("spilled into the file") << 3000 << true;
}

// The other PC is killed with a change begun and not committed. This one's timing goes on: what
// it could not store while the other held the file it stores after, its next entries save, and
// nothing of the killed change is in the file.
void TstZweiRechner::otherKilledInTheMiddleOfAChange()
{
    QFETCH(int, rows);
    QFETCH(bool, spilled);
    TTeilnehmerFixture f{2};
    constexpr int Runners = 20;
    Teilnehmerfeld(f, Runners, true);
    PtyFixture pty;
    QVERIFY(pty.isValid());
    TZeitnehmung z(f, pty);
    QVERIFY(z.frame->OnlineFrame);
    // Runner 1 is stored before the other begins.
    QVERIFY(pty.write(AlgeLine(1, 0, Start(1)) + AlgeLine(1, 1, Ziel(1))));
    QTRY_COMPARE_WITH_TIMEOUT(Laeufe(f).size(), size_t(1), 5000);

    TAndererRechner pc1(
        QStringLiteral(ZWEIRECHNER_CHILD),
        {QStringLiteral("offen"), f.datei, f.dir.file(QStringLiteral("LOGS/andere.txt")), QString::number(rows)});
    QVERIFY2(pc1.WaitFor(QStringLiteral("offen"), 20000), qPrintable(pc1.Errors()));
    QVERIFY(QFile::exists(f.datei + QStringLiteral("-journal")));
    TFrameZeiterfassung &online = *z.frame;
    if (!spilled) {
        // The other holds the write lock: finishes wait in this PC, its window goes on taking
        // starts, and after a while it says why nothing is stored.
        for (int n = 2; n <= 5; ++n)
            QVERIFY(pty.write(AlgeLine(n, 0, Start(n)) + AlgeLine(n, 1, Ziel(n))));
        QVERIFY(pty.write(AlgeLine(6, 0, Start(6))));
        // A deadline, not a count of waits: a tick that waits out the other's lock holds the loop.
        QVERIFY(QTest::qWaitFor([&] { return online.OnCourse(6); }, 3000));
        QTRY_VERIFY_WITH_TIMEOUT(f.answers.openNotices.contains(BelegtHinweis), 10000);
        QVERIFY2(f.answers.openNotices.value(BelegtHinweis).contains(QStringLiteral("anderen Rechner")),
                 qPrintable(f.answers.openNotices.value(BelegtHinweis)));
        QCOMPARE(Laeufe(f).size(), size_t(1));
    }
    pc1.Kill();
    QVERIFY(QFile::exists(f.datei + QStringLiteral("-journal")));

    if (spilled) {
        for (int n = 2; n <= 5; ++n)
            QVERIFY(pty.write(AlgeLine(n, 0, Start(n)) + AlgeLine(n, 1, Ziel(n))));
        QVERIFY(pty.write(AlgeLine(6, 0, Start(6))));
    }
    QTRY_COMPARE_WITH_TIMEOUT(Laeufe(f).size(), size_t(5), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!f.answers.openNotices.contains(BelegtHinweis), 3000);
    for (int n = 7; n <= Runners; ++n)
        QVERIFY(pty.write(AlgeLine(n, 0, Start(n)) + AlgeLine(n, 1, Ziel(n)) + AlgeLine(6, 1, Ziel(6))));
    QTRY_COMPARE_WITH_TIMEOUT(Laeufe(f).size(), size_t(Runners), 10000);
    TTeilnehmerDaten neu = NeuerTeilnehmer(*f.bewerb);
    neu.nachname = QStringLiteral("DANACH");
    QCOMPARE(SpeichereNeuenTeilnehmer(f.db(), neu, false, true, 0), Runners + 1);

    QCOMPARE(DbFehler(f.answers), QStringList());
    QVERIFY(!QFile::exists(f.datei + QStringLiteral("-journal")));
    QCOMPARE(f.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer")).toInt(), Runners + 1);
    const std::map<int, qint64> runs = Laeufe(f);
    for (int n = 1; n <= Runners; ++n)
        QCOMPARE(runs.at(n), qint64(6000 + n));
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblZeit")).toInt(), Runners);
}

// PC 2 times and is killed mid-race; PC 1 enters before, during and after, and never sees an error.
void TstZweiRechner::timingKilledWhileThisOneEnters()
{
    TTeilnehmerFixture f{2};
    constexpr int Runners = 30;
    Teilnehmerfeld(f, Runners, true);
    f.bewerb->disziplin[0].durchgaenge = 2;
    PtyFixture pty;
    QVERIFY(pty.isValid());
    TAndererRechner pc2(QStringLiteral(ZEITONLINE_KILLCHILD),
                        {f.datei, pty.portName(), f.dir.file(QStringLiteral("LOGS/andere.txt"))});
    QVERIFY2(pc2.WaitFor(QStringLiteral("ready"), 10000), qPrintable(pc2.Errors()));

    QByteArray starts;
    for (int i = 1; i <= Runners; ++i)
        starts += TestLine('S', i, 10, 0, i);
    QVERIFY(pty.write(starts));
    std::vector<int> saved;
    const auto enter = [&](int i) {
        TTeilnehmerDaten rec = NeuerTeilnehmer(*f.bewerb);
        rec.nachname = QStringLiteral("SPÄT%1").arg(i);
        rec.startnr = 500 + i;
        saved.push_back(SpeichereNeuenTeilnehmer(f.db(), rec, false, true, 0));
    };
    for (int i = 1; i <= 20; ++i) {
        QVERIFY(pty.write(TestLine('Z', i, 10, 1, i + i / 100.0)));
        enter(i);
        QTest::qWait(100);
        if (i == 12)
            pc2.Kill();
    }
    for (int i = 21; i <= 25; ++i)
        enter(i);
    QCOMPARE(DbFehler(f.answers), QStringList());
    for (size_t k = 0; k < saved.size(); ++k)
        QCOMPARE(saved[k], Runners + int(k) + 1);
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE nachname LIKE 'SPÄT%'")).toInt(), 25);
    QCOMPARE(f.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    // What the killed one stored is whole: 60 s and the runner's hundredths.
    for (const auto &[id, netto] : Laeufe(f))
        QCOMPARE(netto, qint64(6000 + id));
}

Q_DECLARE_METATYPE(TFrameMacher)
Q_DECLARE_METATYPE(TFrage)

// The store tick asks briefly and gives up while the other PC holds its change; a save of the
// office after it still waits for the other's commit, as every change does, and goes through.
void TstZweiRechner::aSaveWaitsForTheOtherAfterTheTicksAskedBriefly()
{
    TTeilnehmerFixture f{2};
    Teilnehmerfeld(f, 20, true);
    PtyFixture pty;
    QVERIFY(pty.isValid());
    TZeitnehmung z(f, pty);
    QVERIFY(z.frame->OnlineFrame);
    TAndererRechner pc1(
        QStringLiteral(ZWEIRECHNER_CHILD),
        {QStringLiteral("halten"), f.datei, f.dir.file(QStringLiteral("LOGS/andere.txt")), QStringLiteral("3000")});
    QVERIFY2(pc1.WaitFor(QStringLiteral("offen"), 10000), qPrintable(pc1.Errors()));
    QVERIFY(pty.write(AlgeLine(1, 0, Start(1)) + AlgeLine(1, 1, Ziel(1))));
    QTest::qWait(1500); // the ticks found the file held
    QCOMPARE(Laeufe(f).size(), size_t(0));
    TTeilnehmerDaten neu = NeuerTeilnehmer(*f.bewerb);
    neu.nachname = QStringLiteral("WARTET");
    QCOMPARE(SpeichereNeuenTeilnehmer(f.db(), neu, false, true, 0), 9002);
    QVERIFY(pc1.WaitFor(QStringLiteral("fertig"), 10000));
    QTRY_COMPARE_WITH_TIMEOUT(Laeufe(f).size(), size_t(1), 5000);
    QCOMPARE(pc1.Boxes(), QStringList());
    QCOMPARE(DbFehler(f.answers), QStringList());
    QCOMPARE(f.rows(QStringLiteral("SELECT id, nachname FROM tblTeilnehmer WHERE id > 20 ORDER BY id")),
             (QStringList{QStringLiteral("9001|GEHALTEN"), QStringLiteral("9002|WARTET")}));
}

QTEST_MAIN(TstZweiRechner)
#include "tst_zweirechner.moc"
