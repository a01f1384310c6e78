#pragma once
// The Longines TL 5005: time lines with start number, status and channel, short state lines
// (not finished, disqualified, not started, cancelled) and a stored-results printout framed by a
// run heading and an end line. The lines are read by pure functions; the driver only feeds them.
#include "timing/devices/ComProt.h"
#include "timing/devices/DeviceRow.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <vector>

struct TLonginesZeile {
    std::vector<TTimeQueueItem> items;
    QString ignored; // why a line that looked like data gave nothing; empty otherwise
};

// The printout being read: records count only between a run heading and the end line.
struct TLonginesClassement {
    bool inPrintout = false;
    int run = 0;
    bool ended = false; // the end line came: the transfer is complete
};

TLonginesZeile ParseLonginesOnlineLine(const QByteArray &line, bool szeMode);
TLonginesZeile ParseLonginesClassementLine(const QByteArray &line, bool szeMode, TLonginesClassement &classement);

class TProt_Longines_TL5005 : public TComProt {
    Q_OBJECT
public:
    explicit TProt_Longines_TL5005(TDriverConfig config) : TComProt(std::move(config)) { }

    void StartClassement() override;
    // Complete at the end line at once, or after the usual silence.
    bool ClassementComplete() const override;

protected:
    void ParseOnlineLine(QByteArray &line) override;
    void ParseClassementLine(QByteArray &line) override;
    // The device begins every line it sends again with STX.
    TByteAction ClassifyByte(uchar byte, const QByteArray &current) const override
    {
        return byte == 2 ? TByteAction::Restart : StandardByteAction(byte, current, '\r');
    }

private:
    TLonginesClassement m_classement; // a new driver starts outside a printout
    std::atomic<bool> m_ended{false};
};

// The registry's side: the driver on 9600 baud, 7 data bits, 2 stop bits, and its set-up hint.
TComProtPtr MakeLonginesTL5005(TDriverConfig config);
QString LonginesTL5005SetupHint();

inline constexpr TDeviceRow LonginesTL5005Device{
    .name = "Longines TL 5005",
    .className = "TProt_Longines_TL5005",
    .caps = {.SupportsClassement = true, .ClassementHasRun = true},
    .make = &MakeLonginesTL5005,
    .setupHint = &LonginesTL5005SetupHint,
};
