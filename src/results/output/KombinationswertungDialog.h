#pragma once
// The combination dialog: the disciplines to combine (only complete ones can be ticked), the
// groupings and the scheme as the result-list dialog offers them, and times or race points.
#include "core/ResourceStrings.h"
#include "core/Services.h"
#include "results/output/RanglisteDialog.h"
#include "results/ranking/Kombinationswertung.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

inline QString KombinationswertungCaption() { return LoadStr(Msg::DlgKombinationswertung); }

// One entry of the discipline list.
struct TKombiEintrag {
    QString name;
    bool komplett = false;
};

// "Weiter" takes two or three disciplines.
bool KombiWeiterMoeglich(const TKombiDisziplinen &d);

class TKombinationswertung : public QDialog {
    Q_OBJECT
public:
    // `wahl` gives the groupings, the scheme and the print mode of the result-list dialog.
    TKombinationswertung(const std::array<TKombiEintrag, DisziplinCount> &disziplinen, const TRanglisteWahl &wahl,
                         QWidget *parent = nullptr);

    TModalResult Result() const { return m_result; }
    TKombiDisziplinen Disziplinen() const;
    TRanglisteOptions Options() const;
    void Weiter();

    QListWidget *clbDisziplinen = nullptr;
    QComboBox *cbbGruppierung = nullptr;
    QLabel *lblRennpunktePro = nullptr;
    QComboBox *cbbRennpunktePro = nullptr;
    QLabel *lblBerechnungsschema = nullptr;
    QComboBox *cbbBerechnungsschema = nullptr;
    QComboBox *cbbDruckart = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Aktualisieren();

    TModalResult m_result = TModalResult::Cancel;
};
