/*
 * Builds the three parameter dialogs on one shared base, which runs the opening checks, fills the
 * run combo and routes the buttons and keys. Each derived constructor adds its own fields and lays
 * out the grid; the class and partial lists also query the database, but only once the checks have
 * passed. On "Weiter" a dialog validates or stores what it must, writes its choice into the shared
 * state and closes with Yes. An early return there leaves it open with that state untouched. The
 * caller then reads Result() and Wahl().
 */
#include "results/output/TeillistenDialoge.h"

#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/ui/DialogKeys.h"
#include "core/ui/GruppierungCombo.h"
#include "platform/UserDialogs.h"
#include "results/output/Listenkopf.h"
#include "results/output/RanglisteDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {

// The label comes back through the reference, and the parent owns both widgets. As the label's
// buddy, the combo takes the focus when the label's Alt shortcut is pressed.
QComboBox *combo(QWidget *parent, const QString &label, QLabel *&lbl)
{
    auto *cbb = new QComboBox(parent);
    lbl = new QLabel(label, parent);
    lbl->setBuddy(cbb);
    return cbb;
}

// The check box and the buttons close the grid; below them a strut keeps the dialog as wide as
// its title needs beside the title bar's buttons.
void knoepfe(QGridLayout *grid, int row, QCheckBox *nas, QPushButton *save, QPushButton *cancel)
{
    grid->addWidget(nas, row++, 1, 1, 2);
    grid->addWidget(save, row, 1);
    grid->addWidget(cancel, row++, 2);
    // The grid must already be installed on the dialog and the window title set, because both are
    // read here. The base constructor sets the title before a derived one builds its grid.
    const QWidget *dlg = grid->parentWidget();
    const QMargins m = grid->contentsMargins();
    // The margins are taken off because the layout adds them again around the strut. A title 200
    // pixels wide with margins of 10 on each side gives 200 + 120 - 20 = 300.
    const int breite = dlg->fontMetrics().horizontalAdvance(dlg->windowTitle()) + 120 - m.left() - m.right();
    grid->addItem(new QSpacerItem(breite, 0, QSizePolicy::Fixed, QSizePolicy::Fixed), row, 0, 1, 3);
}

} // namespace

