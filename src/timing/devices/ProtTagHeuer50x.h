#pragma once
// The TAG Heuer 502 and 505, whose records begin with a lead byte above 127. Online both send the
// same record; their stored results differ: the 502 sends start and finish times of day, whose
// runs the driver counts per start number and delivers sorted once the transfer has ended, the 505
// binary records with BCD fields.
#include "timing/devices/DeviceLineFields.h"
#include "timing/devices/DeviceRow.h"
#include "timing/devices/SpeicherLaeufe.h"

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <vector>

enum class TTagHeuer50xGeraet { TH502, TH505 };

inline constexpr uchar TagHeuerOnlineLead = 255;
inline constexpr uchar TagHeuer502ClassementLead = 250;
inline constexpr uchar TagHeuer505TimeLead = 210;
// A 505 stored record: its lead byte and seven data bytes.
inline constexpr qsizetype TagHeuer505RecordLength = 8;

// An online record (both devices), lead byte included, CR not.
TZeilenErgebnis ParseTagHeuer50xOnlineRecord(const QByteArray &record, const TZeilenKontext &kontext);

// A 502 stored record. Outside special timing its time goes into `buffer` and gives nothing yet;
// in special timing it gives its start or finish at once. A complete transfer's buffer gives its
// records through SpeicherLaeufe.
TZeilenErgebnis ParseTagHeuer502ClassementRecord(const QByteArray &record, const TZeilenKontext &kontext,
                                                 std::vector<TSpeicherZeit> &buffer);

// A 505 stored record; `startNr` is the start number its start-number records set.
TZeilenErgebnis ParseTagHeuer505ClassementRecord(const QByteArray &record, const TZeilenKontext &kontext, int &startNr);

class TProt_TAGHeuer_50x : public TComProt {
    Q_OBJECT
public:
    TProt_TAGHeuer_50x(TTagHeuer50xGeraet geraet, TDriverConfig config);

    TTagHeuer50xGeraet Geraet() const { return m_geraet; }

    void StartClassement() override;
    bool ClassementComplete() const override;
    void PollClassement() override;

protected:
    void ParseOnlineLine(QByteArray &line) override;
    void ParseClassementLine(QByteArray &line) override;
    TByteAction ClassifyByte(uchar byte, const QByteArray &current) const override;

private:
    TTagHeuer50xGeraet m_geraet;
    TZeilenKontext m_kontext;
    TByteRule m_rule;
    // The state of a transfer: read by the driver thread, reset by StartClassement in the main
    // thread, so both under the lock.
    mutable QMutex m_bufferLock;
    int m_startNr = 0; // 505: of the start-number record before
    // 502: filled by the driver thread, delivered by the receiving window's timer. It exists from
    // the start: a record may come before the transfer is started.
    std::vector<TSpeicherZeit> m_buffer;
    bool m_recordSeen = false; // a transfer is not complete before its first record
};

TComProtPtr MakeTagHeuer502(TDriverConfig config);
TComProtPtr MakeTagHeuer505(TDriverConfig config);
QString TagHeuer50xSetupHint(TTagHeuer50xGeraet geraet);

inline constexpr TDeviceRow TagHeuer502Device{
    .name = "TAG Heuer 502",
    .className = "TProt_TAGHeuer_502",
    .caps = {.SupportsClassement = true},
    .make = &MakeTagHeuer502,
    .setupHint = [] { return TagHeuer50xSetupHint(TTagHeuer50xGeraet::TH502); },
};

inline constexpr TDeviceRow TagHeuer505Device{
    .name = "TAG Heuer 505",
    .className = "TProt_TAGHeuer_505",
    .caps = {.SupportsClassement = true},
    .make = &MakeTagHeuer505,
    .setupHint = [] { return TagHeuer50xSetupHint(TTagHeuer50xGeraet::TH505); },
};
