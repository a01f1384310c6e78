/*
 * Lets the user mark riders of one discipline with star numbers and stores the marks in one go.
 * LeseSternchenListe reads the riders into a TSternchenListe, whose methods keep the stars
 * numbered 1 to anzahl without gaps. TSternchenModel shows that same list by reference, and
 * TSternchen turns buttons and keys into calls on it. A call that changed something is followed by
 * Changed, which resets the model, restores the selection and enables btnSave. That enabled state
 * doubles as the mark of unsaved changes, which saving and cancelling both ask. Stars reach the
 * database through btnSaveClick, which runs SchreibeSternchen within RunDbChange.
 */
#include "registration/Sternchen.h"

#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/ErrorText.h"
#include "core/GlobalVars.h"
#include "core/ResourceStrings.h"
#include "core/ui/DialogKeys.h"
#include "core/ui/Main.h"
#include "platform/UserDialogs.h"
#include "platform/WaitCursor.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using Sternchen::TPerson;

// Stored stars 2, 5 and 9 become 1, 2 and 3. The renumbering happens in memory; the file keeps its
// old numbers until the next save.
void TSternchenListe::Neu(std::vector<TPerson> p)
{
    personen = std::move(p);
    // Stars of riders no longer listed leave gaps; closed up in their order, the next star cannot
    // repeat a number already shown.
    std::vector<TPerson *> starred;
    // The pointers lead into `personen`, so the vector must not grow or shrink until the
    // renumbering is done.
    for (TPerson &x : personen)
        if (x.sstartnr != 0)
            starred.push_back(&x);
    // Stable, so that two riders stored with the same star stay in list order and then get
    // different numbers.
    std::stable_sort(starred.begin(), starred.end(),
                     [](const TPerson *a, const TPerson *b) { return a->sstartnr < b->sstartnr; });
    anzahl = 0;
    for (TPerson *x : starred)
        x->sstartnr = ++anzahl;
}

// A new star goes to the end: without gaps `anzahl` is also the highest star, so after three stars
// the next rider gets 4. A row of -1 (no selection), a row past the end or a rider already starred
// changes nothing.
bool TSternchenListe::Setzen(int row)
{
    if (row < 0 || size_t(row) >= personen.size() || personen[size_t(row)].sstartnr != 0)
        return false;
    personen[size_t(row)].sstartnr = ++anzahl;
    return true;
}

// Taking star 2 from stars 1 to 4 turns 3 into 2 and 4 into 3 and leaves `anzahl` at 3, so Setzen
// can go on with 4.
bool TSternchenListe::Loeschen(int row)
{
    if (row < 0 || size_t(row) >= personen.size())
        return false;
    const int s = personen[size_t(row)].sstartnr;
    if (s <= 0)
        return false;
    --anzahl;
    // The loop below compares with the saved `s`; the cleared rider now has 0 and is not counted
    // down with the others.
    personen[size_t(row)].sstartnr = 0;
    for (TPerson &p : personen)
        if (p.sstartnr > s)
            --p.sstartnr;
    return true;
}

// False when there was no star, so that the dialog does not offer to save an unchanged list.
bool TSternchenListe::AlleLoeschen()
{
    if (anzahl <= 0)
        return false;
    for (TPerson &p : personen)
        p.sstartnr = 0;
    anzahl = 0;
    return true;
}

