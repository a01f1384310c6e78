/*
 * Asks which disciplines to combine, how to group them and whether to print times or race points.
 * The constructor fills the controls from the caller's entries and presets; Aktualisieren then
 * runs at once, and again after a tick or a new print mode, to enable or disable the controls that
 * depend on them. Weiter tests the same condition as its button before it closes the dialog.
 * Disziplinen and Options read the widgets directly, so the caller fetches both while the dialog
 * object still exists.
 */
#include "results/output/KombinationswertungDialog.h"

#include "core/ui/DialogKeys.h"
#include "core/ui/GruppierungCombo.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

// Asked both for the enabled state of the button and in Weiter, so the two cannot disagree.
bool KombiWeiterMoeglich(const TKombiDisziplinen &d)
{
    const int n = KombiAnzahl(d);
    return n == 2 || n == 3;
}

TKombinationswertung::TKombinationswertung(const std::array<TKombiEintrag, DisziplinCount> &disziplinen,
                                           const TRanglisteWahl &wahl, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(KombinationswertungCaption());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    int row = 0;
    // Adds one labelled row and moves `row` on, so after the last call it is the row of the
    // buttons. The buddy lets the label's mnemonic focus the control.
    auto add = [&](const QString &label, QWidget *w) {
        auto *l = new QLabel(label, this);
        l->setBuddy(w);
        grid->addWidget(l, row, 0, Qt::AlignTop);
        grid->addWidget(w, row, 1, 1, 2);
        ++row;
        return l;
    };
    clbDisziplinen = new QListWidget(this);
    clbDisziplinen->setFixedHeight(6 * 20 + 8);
    add(tr("&Disziplinen:"), clbDisziplinen);
    cbbGruppierung = new QComboBox(this);
    add(tr("&Gruppierung nach:"), cbbGruppierung);
    cbbRennpunktePro = new QComboBox(this);
    lblRennpunktePro = add(tr("&Rennpunkte\n     berechnen pro:"), cbbRennpunktePro);
    cbbBerechnungsschema = new QComboBox(this);
    lblBerechnungsschema = add(tr("     berechnen &nach:"), cbbBerechnungsschema);
    cbbDruckart = new QComboBox(this);
    add(tr("&Ausdruck mit:"), cbbDruckart);
    btnSave = new QPushButton(tr("Weiter (F2)"), this);
    QFont bold = btnSave->font();
    bold.setBold(true);
    btnSave->setFont(bold);
    btnSave->setAutoDefault(false);
    btnCancel = new QPushButton(tr("Abbrechen (Esc)"), this);
    btnCancel->setAutoDefault(false);
    grid->addWidget(btnSave, row, 1);
    grid->addWidget(btnCancel, row, 2);

    // The item's position is the discipline's index, which Disziplinen relies on: the list must be
    // neither sorted nor filtered.
    for (const TKombiEintrag &e : disziplinen) {
        auto *item = new QListWidgetItem(e.name, clbDisziplinen);
        item->setFlags(e.komplett ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable
                                  : Qt::ItemIsUserCheckable);
        item->setCheckState(e.komplett ? Qt::Checked : Qt::Unchecked);
    }
    FillGruppierungCombo(cbbGruppierung, wahl.gruppierungen, wahl.gruppierung);
    FillGruppierungCombo(cbbRennpunktePro, wahl.rennpunkteGruppierungen, wahl.rennpunkteGruppierung);
    cbbBerechnungsschema->addItems({tr("F-Wert"), tr("Punktetabelle")});
    cbbBerechnungsschema->setCurrentIndex(wahl.berechnungsschema);
    cbbDruckart->addItems({tr("Laufzeit"), tr("Rennpunkten")});
    // A mode outside the two entries is pulled in: 5 selects entry 1, -1 entry 0.
    cbbDruckart->setCurrentIndex(std::clamp(wahl.druckart, 0, 1));

    // Connected only after the controls are filled, so filling them triggers no update; the call
    // at the end sets the first state.
    connect(clbDisziplinen, &QListWidget::itemChanged, this, [this] { Aktualisieren(); });
    connect(cbbDruckart, &QComboBox::currentIndexChanged, this, [this] { Aktualisieren(); });
    connect(btnSave, &QPushButton::clicked, this, &TKombinationswertung::Weiter);
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        m_result = TModalResult::Cancel;
        reject();
    });
    Aktualisieren();
}

TKombiDisziplinen TKombinationswertung::Disziplinen() const
{
    TKombiDisziplinen d{};
    for (int i = 0; i < DisziplinCount && i < clbDisziplinen->count(); ++i) {
        const QListWidgetItem *item = clbDisziplinen->item(i);
        // Needs the enabled flag too, so an incomplete discipline does not count even if its box
        // were checked.
        d[size_t(i)] = item->checkState() == Qt::Checked && (item->flags() & Qt::ItemIsEnabled);
    }
    return d;
}

TRanglisteOptions TKombinationswertung::Options() const
{
    TRanglisteOptions p;
    p.Gruppierung = GewaehlteGruppierung(cbbGruppierung).value_or(TGruppierung::Keine);
    p.RennpunkteGruppierung = GewaehlteGruppierung(cbbRennpunktePro).value_or(TGruppierung::Keine);
    // Without a selection currentIndex is -1, which becomes the first entry.
    p.Berechnungsschema = std::max(0, cbbBerechnungsschema->currentIndex());
    p.Druckart = std::max(0, cbbDruckart->currentIndex());
    p.Durchgang = 0;
    p.ModusKombination = true;
    p.OhneRennpunkte = true;
    return p;
}

void TKombinationswertung::Aktualisieren()
{
    btnSave->setEnabled(KombiWeiterMoeglich(Disziplinen()));
    // Entry 1 is race points. The disabled controls keep their values and Options still reads
    // them.
    const bool punkte = cbbDruckart->currentIndex() == 1;
    for (QWidget *w : {static_cast<QWidget *>(lblRennpunktePro), static_cast<QWidget *>(cbbRennpunktePro),
                       static_cast<QWidget *>(lblBerechnungsschema), static_cast<QWidget *>(cbbBerechnungsschema)})
        w->setEnabled(punkte);
}

void TKombinationswertung::Weiter()
{
    if (!KombiWeiterMoeglich(Disziplinen()))
        return;
    btnSave->setFocus();
    m_result = TModalResult::Yes;
    accept();
}

void TKombinationswertung::keyPressEvent(QKeyEvent *event)
{
    if (!HandleDialogKey(this, event, focusWidget(), SaveOrCancelKeys(this, btnSave, m_result)))
        QDialog::keyPressEvent(event);
}
