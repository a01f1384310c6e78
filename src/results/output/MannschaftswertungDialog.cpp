/*
 * Provides two modal dialogs for a team ranking. TTeamwertVormaske asks for run, selection size,
 * ranking basis and groupings; TTeamwertung shows teams with their members as a tree of check
 * boxes. LoadTeamwertWahl collects the lists and preselections, the first dialog's constructor
 * puts them into combos, and Options() and Selektion() read the widgets back. In the second dialog
 * m_auswahl holds the ticks and the tree only mirrors them: a click goes into the model first,
 * then the whole tree is redrawn from it. Both dialogs set m_result before they accept or reject,
 * so it is valid as soon as the dialog ends.
 */
#include "results/output/MannschaftswertungDialog.h"

#include "core/Bewerbsart.h"
#include "core/ui/DialogKeys.h"
#include "core/ui/GruppierungCombo.h"
#include "platform/UserDialogs.h"
#include "timing/Startliste.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>

#include <algorithm>

namespace {

// The preselection by competition type; the team grouping first where the list offers it. The
// first entry where the one named is not offered.
TGruppierung teamVorwahl(const std::vector<TGruppierung> &l, int typ, bool mannschaft)
{
    auto has = [&l](TGruppierung g) { return IsGruppierungIn(l, g); };
    // With an empty list the named grouping comes back although it is not offered, because front()
    // on an empty vector is undefined.
    auto oderErste = [&](TGruppierung g) { return has(g) || l.empty() ? g : l.front(); };
    // The order of these tests decides: an offered team grouping wins over the competition type,
    // but only where the caller passes mannschaft as true.
    if (mannschaft && has(TGruppierung::Mannschaftsgruppe))
        return TGruppierung::Mannschaftsgruppe;
    if (IsFISArt(typ))
        return l.empty() ? TGruppierung::Keine : l.front();
    if (IsVerbandsartMitPunkten(typ))
        return oderErste(TGruppierung::Kategorie);
    // For the remaining types the group comes first, then the class, then whatever the list starts
    // with.
    if (has(TGruppierung::Gruppe))
        return TGruppierung::Gruppe;
    return oderErste(TGruppierung::Klasse);
}

QPushButton *button(const QString &text, QWidget *parent, bool bold)
{
    auto *b = new QPushButton(text, parent);
    // Push buttons in a QDialog are auto-default by default, so Enter in an input field would
    // otherwise press one of them.
    b->setAutoDefault(false);
    if (bold) {
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
    }
    return b;
}

} // namespace

TTeamwertWahl LoadTeamwertWahl(const TRanglisteKontext &k)
{
    TTeamwertWahl w;
    // The overall list has to stay entry 0. Run n then sits at index n, and the combo index can be
    // used directly as the run number: with two finished runs the entries are overall, 1, 2.
    w.durchgaenge << GesamtlisteText;
    w.pruefung = ListenPruefung(k.pruef);
    // When the checks fail, the caller gets the check result and the overall entry only; the
    // grouping lists stay empty.
    if (!w.pruefung.checksPassed)
        return w;
    TRanglisteWahl r;
    LoadRanglisteGruppierungen(k, r);
    const int typ = k.pruef.typ;
    w.gruppierungen = r.gruppierungen;
    w.rennpunkteGruppierungen = r.rennpunkteGruppierungen;
    // The two lists share the preselection rule but not the flag: race points never prefer the
    // team grouping as such, since false skips that first test.
    w.gruppierung = teamVorwahl(w.gruppierungen, typ, true);
    w.rennpunkteGruppierung = teamVorwahl(w.rennpunkteGruppierungen, typ, false);
    w.berechnungsschema = IsVereinsart(typ) ? 1 : 0;
    for (int n = 1; n <= w.pruefung.maxFinishedRun; ++n)
        w.durchgaenge << QString::number(n);
    return w;
}

// Turns the typed text into a count, with 0 for anything that is not a positive number: " 12 "
// gives 12, while an empty text, "abc", "-3" or a number too large for int give 0.
int SelektionAnzahl(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok && n > 0 ? n : 0;
}

// ---------------------------------------------------------------------------------------------

