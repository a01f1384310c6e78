/*
 * Reads ID numbers from text, looks them up in tblTeilnehmer, and sets one discipline's takes-part
 * column to 0 for those that have it set. The free functions hold the parsing and the database
 * work; the dialog only drives them. Text passes through ParseIdListe, then either one look-up or
 * a check of the whole list, and both ways end in DeaktiviereIdListe. The dialog keeps the last
 * number found in FIdNr and its person in m_gefunden, so edtIDNrExit has to run before
 * btnLoeschenClick can take out a single participant.
 */
#include "registration/TeilnehmerDaten.h"
#include "registration/DeaktivierenNachID.h"

#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/ResourceStrings.h"
#include "platform/UserDialogs.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace {

// The keypad modifier is left out on purpose: Enter on the number pad carries it and must still
// count as a plain key in keyPressEvent.
constexpr Qt::KeyboardModifiers kShiftState = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

// A column name cannot be bound as an SQL parameter, so it is joined into the statement text; it
// may only come from this fixed table, not from input.
const QString &Spalte(int disziplin) { return AktivColumns[DisziplinSlot(disziplin)]; }

QString Joined(const QList<int> &ids)
{
    QStringList s;
    for (int id : ids)
        s << QString::number(id);
    return s.join(QStringLiteral(", "));
}

} // namespace

std::vector<TDeaktivPerson> DeaktivierteTeilnehmer(const QSqlDatabase &db, int disziplin)
{
    std::vector<TDeaktivPerson> out;
    // A NULL flag takes no part either.
    QSqlQuery q = DbExec(db,
                         QStringLiteral("SELECT id, nation, code, nachname, vorname FROM tblTeilnehmer WHERE "
                                        "COALESCE(")
                             + Spalte(disziplin) + QStringLiteral(",0)=0 ORDER BY nation, nachname, vorname, id"));
    // The order of the values must match both the SELECT and the field order of TDeaktivPerson,
    // which is filled by position.
    while (DbNext(q))
        out.push_back({VarToIntNull(q.value(0)), VarToStrNull(q.value(1)), VarToStrNull(q.value(2)),
                       VarToStrNull(q.value(3)), VarToStrNull(q.value(4))});
    return out;
}

// An unknown id gives back the default result, with gefunden false and an empty person, so callers
// must test gefunden before they use the rest.
TIdSuche SucheTeilnehmerNachId(const QSqlDatabase &db, int disziplin, int id)
{
    TIdSuche r;
    QSqlQuery q = DbExec(db,
                         QStringLiteral("SELECT nation, code, nachname, vorname, ") + Spalte(disziplin)
                             + QStringLiteral(" FROM tblTeilnehmer WHERE id=?"),
                         {id});
    if (!DbNext(q))
        return r;
    r.gefunden = true;
    // The flag is column 4 because it follows the four person fields; a participant whose flag is
    // NULL is meant to count as inactive, as in DeaktivierteTeilnehmer.
    r.aktiv = VarToBoolNull(q.value(4));
    r.person = {id, VarToStrNull(q.value(0)), VarToStrNull(q.value(1)), VarToStrNull(q.value(2)),
                VarToStrNull(q.value(3))};
    return r;
}

// "12, 7;12 abc 0" splits into 12, 7, 12, abc and 0, which gives ids {12, 7} and ungueltig {abc,
// 0}. Empty text gives two empty lists.
TIdListe ParseIdListe(const QString &text)
{
    TIdListe r;
    std::set<int> seen;
    static const QRegularExpression sep(QStringLiteral("[\\s,;]+"));
    static const QRegularExpression zahl(QStringLiteral("^[0-9]{1,5}$"));
    for (const QString &t : text.split(sep, Qt::SkipEmptyParts)) {
        // The five-digit limit keeps toInt from overflowing. Whatever fails the pattern becomes 0
        // and is rejected together with a typed 0; "00012" passes and is the same number as "12".
        const int n = zahl.match(t).hasMatch() ? t.toInt() : 0;
        if (n <= 0) {
            r.ungueltig << t;
            continue;
        }
        // The set only detects repeats; the list keeps the order of entry, which a set alone would
        // lose.
        if (seen.insert(n).second)
            r.ids << n;
    }
    return r;
}