// The column names depend on the discipline and cannot be bound as values, so they are joined into
// the text; `d` must be a valid index of the column tables. The LEFT JOIN keeps riders whose class
// is missing.
std::vector<TPerson> LeseSternchenListe(const QSqlDatabase &db, const TBewerb &bewerb, int d)
{
    const size_t i = size_t(d);
    // The super combined has a points column of its own, whichever discipline is open.
    const QString punkte = bewerb.supercombi ? QStringLiteral("t.pktesc") : QStringLiteral("t.") + PunkteColumns[i];
    const QString klname = !IsFISArt(bewerb.typ) ? QStringLiteral("kl.klname") : QStringLiteral("t.nation");
    QSqlQuery q =
        DbExec(db,
               QStringLiteral("SELECT t.id, t.") + StartnrColumns[i] + QStringLiteral(", t.nachname, t.vorname, ")
                   + klname + QStringLiteral(", t.") + SStartnrColumns[i] + QStringLiteral(", COALESCE(") + punkte
                   + QStringLiteral(", ") + KeinePunkteText()
                   + QStringLiteral(") FROM tblTeilnehmer t "
                                    "LEFT JOIN tblKlasse kl ON kl.id = t.klasse WHERE t.")
                   + AktivColumns[i] + QStringLiteral(" <> 0 AND t.") + StartnrColumns[i]
                   + QStringLiteral(" IS NOT NULL ORDER BY t.") + StartnrColumns[i]
                   + QStringLiteral(", t.nachname, t.vorname"));
    std::vector<TPerson> out;
    while (DbNext(q)) {
        TPerson p;
        // The fields are read by position, so this order must match the SELECT above.
        p.id = VarToIntNull(q.value(0));
        p.startnr = VarToIntNull(q.value(1));
        p.nachname = VarToStrNull(q.value(2));
        p.vorname = VarToStrNull(q.value(3));
        p.klname = VarToStrNull(q.value(4));
        p.sstartnr = VarToIntNull(q.value(5));
        p.punkte = VarToFloatNull(q.value(6));
        out.push_back(std::move(p));
    }
    return out;
}

// The whole column is cleared first, so stars of riders who are not in `personen`, such as those
// no longer active, vanish too. Without a surrounding transaction, an error between the two steps
// would lose the stored stars.
void SchreibeSternchen(const QSqlDatabase &db, int d, const std::vector<TPerson> &personen)
{
    const QString col = SStartnrColumns[size_t(d)];
    DbExec(db, QStringLiteral("UPDATE tblTeilnehmer SET ") + col + QStringLiteral("=0"));
    TDbStatement update(db, QStringLiteral("UPDATE tblTeilnehmer SET ") + col + QStringLiteral("=? WHERE id=?"));
    for (const TPerson &p : personen)
        if (p.sstartnr != 0)
            update.Run({p.sstartnr, p.id});
}

// ---- the list -------------------------------------------------------------------------------------

class TSternchenModel : public QAbstractTableModel {
public:
    TSternchenModel(const TSternchenListe &liste, QString viertes, QObject *parent)
        : QAbstractTableModel(parent), m_liste(liste), m_viertes(std::move(viertes))
    { }
    // A full reset, because removing one star can renumber many rows. It also drops the view's
    // selection, which Changed therefore puts back.
    void Refresh()
    {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_liste.personen.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 6; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // LoadSStartlist replaces the list before it calls Refresh, so a row the view still knows
        // may be gone.
        if (!index.isValid() || size_t(index.row()) >= m_liste.personen.size())
            return {};
        const TPerson &p = m_liste.personen[size_t(index.row())];
        if (role == Qt::TextAlignmentRole)
            return index.column() == 1 || index.column() == 2 || index.column() == 5
                ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                : QVariant();
        if (role != Qt::DisplayRole)
            return {};
        switch (index.column()) {
        // Star 3 shows as *3*; a rider without a star has an empty cell.
        case 0: return p.sstartnr != 0 ? QStringLiteral("*%1*").arg(p.sstartnr) : QString();
        case 1: return p.startnr != 0 ? QString::number(p.startnr) : QString();
        case 2: return QString::number(p.id);
        case 3: return p.nachname + QStringLiteral(", ") + p.vorname;
        case 4: return p.klname;
        // Missing points show as dashes, others with two decimals and a comma: 12.5 as 12,50.
        default: return IstKeinePunkte(p.punkte) ? QStringLiteral("---") : FormatDecimal(p.punkte, 2, QLatin1Char(','));
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, o, role);
        switch (section) {
        case 0: return LoadStr(Msg::SpalteSternStnr);
        case 1: return LoadStr(Msg::SpalteStnr);
        case 2: return LoadStr(Msg::SpalteIDNr);
        case 3: return LoadStr(Msg::SpalteName);
        case 4: return m_viertes;
        default: return LoadStr(Msg::SpaltePunkte);
        }
    }

private:
    // A reference to the dialog's list: changes need no copying, but the view learns of them
    // through Refresh.
    const TSternchenListe &m_liste;
    QString m_viertes;
};