TTeamwertVormaske::TTeamwertVormaske(const TRanglisteKontext &k, QWidget *parent) : QDialog(parent), m_k(k)
{
    setWindowTitle(TeamwertVormaskeCaption());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_wahl = LoadTeamwertWahl(k);

    auto *grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    int row = 0;
    // Adds one labelled row and returns the label, so that Aktualisieren can later grey it out
    // with its combo. The buddy link makes the & letter in the label jump to the field. Without a
    // trailing text the field spans two columns. The captured row counter ends on the free row
    // that the buttons use.
    auto add = [&](const QString &label, QWidget *w, const QString &after = QString()) {
        auto *l = new QLabel(label, this);
        l->setBuddy(w);
        grid->addWidget(l, row, 0);
        grid->addWidget(w, row, 1, 1, after.isEmpty() ? 2 : 1);
        if (!after.isEmpty())
            grid->addWidget(new QLabel(after, this), row, 2);
        ++row;
        return l;
    };
    cbbDurchgang = new QComboBox(this);
    add(tr("&Durchgang:"), cbbDurchgang);
    edtSelektieren = new QLineEdit(this);
    edtSelektieren->setMaxLength(4);
    // The pattern also accepts an empty field; otherwise editingFinished would not fire for it and
    // the text could not be turned into 0.
    edtSelektieren->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), edtSelektieren));
    add(tr("&Selektion der ersten"), edtSelektieren, tr("(in jeder Mannschaft)"));
    cbbDruckart = new QComboBox(this);
    add(tr("&Auswertung nach:"), cbbDruckart);
    cbbGruppierung = new QComboBox(this);
    add(tr("&Gruppierung nach:"), cbbGruppierung);
    cbbRennpunktePro = new QComboBox(this);
    lblRennpunktePro = add(tr("&Rennpunkte\n     berechnen pro:"), cbbRennpunktePro);
    cbbBerechnungsschema = new QComboBox(this);
    lblBerechnungsschema = add(tr("     berechnen na&ch:"), cbbBerechnungsschema);
    btnSave = button(tr("Weiter (F2)"), this, true);
    btnCancel = button(tr("Abbrechen (Esc)"), this, false);
    grid->addWidget(btnSave, row, 1);
    grid->addWidget(btnCancel, row, 2);

    cbbDurchgang->addItems(m_wahl.durchgaenge);
    cbbDruckart->addItems({tr("Laufzeit"), tr("Rennpunkten")});
    cbbDruckart->setCurrentIndex(0);
    FillGruppierungCombo(cbbGruppierung, m_wahl.gruppierungen, m_wahl.gruppierung);
    FillGruppierungCombo(cbbRennpunktePro, m_wahl.rennpunkteGruppierungen, m_wahl.rennpunkteGruppierung);
    cbbBerechnungsschema->addItems({tr("F-Wert"), tr("Punktetabelle")});
    cbbBerechnungsschema->setCurrentIndex(m_wahl.berechnungsschema);

    // The signals are connected only after the combos are filled, so filling them does not run the
    // handlers; the call of Aktualisieren below sets the initial state instead.
    connect(cbbDurchgang, &QComboBox::currentIndexChanged, this, [this] { Aktualisieren(); });
    connect(cbbDruckart, &QComboBox::currentIndexChanged, this, [this] { Aktualisieren(); });
    connect(cbbRennpunktePro, &QComboBox::currentIndexChanged, this, [this] {
        // Race points of these Austrian types are per category.
        if (m_k.austrian && (m_k.pruef.typ == BaSchuelerMitPunkten || m_k.pruef.typ == BaSchuelerOhnePunkte)) {
            // findData gives -1 if the category is not offered, which becomes the first entry.
            // Setting the index triggers this handler again, and the comparison ends that second
            // pass.
            const int i = std::max(0, cbbRennpunktePro->findData(int(TGruppierung::Kategorie)));
            if (cbbRennpunktePro->currentIndex() != i)
                cbbRennpunktePro->setCurrentIndex(i);
        }
    });
    // Shows the number that will really be used: "007" becomes 7 and an empty field becomes 0.
    connect(edtSelektieren, &QLineEdit::editingFinished, this,
            [this] { edtSelektieren->setText(QString::number(SelektionAnzahl(edtSelektieren->text()))); });
    connect(btnSave, &QPushButton::clicked, this, &TTeamwertVormaske::Weiter);
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        m_result = TModalResult::Cancel;
        reject();
    });
    Aktualisieren();
    // The constructor does not close the dialog on a failed check; it only leaves the reason in
    // m_result.
    if (!m_wahl.pruefung.checksPassed)
        m_result = m_wahl.pruefung.result;
}