TDeaktivierung PruefeIdListe(const QSqlDatabase &db, int disziplin, const QList<int> &ids)
{
    TDeaktivierung r;
    for (int id : ids) {
        // The nested choice picks one of the three lists by reference, so an id lands in exactly
        // one of them. Here deaktiviert means "would be taken out", since nothing has been written
        // yet.
        const TIdSuche s = SucheTeilnehmerNachId(db, disziplin, id);
        (!s.gefunden ? r.unbekannt : s.aktiv ? r.deaktiviert : r.bereitsInaktiv) << id;
    }
    return r;
}

TDeaktivierung DeaktiviereIdListe(const QSqlDatabase &db, int disziplin, const QList<int> &ids)
{
    TDbTransaction tx(db);
    // The check runs inside the transaction and its result decides which rows are updated, so the
    // lists returned describe this very change. Unknown and already inactive ids cause no update.
    const TDeaktivierung r = PruefeIdListe(db, disziplin, ids);
    TDbStatement update(
        db, QStringLiteral("UPDATE tblTeilnehmer SET ") + Spalte(disziplin) + QStringLiteral("=0 WHERE id=?"));
    for (int id : r.deaktiviert)
        update.Run({id});
    // An exception from an update leaves the function before this point, so a partly processed
    // list is not committed.
    tx.Commit();
    return r;
}

// ---- the dialog ---------------------------------------------------------------------------------

TDeaktivierenNachID::TDeaktivierenNachID(const QSqlDatabase &db, int disziplin, QWidget *parent)
    : QDialog(parent), m_db(db), m_disziplin(disziplin)
{
    setWindowTitle(LoadStr(Msg::DlgDeaktivierenNachID));

    auto *lblListe = new QLabel(tr("bereits deaktivierte Teilnehmer (F9):"), this);
    lvOnline = new QTableWidget(0, 4, this);
    lvOnline->setHorizontalHeaderLabels(
        {LoadStr(Msg::SpalteIDNr), LoadStr(Msg::SpalteNation), LoadStr(Msg::SpalteCode), LoadStr(Msg::SpalteName)});
    lvOnline->verticalHeader()->hide();
    lvOnline->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvOnline->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvOnline->setSelectionMode(QAbstractItemView::SingleSelection);
    lvOnline->setFocusPolicy(Qt::ClickFocus);
    lvOnline->horizontalHeader()->setStretchLastSection(true);
    // Wide enough for five digits, the longest number ParseIdListe accepts.
    lvOnline->setColumnWidth(0, fontMetrics().horizontalAdvance(QStringLiteral("55555")) + 10);
    lvOnline->setColumnWidth(1, fontMetrics().horizontalAdvance(QStringLiteral("Nation")) + 15);
    lvOnline->setColumnWidth(2, fontMetrics().horizontalAdvance(QStringLiteral("W12345678")) + 15);

    edtIDNr = new QLineEdit(this);
    edtIDNr->installEventFilter(this);
    auto *lblId = new QLabel(tr("ID&Nr:"), this);
    lblId->setBuddy(edtIDNr);
    // These fields only display the look-up's result; without focus they stay out of the Tab
    // order, so Tab leads from the ID field to the button.
    auto readOnly = [this] {
        auto *e = new QLineEdit(this);
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        QFont f = e->font();
        f.setBold(true);
        e->setFont(f);
        e->setBackgroundRole(QPalette::Button);
        return e;
    };
    edtNation = readOnly();
    edtCode = readOnly();
    edtName = readOnly();
    btnLoeschen = new QPushButton(tr("Deaktivieren (F4)"), this);
    btnLoeschen->setEnabled(false);
    // Enter is handled in keyPressEvent, which looks the number up first; an auto-default button
    // would let the dialog click it directly.
    btnLoeschen->setAutoDefault(false);
    btnCancel = new QPushButton(tr("Schließen (Esc)"), this);
    btnCancel->setFocusPolicy(Qt::ClickFocus);
    btnCancel->setAutoDefault(false);
    connect(btnLoeschen, &QPushButton::clicked, this, &TDeaktivierenNachID::btnLoeschenClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *fields = new QGridLayout;
    fields->addWidget(lblId, 0, 0);
    fields->addWidget(edtIDNr, 0, 1);
    fields->addWidget(new QLabel(tr("Nation"), this), 1, 0);
    fields->addWidget(edtNation, 1, 1);
    fields->addWidget(new QLabel(tr("Code"), this), 2, 0);
    fields->addWidget(edtCode, 2, 1);
    fields->addWidget(new QLabel(tr("Name"), this), 3, 0);
    fields->addWidget(edtName, 3, 1);
    fields->addWidget(btnLoeschen, 4, 0);
    fields->addWidget(btnCancel, 4, 1, Qt::AlignRight);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblListe);
    layout->addWidget(lvOnline, 1);
    layout->addLayout(fields);
    resize(520, 420);

    // Tested only after the widgets exist, so the public pointers are valid in a refused dialog
    // too. The list stays empty then, and the caller has to ask Refused() before showing the
    // dialog.
    if (AktiveTeilnehmer(db, disziplin) == 0) {
        UserDialogs::showInfo(LoadStr(Msg::KeineAktivenTeilnehmer));
        m_refused = true;
        return;
    }
    for (const TDeaktivPerson &p : DeaktivierteTeilnehmer(db, disziplin))
        AddRow(p);
    edtIDNr->setFocus();
}