// ---- the dialog -----------------------------------------------------------------------------------

TSternchen::TSternchen(const QSqlDatabase &db, const TBewerb &bewerb, int d, QWidget *parent)
    : QDialog(parent), FDb(db), FBewerb(bewerb), FDisziplin(d)
{
    setObjectName(QStringLiteral("Sternchen"));
    setWindowTitle(LoadStr(Msg::DlgSternchenfahrer));
    auto *layout = new QVBoxLayout(this);
    Label2 = new QLabel(this);
    lvStart = new QTableView(this);
    lvStart->setObjectName(QStringLiteral("lvStart"));
    Label2->setBuddy(lvStart);
    // The heading follows the same test on the type as the column chosen in LeseSternchenListe;
    // both must change together.
    FModel = new TSternchenModel(FListe, LoadStr(!IsFISArt(bewerb.typ) ? Msg::SpalteKlasse : Msg::SpalteNation), this);
    lvStart->setModel(FModel);
    lvStart->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvStart->setSelectionMode(QAbstractItemView::SingleSelection);
    lvStart->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvStart->verticalHeader()->hide();
    lvStart->setMinimumSize(560, 400);
    layout->addWidget(Label2);
    layout->addWidget(lvStart);
    auto *buttons = new QHBoxLayout;
    const auto button = [&](QPushButton *&b, const char *name, const QString &caption) {
        b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // Otherwise QDialog would let Enter press one of these buttons.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    };
    button(btnSetzen, "btnSetzen", tr("* setzen (F3)"));
    button(btnLoeschen, "btnLoeschen", tr("* löschen (F4)"));
    button(btnAlleLoeschen, "btnAlleLoeschen", tr("alle * löschen (F10)"));
    button(btnSave, "btnSave", tr("Änderungen speichern (F2)"));
    button(btnCancel, "btnCancel", tr("Änderungen verwerfen (Esc)"));
    layout->addLayout(buttons);
    // Disabled means nothing to save; Changed enables it.
    btnSave->setEnabled(false);
    lvStart->installEventFilter(this);
    connect(btnSetzen, &QPushButton::clicked, this, [this] { btnSetzenClick(); });
    connect(btnLoeschen, &QPushButton::clicked, this, [this] { btnLoeschenClick(); });
    connect(btnAlleLoeschen, &QPushButton::clicked, this, [this] { btnAlleLoeschenClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });

    {
        WaitCursor wait;
        LoadSStartlist();
    }
    const int w = fontMetrics().horizontalAdvance(QStringLiteral("55555")) + 10;
    for (int c = 0; c < 3; ++c)
        lvStart->setColumnWidth(c, w);
    // The query delivers the points in any case; they are merely hidden when the competition does
    // not score by points.
    lvStart->setColumnHidden(5, !bewerb.punktewertung);
    lvStart->setColumnWidth(5, fontMetrics().horizontalAdvance(QStringLiteral("9999,99")) + 10);
    lvStart->setColumnWidth(4,
                            !IsFISArt(bewerb.typ) ? 140 : fontMetrics().horizontalAdvance(QStringLiteral("WWW")) + 10);
    lvStart->setColumnWidth(3, 220);
    if (!FListe.personen.empty())
        SelectRow(0);
}

TSternchen::~TSternchen() = default;

// A failed read is reported here and not passed on, so the dialog still opens, with an empty list.
void TSternchen::LoadSStartlist()
{
    try {
        FListe.Neu(LeseSternchenListe(FDb, FBewerb, FDisziplin));
    } catch (const std::exception &e) {
        // The constructor's wait cursor is still set at this point and has to go before the error
        // is reported.
        WaitCursor::resetAll();
        FListe.Neu({});
        ReportDbError(QStringLiteral("Startnr.LoadSStartlist"), MessageOf(e));
    }
    FModel->Refresh();
    UpdateLabel();
}

void TSternchen::UpdateLabel() { Label2->setText(LoadStrFmt(Msg::SternchenfahrerGesetzt, {FListe.anzahl})); }

// -1 when nothing is selected; Setzen, Loeschen and SelectRow each refuse that value.
int TSternchen::SelectedRow() const
{
    const QModelIndexList rows = lvStart->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TSternchen::SelectRow(int row)
{
    if (row >= 0 && row < FModel->rowCount())
        lvStart->selectRow(row);
}

// The row has to be read before Refresh, since the reset clears the selection.
void TSternchen::Changed()
{
    const int row = SelectedRow();
    FModel->Refresh();
    SelectRow(row);
    UpdateLabel();
    btnSave->setEnabled(true);
}

// The focus returns to the list even when nothing changed, so that marking can go on by keyboard.
void TSternchen::btnSetzenClick()
{
    if (FListe.Setzen(SelectedRow()))
        Changed();
    lvStart->setFocus();
}

void TSternchen::btnLoeschenClick()
{
    if (FListe.Loeschen(SelectedRow()))
        Changed();
    lvStart->setFocus();
}

void TSternchen::btnAlleLoeschenClick()
{
    if (FListe.AlleLoeschen())
        Changed();
    lvStart->setFocus();
}

// The save key arrives here without regard to the button, hence the check for unsaved changes.
void TSternchen::btnSaveClick()
{
    if (!btnSave->isEnabled()) {
        lvStart->setFocus();
        return;
    }
    // When storing fails the dialog stays open with its stars, and saving can be tried again.
    if (RunDbChange(FDb, QStringLiteral("SStartnr.Save"), [&] { SchreibeSternchen(FDb, FDisziplin, FListe.personen); }))
        accept();
}

// With unsaved changes the user is asked first; No is preselected, and any answer but Yes keeps
// the dialog open.
void TSternchen::btnCancelClick()
{
    if (btnSave->isEnabled()
        && UserDialogs::message(LoadStr(Msg::AenderungenVerwerfen), UserDialogs::Icon::Question,
                                UserDialogs::Yes | UserDialogs::No, UserDialogs::No)
            != UserDialogs::Yes)
        return;
    // The base class is named on purpose: the dialog's own reject() leads back here and would
    // recurse without end.
    QDialog::reject();
}

// QDialog sends Esc and the closing of the window through reject(), so both ask the same question
// as the button.
void TSternchen::reject() { btnCancelClick(); }

bool TSternchen::eventFilter(QObject *watched, QEvent *event)
{
    // Entering the list selects its first row when none is.
    if (watched == lvStart && event->type() == QEvent::FocusIn && SelectedRow() < 0)
        SelectRow(0);
    // The event is passed on, so the list still gets its focus handling.
    return QDialog::eventFilter(watched, event);
}

void TSternchen::keyPressEvent(QKeyEvent *event)
{
    if (HandleDialogKey(this, event, focusWidget(), {.save = [this] { btnSaveClick(); }}))
        return;
    // Keys with a modifier are left alone; Alt+F4 must close the window and not delete a star.
    if (!(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
        switch (event->key()) {
        case Qt::Key_F3: btnSetzenClick(); return;
        case Qt::Key_F4: btnLoeschenClick(); return;
        case Qt::Key_F10: btnAlleLoeschenClick(); return;
        case Qt::Key_F11:
            lvStart->setFocus();
            if (SelectedRow() < 0)
                SelectRow(0);
            return;
        default: break;
        }
    }
    QDialog::keyPressEvent(event);
}

// The dialog keeps a reference to *Bewerb, so a competition must be open and stay so until exec()
// returns.
void ShowSternchen(TMainForm &form)
{
    TSternchen dialog(DM1->cxnBewerb(), *Bewerb, CurrentDiscipline, &form);
    dialog.exec();
}