// Keeps the dependent fields consistent. Race points exist only for the overall list, so choosing
// run 2 while "Rennpunkten" is set puts the basis back to "Laufzeit" and disables both race point
// rows.
void TTeamwertVormaske::Aktualisieren()
{
    const int durchgang = std::max(0, cbbDurchgang->currentIndex());
    if (durchgang != 0 && cbbDruckart->currentIndex() != 0) {
        // The combo's own change signal would call this method again in the middle of the update.
        const QSignalBlocker block(cbbDruckart);
        cbbDruckart->setCurrentIndex(0);
    } else if (durchgang == 0 && cbbDruckart->currentIndex() < 0) {
        const QSignalBlocker block(cbbDruckart);
        cbbDruckart->setCurrentIndex(m_k.punktewertung ? 1 : 0);
    }
    const bool rennpunkte = durchgang == 0 && cbbDruckart->currentIndex() == 1;
    for (QWidget *w : {static_cast<QWidget *>(lblRennpunktePro), static_cast<QWidget *>(cbbRennpunktePro),
                       static_cast<QWidget *>(lblBerechnungsschema), static_cast<QWidget *>(cbbBerechnungsschema)})
        w->setEnabled(rennpunkte);
}

// Reads the widgets at the time of the call, so the dialog must still exist. A combo without a
// selection counts as index 0, or as Keine for a grouping. The selection count is not included; it
// comes from Selektion().
TRanglisteOptions TTeamwertVormaske::Options() const
{
    TRanglisteOptions p;
    p.Durchgang = std::max(0, cbbDurchgang->currentIndex());
    p.Druckart = std::max(0, cbbDruckart->currentIndex());
    p.Gruppierung = GewaehlteGruppierung(cbbGruppierung).value_or(TGruppierung::Keine);
    p.RennpunkteGruppierung = GewaehlteGruppierung(cbbRennpunktePro).value_or(TGruppierung::Keine);
    p.Berechnungsschema = std::max(0, cbbBerechnungsschema->currentIndex());
    return MannschaftErsterLauf(p);
}

int TTeamwertVormaske::Selektion() const { return SelektionAnzahl(edtSelektieren->text()); }

void TTeamwertVormaske::Weiter()
{
    // Moving the focus makes the number field finish its editing when the cursor is still in it.
    btnSave->setFocus();
    // The run list holds only finished runs, and the overall list is always taken.
    edtSelektieren->setText(QString::number(Selektion()));
    m_result = TModalResult::Yes;
    accept();
}

void TTeamwertVormaske::keyPressEvent(QKeyEvent *event)
{
    if (!HandleDialogKey(this, event, focusWidget(), SaveOrCancelKeys(this, btnSave, m_result)))
        QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------

namespace {
// Each row stores its position in m_auswahl.teams and in that team's mitglieder, with -1 as member
// for the team row itself. The order of both vectors must therefore not change while the tree
// exists.
constexpr int RolleTeam = Qt::UserRole;
constexpr int RolleMitglied = Qt::UserRole + 1;
} // namespace

TTeamwertung::TTeamwertung(TMannschaftAuswahl &auswahl, QWidget *parent) : QDialog(parent), m_auswahl(auswahl)
{
    setWindowTitle(TeamwertungCaption());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *grid = new QGridLayout(this);
    tv = new QTreeWidget(this);
    tv->setHeaderHidden(true);
    tv->setIndentation(40);
    tv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tv->setSelectionBehavior(QAbstractItemView::SelectRows);
    tv->setMinimumSize(560, 420);
    auto *lblTv = new QLabel(QStringLiteral("(F9)"), this);
    chkAlleAusgeben = new QCheckBox(tr("&alle ausdrucken"), this);
    btnSave = button(tr("Weiter (F2)"), this, true);
    btnCancel = button(tr("Abbrechen (Esc)"), this, false);
    grid->addWidget(lblTv, 0, 0, 1, 3);
    grid->addWidget(tv, 1, 0, 1, 3);
    grid->addWidget(chkAlleAusgeben, 2, 0);
    grid->addWidget(btnSave, 2, 1);
    grid->addWidget(btnCancel, 2, 2);

    // Rows are added in vector order, so the top-level index equals the team index; TeamItem and
    // Abgleichen rely on this.
    for (int t = 0; t < int(m_auswahl.teams.size()); ++t) {
        const TMannschaftKnoten &team = m_auswahl.teams[size_t(t)];
        auto *ti = new QTreeWidgetItem(tv, {team.text});
        ti->setData(0, RolleTeam, t);
        ti->setData(0, RolleMitglied, -1);
        ti->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        for (int m = 0; m < int(team.mitglieder.size()); ++m) {
            auto *mi = new QTreeWidgetItem(ti, {team.mitglieder[size_t(m)].text});
            mi->setData(0, RolleTeam, t);
            mi->setData(0, RolleMitglied, m);
            mi->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        }
    }
    tv->expandAll();
    // Runs before the connection below. It also makes the boxes appear, since a tree item shows
    // none until it has a check state.
    Abgleichen();
    connect(tv, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) {
        if (!m_abgleich)
            Geklickt(item);
    });
    connect(btnSave, &QPushButton::clicked, this, &TTeamwertung::Weiter);
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        m_result = TModalResult::Cancel;
        reject();
    });
}