void TDeaktivierenNachID::AddRow(const TDeaktivPerson &p)
{
    // Persons and table rows grow together, so row r shows FPersonen[r]; sorting or removing rows
    // in only one of them would break that.
    FPersonen.push_back(p);
    const int r = lvOnline->rowCount();
    lvOnline->insertRow(r);
    const QString texte[4] = {QString::number(p.id), p.nation, p.code, p.nachname + QStringLiteral(", ") + p.vorname};
    for (int c = 0; c < 4; ++c) {
        auto *item = new QTableWidgetItem(texte[c]);
        if (c == 0)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lvOnline->setItem(r, c, item);
    }
}

// Leaves FIdNr alone. Callers must reset it as well, or edtIDNrExit would take the same number as
// already shown and leave the fields empty.
void TDeaktivierenNachID::ClearFields()
{
    edtNation->clear();
    edtCode->clear();
    edtName->clear();
    btnLoeschen->setEnabled(false);
}

// Ends in one of five ways: invalid parts, a list, an empty field, an unknown number or a
// participant shown. Only a list or an active participant leaves the button enabled.
void TDeaktivierenNachID::edtIDNrExit()
{
    const QString text = edtIDNr->text().trimmed();
    const TIdListe liste = ParseIdListe(text);
    if (!liste.ungueltig.isEmpty()) {
        FIdNr = 0;
        ClearFields();
        UserDialogs::showWarning(LoadStrFmt(Msg::IdListeUngueltig, {liste.ungueltig.join(QStringLiteral(", "))}));
        edtIDNr->setFocus();
        return;
    }
    // The numbers are not looked up here; unknown ones come to light in DeaktiviereListe. "12 12"
    // holds one distinct id and takes the single path below.
    if (liste.ids.size() > 1) {
        // A pasted list: deactivated as a whole by F4.
        FIdNr = 0;
        ClearFields();
        edtName->setText(tr("%1 Identnummern").arg(liste.ids.size()));
        btnLoeschen->setEnabled(true);
        return;
    }
    const int n = liste.ids.isEmpty() ? 0 : liste.ids.first();
    if (n == 0) {
        FIdNr = 0;
        ClearFields();
        return;
    }
    // The fields already show this number, so leaving the field again neither queries nor repeats
    // the message about an inactive participant.
    if (n == FIdNr)
        return;
    const TIdSuche s = SucheTeilnehmerNachId(m_db, m_disziplin, n);
    if (!s.gefunden) {
        FIdNr = 0;
        ClearFields();
        UserDialogs::showWarning(LoadStrFmt(Msg::KeineGueltigeIdentnummer, {n}));
        edtIDNr->setFocus();
        return;
    }
    edtNation->setText(s.person.nation);
    edtCode->setText(s.person.code);
    edtName->setText(s.person.nachname + QStringLiteral(", ") + s.person.vorname);
    // Kept so that btnLoeschenClick can add the row without a second query.
    m_gefunden = s.person;
    FIdNr = n;
    if (s.aktiv) {
        btnLoeschen->setEnabled(true);
    } else {
        btnLoeschen->setEnabled(false);
        UserDialogs::showInfo(LoadStr(Msg::BereitsDeaktiviert));
        edtIDNr->setFocus();
    }
}

