#pragma once
// F-values and maximum race points per discipline, of FIS races or of association races, kept in
// the settings file. A maximum of 0 means none.
#include "core/Settings.h"
#include "results/output/ListenkopfDialog.h"

#include <QString>

#include <array>

class QLabel;
class QLineEdit;

// The pair the dialog edits, by discipline index.
struct TFWertWerte {
    std::array<int, DisziplinCount> fwert{};
    std::array<int, DisziplinCount> maxPunkte{};
    bool operator==(const TFWertWerte &) const = default;
};

// `modus` 0: FIS (FWertFIS, MaxPunkteFIS), 1: association (FWertRKB, MaxPunkteRKB).
TFWertWerte FWertWerte(const TSettings &s, int modus);
void SetFWertWerte(TSettings &s, int modus, const TFWertWerte &w);

// An edit's tag: 0 to 9 the F-value of discipline tag, from 10 the maximum of discipline tag mod 10.
int &FWertElement(TFWertWerte &w, int tag);

// A typed value: the trimmed text of digits only, 0 or more. false for anything else, empty text
// included.
bool ParseFWertText(const QString &text, int &value);

// Stores `w` in the global Settings, writes the settings file whole and reads it back (values
// modulo 10000, the knock-out slalom following the slalom). On a write error the settings stay
// as they were and the error is thrown (EIniFileError).
void SaveFWertWerte(int modus, const TFWertWerte &w);

class TFWertMaxPunkte : public TListenkopfBase {
    Q_OBJECT
public:
    // `modus` chooses the pair: 0 FIS, 1 the association.
    explicit TFWertMaxPunkte(int modus, QWidget *parent = nullptr);

    // Edit1 to Edit10 in the order of the rows: F-value, maximum.
    std::array<QLineEdit *, 10> edits{};
    QLabel *lblNordicBlading = nullptr;

protected:
    bool LeaveControl(QWidget *w) override;
    bool Save() override;

private:
    int m_modus;
    TFWertWerte m_werte;
};

// The dialog of the pair `modus`, modal; Ok when saved, Cancel when discarded.
TModalResult ShowFWertMaxPunkteDialog(int modus, QWidget *parent = nullptr);