bool TTeamwertung::AlleAusgeben() const { return chkAlleAusgeben->isChecked(); }

QTreeWidgetItem *TTeamwertung::TeamItem(int team) const { return tv->topLevelItem(team); }

// Writes the clicked state into the model, lets Klick apply its rules for that team and member,
// and then redraws all rows, so that ticks changed by Klick become visible too.
void TTeamwertung::Geklickt(QTreeWidgetItem *item)
{
    const int t = item->data(0, RolleTeam).toInt();
    const int m = item->data(0, RolleMitglied).toInt();
    const bool an = item->checkState(0) == Qt::Checked;
    TMannschaftKnoten &team = m_auswahl.teams[size_t(t)];
    if (m < 0)
        team.checked = an;
    else
        team.mitglieder[size_t(m)].checked = an;
    tv->setCurrentItem(item);
    m_auswahl.Klick(t, m);
    Abgleichen();
}

void TTeamwertung::Abgleichen()
{
    // setCheckState emits itemChanged for every row that changes. While this flag is set, the
    // handler ignores those signals; without it each one would be treated as a click.
    m_abgleich = true;
    const auto state = [](bool b) { return b ? Qt::Checked : Qt::Unchecked; };
    for (int t = 0; t < int(m_auswahl.teams.size()); ++t) {
        const TMannschaftKnoten &team = m_auswahl.teams[size_t(t)];
        QTreeWidgetItem *ti = tv->topLevelItem(t);
        ti->setCheckState(0, state(team.checked));
        for (int m = 0; m < int(team.mitglieder.size()); ++m)
            ti->child(m)->setCheckState(0, state(team.mitglieder[size_t(m)].checked));
    }
    m_abgleich = false;
}

void TTeamwertung::Weiter()
{
    // A result of 0 or more is the index of the offending team. Its row is selected, the message
    // is shown, and the dialog stays open for correction.
    const int ungleich = m_auswahl.UngleicheMannschaft();
    if (ungleich >= 0) {
        tv->setCurrentItem(TeamItem(ungleich));
        UserDialogs::message(UngleicheMannschaftenText(), UserDialogs::Icon::Error);
        tv->setFocus();
        return;
    }
    if (m_auswahl.IrgendeineMannschaft()) {
        m_result = TModalResult::Yes;
        accept();
    } else {
        // Continuing with no team chosen ends the dialog just like Abbrechen, so a caller sees Yes
        // only when there is something to rank.
        m_result = TModalResult::Cancel;
        reject();
    }
}

void TTeamwertung::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    tv->setFocus();
}

void TTeamwertung::keyPressEvent(QKeyEvent *event)
{
    // F9 is handled ahead of the shared dialog keys and returns to the tree from the check box or
    // the buttons.
    if (event->key() == Qt::Key_F9) {
        tv->setFocus();
        return;
    }
    if (!HandleDialogKey(this, event, focusWidget(), SaveOrCancelKeys(this, btnSave, m_result)))
        QDialog::keyPressEvent(event);
}