// Checks, asks if some numbers are unknown, then writes. False means the user declined or the
// change failed, and no row has been added.
bool TDeaktivierenNachID::DeaktiviereListe(const TIdListe &liste)
{
    TDeaktivierung pruefung = PruefeIdListe(m_db, m_disziplin, liste.ids);
    if (!pruefung.unbekannt.isEmpty()
        && !UserDialogs::askYesNo(
            LoadStrFmt(Msg::IdListeUnbekannt, {Joined(pruefung.unbekannt), int(pruefung.deaktiviert.size())}), true))
        return false;
    // Filled inside the lambda and valid only once RunDbChange has succeeded. The rows and the
    // closing message use it rather than pruefung, because the ids are checked again within the
    // transaction.
    TDeaktivierung r;
    if (!RunDbChange(
            m_db, QStringLiteral("DeaktivierenNachID.Deaktivieren"),
            [&] { r = DeaktiviereIdListe(m_db, m_disziplin, liste.ids); }, DbErrorStyle::Report))
        return false;
    for (int id : r.deaktiviert)
        AddRow(SucheTeilnehmerNachId(m_db, m_disziplin, id).person);
    UserDialogs::showInfo(
        LoadStrFmt(Msg::IdListeDeaktiviert, {int(r.deaktiviert.size()), int(r.bereitsInaktiv.size())}));
    return true;
}

void TDeaktivierenNachID::btnLoeschenClick()
{
    if (!btnLoeschen->isEnabled())
        return;
    const TIdListe liste = ParseIdListe(edtIDNr->text());
    // A list is read afresh from the field, while a single participant comes from FIdNr and
    // m_gefunden as the last look-up left them.
    if (liste.ids.size() > 1 && liste.ungueltig.isEmpty()) {
        // Refused or failed: the list stays in the field to be mended.
        if (!DeaktiviereListe(liste))
            return;
    } else {
        if (FIdNr == 0)
            return;
        const int id = FIdNr;
        if (!RunDbChange(
                m_db, QStringLiteral("DeaktivierenNachID.Deaktivieren"),
                [&] { DeaktiviereIdListe(m_db, m_disziplin, {id}); }, DbErrorStyle::Report))
            return;
        AddRow(m_gefunden);
    }
    lvOnline->scrollToBottom();
    if (lvOnline->rowCount() > 0)
        lvOnline->selectRow(lvOnline->rowCount() - 1);
    // Without this reset, entering the same number again would return early in edtIDNrExit instead
    // of reading its new state.
    FIdNr = 0;
    edtIDNr->clear();
    ClearFields();
    edtIDNr->setFocus();
}

void TDeaktivierenNachID::FocusList()
{
    lvOnline->scrollToBottom();
    lvOnline->clearSelection();
    // Taking the focus from the ID field runs its look-up through eventFilter, which may show a
    // message or put the focus back.
    lvOnline->setFocus();
    if (lvOnline->rowCount() > 0)
        lvOnline->selectRow(lvOnline->rowCount() - 1);
}

bool TDeaktivierenNachID::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtIDNr) {
        if (event->type() == QEvent::FocusOut) {
            // A box of the look-up takes the focus too; that is no second leaving.
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                edtIDNrExit();
        } else if (event->type() == QEvent::FocusIn) {
            edtIDNr->selectAll();
        } else if (event->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(event);
            // Backspace, Enter and the like give no printable character and pass, as does Ctrl+V.
            // Returning true swallows the key before the field sees it.
            const QString t = k->text();
            // Typed keys: digits and separators only; a pasted list is checked as a whole.
            if (!(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && t.size() == 1 && t.at(0).isPrint()
                && !t.at(0).isDigit() && !QStringLiteral(" ,;").contains(t.at(0)))
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TDeaktivierenNachID::keyPressEvent(QKeyEvent *event)
{
    if (!(event->modifiers() & kShiftState)) {
        switch (event->key()) {
        case Qt::Key_F4:
            // F4 moves no focus, so the look-up that leaving the field would trigger has to be
            // called here; otherwise the button's state would belong to the previous entry.
            if (edtIDNr->hasFocus() || focusWidget() == nullptr)
                edtIDNrExit();
            if (btnLoeschen->isEnabled())
                btnLoeschenClick();
            else
                edtIDNr->setFocus();
            return;
        case Qt::Key_F9: FocusList(); return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (focusWidget() == btnLoeschen) {
                btnLoeschenClick();
                return;
            }
            if (edtIDNr->hasFocus()) {
                // Moving on to the button fires the look-up once more through eventFilter; for a
                // single number the comparison with FIdNr ends it at once.
                edtIDNrExit();
                if (btnLoeschen->isEnabled())
                    btnLoeschen->setFocus();
                else
                    edtIDNr->setFocus();
                return;
            }
            // Elsewhere Enter acts like Tab, and returning here keeps it from QDialog.
            focusNextChild();
            return;
        default: break;
        }
    }
    // Escape reaches the base class this way and closes the dialog.
    QDialog::keyPressEvent(event);
}
