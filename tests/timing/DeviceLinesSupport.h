#pragma once
// What the device-family tests share: reports written as (start number, kind, channel, time),
// stored records as (sequence, start number, run, time), a readable form of both, and five
// runners timed by a real device's driver through online capture on a pseudo-terminal.
#include "DeviceItems.h"
#include "ZeitOnlineRig.h"
#include "timing/ZeitCapture.h"

#include "../registration/TeilnehmerFixture.h"

#include <QLineEdit>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

// A finish without its start: its finish time as run time, marked for review.
inline TTimeQueueItem WithoutStart(int sequence, int startNr, double finish)
{
    TClassementSatz r;
    r.Sequence = sequence;
    r.StartNr = startNr;
    r.FinishFlag = 1;
    r.Time = finish;
    r.ZielOhneStart = finish;
    return r;
}

inline constexpr quint8 Zeit = TZeitmeldung::Zeit, Storno = TZeitmeldung::Storno, Disq = TZeitmeldung::Disqualifiziert,
                        Dns = TZeitmeldung::NichtGestartet, Dnf = TZeitmeldung::NichtImZiel;
inline constexpr quint8 Start = TZeitmeldung::Start, Z1 = TZeitmeldung::Zwischenzeit1, Z2 = TZeitmeldung::Zwischenzeit2,
                        Ziel = TZeitmeldung::Ziel, Anz = TZeitmeldung::Anzeige;

inline QString Describe(const Items &items)
{
    QStringList out;
    for (const TTimeQueueItem &item : items) {
        if (const auto *m = std::get_if<TZeitmeldung>(&item))
            out << QStringLiteral("M(%1,%2,%3,%4)")
                       .arg(m->StartNr)
                       .arg(m->Kind)
                       .arg(m->Channel)
                       .arg(m->Time * 86400.0, 0, 'f', 4);
        else if (const auto *r = std::get_if<TClassementSatz>(&item))
            out << QStringLiteral("C(%1,%2,%3,%4,%5%6)")
                        .arg(r->Sequence)
                        .arg(r->StartNr)
                        .arg(r->Run)
                        .arg(r->Time * 86400.0, 0, 'f', 4)
                        .arg(r->FinishFlag)
                        .arg(r->ZielOhneStart != 0
                                 ? QStringLiteral(",ohne Start %1").arg(r->ZielOhneStart * 86400.0, 0, 'f', 4)
                                 : QString())
                    + (r->Unlesbar.isEmpty() ? QString() : QStringLiteral(" unlesbar '%1'").arg(r->Unlesbar))
                    + LaufText(*r);
    }
    return out.join(u' ');
}

// Same reports, times compared to the ten-thousandth of a second.
inline bool SameItems(const Items &a, const Items &b) { return Describe(a) == Describe(b); }

// Runners 11 to 15 (participants 1 to 5) in discipline 0, run 1, timed through the online frame
// by the named device of the program's registry.
struct TFiveRunnersRig {
    TTeilnehmerFixture f{2};
    PtyFixture pty;
    TDeviceTypeList types;
    TZeitCaptureRequests requests;
    QWidget parent;
    std::unique_ptr<TFrameZeitOnline> frame;

    TFiveRunnersRig()
    {
        for (int i = 1; i <= 5; ++i)
            f.add(i, QStringLiteral("Läufer%1").arg(i), QStringLiteral("V"), 10 + i);
        for (const TDeviceTypeRow &row : TimingDeviceTypes())
            types.Add(row.name, row.type);
    }
    // `numbered`: the device gives no start numbers, the frame hands out 11 to 15 in turn.
    // `gaz`: the GAZ4 board's 2400 baud 8N1, for devices whose own frame a pseudo-terminal refuses.
    void start(const QString &device, bool numbered, bool gaz = false)
    {
        TZeitOnlineStart s = TestStart(types, pty.portName(), f.db());
        s.settings.TimeDevice = device;
        s.settings.TimeGaz = gaz;
        if (numbered)
            s.startliste = [](const TZeitCaptureKontext &) {
                return std::optional<std::vector<int>>(std::vector<int>{11, 12, 13, 14, 15});
            };
        TZeitCaptureKontext k;
        k.bewerb = f.bewerb.get();
        k.requests = &requests;
        frame = std::make_unique<TFrameZeitOnline>(&parent, k, std::move(s));
        if (numbered) {
            // The user types the first number; the start list gives the rest.
            frame->edtStart->setText(QStringLiteral("11"));
            frame->CommitEdit(frame->edtStart);
        }
    }
    // participant|ergcode|run time in hundredths, as the competition file holds them.
    QStringList runTimes() const
    {
        return f.rows(QStringLiteral(
            "SELECT teilnehmer, ergcode, CAST(ROUND(netto*8640000) AS INTEGER) FROM tblZeit WHERE disziplin=0 "
            "AND durchgang=1 ORDER BY teilnehmer"));
    }
};

// What five runners timed in 52.11 s, 53.12 s, ... 56.15 s leave in the file.
inline QStringList FiveRunTimes()
{
    QStringList out;
    for (int i = 1; i <= 5; ++i)
        out << QStringLiteral("%1|0|%2").arg(i).arg(5211 + (i - 1) * 101);
    return out;
}