// The context is copied, but the state is held by reference and must outlive the dialog.
TTeillistenDialog::TTeillistenDialog(const TTeillistenKontext &k, TTeillistenStand &stand, const QString &caption,
                                     int gemerkterDurchgang, QWidget *parent)
    : QDialog(parent), m_k(k), m_stand(stand)
{
    setWindowTitle(caption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_pruefung = TeillistenPruefung(k);
    cbbDurchgang = combo(this, tr("&Durchgang:"), lblDurchgang);
    chkKeineNAS = new QCheckBox(tr("&NAS unterdrücken"), this);
    btnSave = new QPushButton(tr("Weiter (F2)"), this);
    QFont bold = btnSave->font();
    bold.setBold(true);
    btnSave->setFont(bold);
    // Qt makes buttons in a dialog auto-default, so Enter would press one of them. Both are
    // switched off, which leaves the keys to keyPressEvent.
    btnSave->setAutoDefault(false);
    btnCancel = new QPushButton(tr("Abbrechen (Esc)"), this);
    btnCancel->setAutoDefault(false);
    cbbDurchgang->addItems(TeillistenDurchgaenge(k.durchgaenge));
    cbbDurchgang->setCurrentIndex(TeillistenDurchgangVorwahl(gemerkterDurchgang, k.durchgaenge));
    connect(btnSave, &QPushButton::clicked, this, [this] { Weiter(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { Schliessen(TModalResult::Cancel); });
}

// A combo without a selection reports -1, which becomes 0, the overall list.
int TTeillistenDialog::Durchgang() const { return std::max(0, cbbDurchgang->currentIndex()); }

// The result is set before the dialog finishes, so whoever is told of the closing can already read
// it. Cancel and Retry both end in reject(), so only Result() tells them apart. Closing by the
// title bar bypasses this method and leaves the initial Cancel.
void TTeillistenDialog::Schliessen(TModalResult r)
{
    m_result = r;
    if (r == TModalResult::Yes)
        accept();
    else
        reject();
}

void TTeillistenDialog::keyPressEvent(QKeyEvent *event)
{
    // F2 goes through click(), so it does nothing while the button is disabled.
    const TDialogKeys keys{.save = [this] { btnSave->click(); },
                           .cancel = [this] { Schliessen(TModalResult::Cancel); }};
    if (!HandleDialogKey(this, event, focusWidget(), keys))
        QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------

TRangFuerKlasse::TRangFuerKlasse(const TTeillistenKontext &k, TTeillistenStand &stand, QWidget *parent)
    : TTeillistenDialog(k, stand, KlassenlisteCaption(), stand.listenDurchgang, parent)
{
    cbbGruppierung = combo(this, tr("&Klasse:"), lblGruppierung);
    auto *grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->addWidget(lblDurchgang, 0, 0);
    grid->addWidget(cbbDurchgang, 0, 1, 1, 2);
    grid->addWidget(lblGruppierung, 1, 0);
    grid->addWidget(cbbGruppierung, 1, 1, 1, 2);
    knoepfe(grid, 2, chkKeineNAS, btnSave, btnCancel);
    // After a failed check the class combo stays empty and no query is made.
    if (!ChecksPassed())
        return;
    KlassenLaden();
    connect(cbbDurchgang, &QComboBox::currentIndexChanged, this, [this] { KlassenLaden(); });
}

void TRangFuerKlasse::KlassenLaden()
{
    // Without classes the combo stays empty and its current text is an empty string.
    cbbGruppierung->clear();
    cbbGruppierung->addItems(TeillisteWerte(m_k.db, m_k.disziplin, TGruppierung::Klasse));
    cbbGruppierung->setCurrentIndex(0);
}

TKlassenlisteWahl TRangFuerKlasse::Wahl() const
{
    return {Durchgang(), cbbGruppierung->currentText(), chkKeineNAS->isChecked()};
}

void TRangFuerKlasse::Weiter()
{
    btnSave->setFocus();
    // The partial list opens at the same remembered run, so a choice made here also moves that
    // dialog's preselection.
    m_stand.teillisteAuswahl = TGruppierung::Klasse;
    m_stand.teillisteWert = cbbGruppierung->currentText();
    m_stand.listenDurchgang = Durchgang();
    Schliessen(TModalResult::Yes);
}

// ---------------------------------------------------------------------------------------------

TRangFuerJG::TRangFuerJG(const TTeillistenKontext &k, TTeillistenStand &stand, QWidget *parent, int aktuellesJahr)
    : TTeillistenDialog(k, stand, JahrgangslisteCaption(), stand.jahrgangslisteDurchgang, parent),
      m_jahr(aktuellesJahr > 0 ? aktuellesJahr : QDate::currentDate().year())
{
    // The pattern also accepts an empty text. A line edit emits editingFinished only for
    // acceptable input, so leaving an emptied field still reaches the exit handler.
    auto *digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    auto edit = [this, digits](const QString &label, QLabel *&lbl) {
        auto *e = new QLineEdit(this);
        e->setValidator(digits);
        e->setMaxLength(4);
        lbl = new QLabel(label, this);
        lbl->setBuddy(e);
        return e;
    };
    edtVonJG = edit(tr("&Jahrgang:"), lblVonJG);
    edtBisJG = edit(tr("&bis"), lblBisJG);
    auto *grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->addWidget(lblDurchgang, 0, 0);
    grid->addWidget(cbbDurchgang, 0, 1, 1, 2);
    grid->addWidget(lblVonJG, 1, 0);
    auto *jahre = new QHBoxLayout;
    jahre->addWidget(edtVonJG);
    jahre->addWidget(lblBisJG);
    jahre->addWidget(edtBisJG);
    grid->addLayout(jahre, 1, 1, 1, 2);
    knoepfe(grid, 2, chkKeineNAS, btnSave, btnCancel);
    connect(edtVonJG, &QLineEdit::editingFinished, this, &TRangFuerJG::VonVerlassen);
    connect(edtBisJG, &QLineEdit::editingFinished, this, &TRangFuerJG::BisVerlassen);
}

// Both fields are written back because a later start can move the end as well. setText() does not
// emit editingFinished, so the handlers do not call each other.
void TRangFuerJG::VonVerlassen()
{
    m_felder.von = edtVonJG->text();
    VonJahrgangVerlassen(m_felder, m_jahr);
    edtVonJG->setText(m_felder.von);
    edtBisJG->setText(m_felder.bis);
}

void TRangFuerJG::BisVerlassen()
{
    m_felder.bis = edtBisJG->text();
    BisJahrgangVerlassen(m_felder, m_jahr);
    edtBisJG->setText(m_felder.bis);
}

TJahrgangslisteWahl TRangFuerJG::Wahl() const
{
    return {Durchgang(), m_felder.vonJahrgang, m_felder.bisJahrgang, chkKeineNAS->isChecked()};
}

void TRangFuerJG::Weiter()
{
    // The field being left is read first, as its own exit would.
    QWidget *vorher = focusWidget();
    // Moving the focus may already have run the exit handler, so a field can be read twice: "26"
    // typed in 2026 has become 1926 by then. The text comparison also catches a field filled
    // without having had the focus. "From" goes before "to" because it can change the end.
    btnSave->setFocus();
    if (vorher == edtVonJG || m_felder.von != edtVonJG->text())
        VonVerlassen();
    if (vorher == edtBisJG || m_felder.bis != edtBisJG->text())
        BisVerlassen();
    // 0 means no start year was given; the dialog stays open at that field.
    if (m_felder.vonJahrgang <= 0) {
        edtVonJG->setFocus();
        return;
    }
    if (m_felder.bisJahrgang < 1 || m_felder.bisJahrgang < m_felder.vonJahrgang) {
        edtBisJG->setFocus();
        return;
    }
    // A result other than 0 is the run still open. Agreeing to the question closes with Retry and
    // does not remember the position; declining returns to the run combo.
    if (const int offen = JahrgangOffenerDurchgang(Durchgang(), MaxFinishedRun(), cbbDurchgang->count())) {
        if (FrageAusscheidung(offen))
            Schliessen(TModalResult::Retry);
        else
            cbbDurchgang->setFocus();
        return;
    }
    m_stand.jahrgangslisteDurchgang = Durchgang();
    Schliessen(TModalResult::Yes);
}

// ---------------------------------------------------------------------------------------------

TZwischenRangliste::TZwischenRangliste(const TTeillistenKontext &k, TTeillistenStand &stand, QWidget *parent)
    : TTeillistenDialog(k, stand, TeillisteCaption(), stand.listenDurchgang, parent)
{
    cbbCalcMode = combo(this, tr("&Berechnungsmodus:"), lblCalcMode);
    cbbSelektion = combo(this, tr("&Auswahl:"), lblSelektion);
    cbbGrpSel = new QComboBox(this);
    cbbGruppierung = combo(this, tr("&Gruppierung nach:"), lblGruppierung);
    edtTitel = new QLineEdit(this);
    lblTitel = new QLabel(tr("&Titel:"), this);
    lblTitel->setBuddy(edtTitel);
    chkMitListenkopf = new QCheckBox(tr("Listen&kopf anzeigen"), this);

    auto *grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    int row = 0;
    // The first pair spells out its type so that the other braced pairs can convert to it. The
    // value combo has no label of its own, and its null entry leaves the first column empty.
    for (auto [l, w] : {std::pair<QLabel *, QWidget *>{lblDurchgang, cbbDurchgang},
                        {lblCalcMode, cbbCalcMode},
                        {lblSelektion, cbbSelektion},
                        {nullptr, cbbGrpSel},
                        {lblGruppierung, cbbGruppierung},
                        {lblTitel, edtTitel}}) {
        if (l)
            grid->addWidget(l, row, 0);
        grid->addWidget(w, row, 1, 1, 2);
        ++row;
    }
    grid->addWidget(chkMitListenkopf, row++, 1, 1, 2);
    knoepfe(grid, row, chkKeineNAS, btnSave, btnCancel);

    // The calculation mode is offered in the Austrian variant for the association types.
    const bool calcMode = k.austrian && !IsFISArt(k.typ);
    lblCalcMode->setVisible(calcMode);
    cbbCalcMode->setVisible(calcMode);
    if (!ChecksPassed())
        return;
    // The combos are filled before their signals are connected, so the values are loaded once, by
    // the explicit call below.
    const TTeillisteArten arten = TeillisteArten(k);
    FillGruppierungCombo(cbbSelektion, arten.arten, arten.vorwahl);
    FillGruppierungCombo(cbbGruppierung, arten.arten, arten.vorwahl);
    edtTitel->setText(TeillisteTitelAnzeige(k.titel));
    WerteLaden();
    connect(cbbSelektion, &QComboBox::currentIndexChanged, this, [this] { WerteLaden(); });
    connect(cbbDurchgang, &QComboBox::currentIndexChanged, this, [this] { WerteLaden(); });
}

TGruppierung TZwischenRangliste::Art() const
{
    return GewaehlteGruppierung(cbbSelektion).value_or(TGruppierung::Keine);
}

// Changing the kind or the run puts the value back to "(alle)", while the calculation mode
// survives if the new run still offers it.
void TZwischenRangliste::WerteLaden()
{
    cbbGrpSel->clear();
    cbbGrpSel->addItem(AlleWerteText);
    cbbGrpSel->addItems(TeillisteWerte(m_k.db, m_k.disziplin, Art()));
    cbbGrpSel->setCurrentIndex(0);
    // The mode must be read before the combo is cleared. If it is missing from the new list,
    // indexOf gives -1 and the first entry is taken.
    const QString vorher = cbbCalcMode->currentText();
    const QStringList modi = BerechnungsmodusListe(Durchgang(), m_k.durchgaenge);
    cbbCalcMode->clear();
    cbbCalcMode->addItems(modi);
    cbbCalcMode->setCurrentIndex(std::max(0, int(modi.indexOf(vorher))));
}

bool TZwischenRangliste::ContainsTeilnehmer(int id) const
{
    // The binary search relies on the ascending order TeillisteIds delivers. Until "Weiter" has
    // succeeded there is no id list, so the answer is true for every id.
    return !m_wahl.ids || std::binary_search(m_wahl.ids->begin(), m_wahl.ids->end(), id);
}

void TZwischenRangliste::Weiter()
{
    btnSave->setFocus();
    TTeillisteWahl w;
    w.durchgang = Durchgang();
    w.art = Art();
    w.wert = cbbGrpSel->currentText();
    w.gruppierung = GewaehlteGruppierung(cbbGruppierung).value_or(TGruppierung::Keine);
    // isVisibleTo() asks whether the combo was hidden within the dialog, so the answer does not
    // depend on the dialog being on screen. A hidden combo gives an empty mode.
    w.berechnungsmodus = cbbCalcMode->isVisibleTo(this) ? cbbCalcMode->currentText() : QString();
    w.titel = edtTitel->text();
    w.keineNAS = chkKeineNAS->isChecked();
    w.mitListenkopf = chkMitListenkopf->isChecked();
    // No id list means everyone, whereas an empty one matches nobody, so "(alle)" must leave it
    // unset.
    if (w.wert != AlleWerteText)
        w.ids = TeillisteIds(m_k.db, m_k.disziplin, w.art, w.wert);
    // The title is stored before the dialog closes: a failed save keeps it open, and the
    // competition in memory keeps what its file holds.
    if (m_k.bewerb) {
        const size_t slot = DisziplinSlot(m_k.disziplin);
        const QString titel = TeillisteTitelSpeichern(w.titel);
        // An unchanged title skips the save. The comparison uses the stored form, so the default
        // title counts as empty.
        if (titel != m_k.bewerb->disziplin[slot].ListenkopfItem(LkTeillisteTitel)
            && !SpeichereAufKopie(*m_k.bewerb, TBefehlsKontext{m_k.bewerb, m_k.dm}, [&](TBewerb &neu) {
                   neu.disziplin[slot].SetListenkopfItem(LkTeillisteTitel, titel);
               }))
            return;
    }
    // The state is copied from the choice before the choice is moved into m_wahl.
    m_stand.listenDurchgang = w.durchgang;
    m_stand.teillisteWert = w.wert;
    m_stand.teillisteAuswahl = w.art;
    m_wahl = std::move(w);
    Schliessen(TModalResult::Yes);
}
