/*
 * Loads the entry fees into a vector, lets a grid of line editors change them and writes the
 * changed ones back. Element 0 is the competition's own fee, the rest are classes. Typed text goes
 * through SetEditText into FKlassen, and ShowRow puts the formatted fee back into the grid. Saving
 * hands the vector to SpeichereNenngeld, which finds changes by comparing nenngeld with geladen.
 * m_zeile follows the focus and stays set when a button is clicked, so that the fee to copy to the
 * other rows is known.
 */
#include "registration/Nenngeld.h"

#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/ResourceStrings.h"
#include "platform/Format.h"
#include "platform/UserDialogs.h"
#include "registration/StammAbgleich.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include <cmath>

namespace Nenngeld {

namespace {

// Rounds instead of truncating, because many decimals have no exact double; 12.5 becomes 125000.
// Loading and the later comparison with the file both use it, so equal fees compare equal.
qint64 FeeOf(const QVariant &v) { return std::max<qint64>(0, std::llround(VarToCurrNull(v) * 10000.0)); }

} // namespace

std::vector<TKlasse> LadeNenngeld(const QSqlDatabase &db, const TBewerb &bewerb)
{
    std::vector<TKlasse> out;
    TKlasse ohne;
    ohne.klname = LoadStr(Msg::OhneAngabe);
    // Equal values in nenngeld and geladen mean unchanged. The id stays 0, which SpeichereNenngeld
    // uses in the key of the competition's fee.
    ohne.nenngeld = ohne.geladen = std::max<qint64>(0, bewerb.nenngeld);
    out.push_back(ohne);
    QSqlQuery q =
        DbExec(db, QStringLiteral("SELECT id, klname, geschlecht, bis_jahrgang, nenngeld FROM tblKlasse ORDER BY id"));
    while (DbNext(q)) {
        TKlasse k;
        k.id = VarToIntNull(q.value(0));
        k.klname = VarToStrNull(q.value(1));
        k.geschlecht = VarToStrNull(q.value(2));
        k.bis_jahrgang = VarToIntNull(q.value(3));
        k.nenngeld = k.geladen = FeeOf(q.value(4));
        out.push_back(k);
    }
    return out;
}

bool ParseNenngeld(const QString &text, qint64 &out)
{
    QString s = text.trimmed();
    // Blanks inside the number go as well: "1 250,5" is read as 1250.5 and gives 12505000.
    s.remove(QLatin1Char(' '));
    double d = 0;
    // The isfinite test is needed because NaN would pass both comparisons.
    if (!ParseDecimal(s, d) || !std::isfinite(d) || d < 0 || d > NenngeldHoechstens)
        return false;
    // Further decimals are rounded: 1,23456 gives 12346.
    out = std::llround(d * 10000.0);
    return true;
}

QString NenngeldText(qint64 fee, bool editor)
{
    // Fee 125000 becomes "12,50" for the editor and " 12,50", padded to six characters, otherwise.
    return Format(editor ? QStringLiteral("%.2f") : QStringLiteral("%6.2f"), {double(fee) / 10000.0})
        .replace(QLatin1Char('.'), QLatin1Char(','));
}

void AlleGleich(std::vector<TKlasse> &klassen, int zeile)
{
    if (zeile < 0 || zeile >= int(klassen.size()))
        return;
    // Row 0 takes the fee too. geladen is left alone, so rows that already had this fee still
    // count as unchanged when saving.
    const qint64 fee = klassen[size_t(zeile)].nenngeld;
    for (TKlasse &k : klassen)
        k.nenngeld = fee;
}

bool SpeichereNenngeld(const QSqlDatabase &db, TBewerb &bewerb, const std::vector<TKlasse> &klassen,
                       const TBefehlsKontext &c)
{
    const qint64 vorher = bewerb.nenngeld;
    DbChangeOptions options;
    options.boxName = LoadStr(Msg::DlgNenngeld);
    // Runs parallel to klassen: abgleichen enters its decision per row and the schreiben callback
    // acts on it, so it must run after abgleichen.
    std::vector<bool> schreiben(klassen.size(), false);
    TStammSpeichern s;
    s.lesen = [&] {
        TStammStand stand;
        // Classes are keyed {0, id} and the competition {1, 0}, so no class id can collide with
        // the competition's entry.
        QSqlQuery q = DbExec(db, QStringLiteral("SELECT id, nenngeld FROM tblKlasse"));
        while (DbNext(q))
            stand[{0, VarToIntNull(q.value(0))}] = {FeeOf(q.value(1))};
        stand[{1, 0}] = {FeeOf(DbScalar(db, QStringLiteral("SELECT nenngeld FROM tblBewerb LIMIT 1")))};
        return stand;
    };
    s.abgleichen = [&](const TStammStand &stand) {
        const auto anzeige = [](size_t, const QVariant &v) { return QVariant(NenngeldText(v.toLongLong()).trimmed()); };
        for (size_t i = 0; i < klassen.size(); ++i) {
            const TKlasse &k = klassen[i];
            // Cleared first, so that each early exit below leaves the row unwritten.
            schreiben[i] = false;
            // A fee the user did not change is left to the file, even if it has a new value there.
            if (k.nenngeld == k.geladen)
                continue;
            // Row 0 is recognised by its position and looked up under {1, 0}; its id is 0.
            const auto it = stand.find({i == 0 ? 1 : 0, k.id});
            // A fee alone brings no class back.
            if (it == stand.end()) {
                UserDialogs::showInfo(
                    LoadStrFmt(Msg::NenngeldKlasseGeloescht, {LoadStrFmt(Msg::WasKlasse, {k.klname})}));
                continue;
            }
            // Hands over three values: as loaded, as wanted and as now in the file. With 100000
            // loaded, 125000 typed and 110000 in the file, both sides have changed it. Only the
            // answer Aendern gets the row written.
            const TZeilenEntscheid e =
                EntscheideZeile(TZeilenArt::Gespeichert, LoadStrFmt(Msg::WasKlasse, {k.klname}),
                                {{LoadStr(Msg::SpalteNenngeld), k.geladen, k.nenngeld, {}}}, &it->second, anzeige);
            schreiben[i] = e.aktion == TZeilenEntscheid::Aendern;
        }
    };
    s.schreiben = [&] {
        // The test for empty comes first, because schreiben[0] does not exist without rows.
        if (!klassen.empty() && schreiben[0]) {
            bewerb.nenngeld = klassen.front().nenngeld;
            // Its own transaction becomes a savepoint of this one.
            bewerb.WriteData(c);
        }
        QSqlQuery upd(db);
        upd.prepare(QStringLiteral("UPDATE tblKlasse SET nenngeld=? WHERE id=?"));
        // Starts at 1, since row 0 is stored in the competition record above.
        for (size_t i = 1; i < klassen.size(); ++i) {
            if (!schreiben[i])
                continue;
            // Back to currency units for the database: 125000 is bound as 12.5.
            upd.bindValue(0, double(klassen[i].nenngeld) / 10000.0);
            upd.bindValue(1, klassen[i].id);
            DbExec(upd);
        }
    };
    const bool ok = StammSpeichern(db, QStringLiteral("Nenngeld.SaveData"), options, s);
    // The file was rolled back; the record in memory must not keep a fee the file lacks.
    if (!ok)
        bewerb.nenngeld = vorher;
    return ok;
}

} // namespace Nenngeld

using namespace Nenngeld;

namespace {

// The keypad flag is not among them, so Enter on the number pad works like the main one.
constexpr Qt::KeyboardModifiers kNenngeldShiftState = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
// Columns before this one hold read-only items, which makes it the bound of the loop that creates
// them.
constexpr int kFeeColumn = 3;

} // namespace

// The fees are read in the initialiser list, because the grid is sized from FKlassen. bewerb is
// kept by reference and must outlive the dialog.
TNenngeld::TNenngeld(const QSqlDatabase &db, TBewerb &bewerb, const TBefehlsKontext &c, QWidget *parent)
    : QDialog(parent), m_db(db), m_bewerb(bewerb), m_c(c), FKlassen(LadeNenngeld(db, bewerb))
{
    setWindowTitle(LoadStr(Msg::DlgNenngeld));
    StringGrid1 = new QTableWidget(int(FKlassen.size()), 4, this);
    StringGrid1->setHorizontalHeaderLabels({LoadStr(Msg::SpalteKlassenname), LoadStr(Msg::SpalteKategorie),
                                            LoadStr(Msg::SpalteJahrgang), LoadStr(Msg::SpalteNenngeld)});
    QFont bold = StringGrid1->horizontalHeader()->font();
    bold.setBold(true);
    StringGrid1->horizontalHeader()->setFont(bold);
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid1->horizontalHeader()->setSectionsClickable(false);
    // At least as wide as the bold heads.
    const QFontMetrics heads(bold);
    // Lower limits, less one pixel: the third column starts from 69, but a head 70 pixels wide
    // needs 70 + 16 = 86 and gets it.
    const int widths[4] = {253, 80, 70, 70};
    for (int c = 0; c < 4; ++c)
        StringGrid1->setColumnWidth(
            c, std::max(widths[c] - 1, heads.horizontalAdvance(StringGrid1->horizontalHeaderItem(c)->text()) + 16));
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(22);
    // The table itself neither edits, selects nor takes focus, which leaves keyboard work to the
    // line editors.
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionMode(QAbstractItemView::NoSelection);
    StringGrid1->setFocusPolicy(Qt::NoFocus);
    for (int r = 0; r < int(FKlassen.size()); ++r) {
        for (int c = 0; c < kFeeColumn; ++c) {
            auto *item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsEnabled);
            item->setTextAlignment(c == 0 ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::Alignment(Qt::AlignCenter));
            StringGrid1->setItem(r, c, item);
        }
        // The editor is always there: one per row.
        auto *edit = new QLineEdit(StringGrid1);
        edit->setAlignment(Qt::AlignRight);
        edit->setFrame(false);
        // Lets "12,5" and "1 250," through but neither "12345" nor a minus sign. "9999,999" passes
        // here and is refused by ParseNenngeld. The empty text matches too, so leaving an emptied
        // editor still emits editingFinished and ShowRow restores the fee.
        edit->setValidator(
            // At most the four places before the separator that the highest fee has.
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("( *[0-9]){0,4} *([.,][0-9 ]*)?")),
                                            edit));
        // The dialog must see focus and Enter before the editor handles them.
        edit->installEventFilter(this);
        // Ties the editor to its row; eventFilter and NextRowOrSave read it back.
        edit->setProperty("zeile", r);
        // textEdited is emitted for the user's typing but not for setText, so showing a formatted
        // fee does not mark the dialog as modified.
        connect(edit, &QLineEdit::textEdited, this, [this, r](const QString &t) { SetEditText(r, t); });
        connect(edit, &QLineEdit::editingFinished, this, [this, r] { ShowRow(r); });
        StringGrid1->setCellWidget(r, kFeeColumn, edit);
        // Needs the items and the editor of the row in place, as it writes into them.
        ShowRow(r);
    }

    btnSave = new QPushButton(tr("Speichern (F2)"), this);
    QFont bf = btnSave->font();
    bf.setBold(true);
    btnSave->setFont(bf);
    btnCancel = new QPushButton(tr("Verwerfen (Esc)"), this);
    btnAlleGleich = new QPushButton(tr("Alle gleich setzen (F10)"), this);
    for (QPushButton *b : {btnSave, btnCancel, btnAlleGleich}) {
        // Otherwise QDialog could let Enter press one of these buttons. Click focus keeps them out
        // of the Tab order.
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::ClickFocus);
    }
    connect(btnSave, &QPushButton::clicked, this, &TNenngeld::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &TNenngeld::btnCancelClick);
    connect(btnAlleGleich, &QPushButton::clicked, this, &TNenngeld::btnAlleGleichClick);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnAlleGleich);
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(StringGrid1);
    layout->addLayout(buttons);
    resize(500, 400);

    if (auto *first = StringGrid1->cellWidget(0, kFeeColumn)) {
        first->setFocus();
        static_cast<QLineEdit *>(first)->selectAll();
    }
}

void TNenngeld::ShowRow(int zeile)
{
    const TKlasse &k = FKlassen[size_t(zeile)];
    StringGrid1->item(zeile, 0)->setText(k.klname);
    StringGrid1->item(zeile, 1)->setText(k.geschlecht);
    StringGrid1->item(zeile, 2)->setText(k.bis_jahrgang ? QString::number(k.bis_jahrgang) : QString());
    auto *edit = static_cast<QLineEdit *>(StringGrid1->cellWidget(zeile, kFeeColumn));
    // An editor that has the focus is refilled only when empty, so text being typed is not
    // rewritten under the cursor.
    if (edit && !edit->hasFocus())
        edit->setText(NenngeldText(k.nenngeld).trimmed());
    else if (edit && edit->text().isEmpty())
        edit->setText(NenngeldText(k.nenngeld, true));
}

void TNenngeld::SetEditText(int zeile, const QString &text)
{
    if (zeile < 0 || zeile >= int(FKlassen.size()))
        return;
    qint64 fee = 0;
    // Text that is no number leaves the fee as it was.
    if (!ParseNenngeld(text, fee))
        return;
    FKlassen[size_t(zeile)].nenngeld = fee;
    // Set even if the same fee is typed again. It governs the question on discarding; what gets
    // stored is decided by comparison with geladen.
    FModified = true;
}

void TNenngeld::SetCurrentRow(int zeile)
{
    // A row outside the grid has no cell widget, so the call does nothing then.
    if (auto *edit = qobject_cast<QLineEdit *>(StringGrid1->cellWidget(zeile, kFeeColumn))) {
        // Set here as well as on FocusIn, since a dialog not yet shown receives no focus event.
        m_zeile = zeile;
        edit->setFocus();
    }
}

void TNenngeld::btnAlleGleichClick()
{
    AlleGleich(FKlassen, m_zeile);
    FModified = true;
    for (int r = 0; r < StringGrid1->rowCount(); ++r) {
        auto *edit = static_cast<QLineEdit *>(StringGrid1->cellWidget(r, kFeeColumn));
        // After F10 the focus may still be in an editor, which then gets the editor format; a
        // click has moved it to the button.
        edit->setText(NenngeldText(FKlassen[size_t(r)].nenngeld, edit->hasFocus()).trimmed());
    }
}

void TNenngeld::btnSaveClick()
{
    // Failed or not, the dialog closes with OK.
    SpeichereNenngeld(m_db, m_bewerb, FKlassen, m_c);
    accept();
}

void TNenngeld::btnCancelClick()
{
    if (FModified && !UserDialogs::askYesNo(LoadStr(Msg::WirklichAbbrechen), true))
        return;
    // Set once the question is settled, so that a reject() arriving while the dialog closes does
    // not ask again.
    m_discardQuietly = true;
    QDialog::reject();
}

// QDialog calls this for Esc, which therefore asks the same question as the button.
void TNenngeld::reject()
{
    if (m_discardQuietly) {
        QDialog::reject();
        return;
    }
    btnCancelClick();
}

void TNenngeld::closeEvent(QCloseEvent *event)
{
    // The title-bar button discards without asking.
    m_discardQuietly = true;
    // The base class calls the virtual reject(), which would ask if the flag were not set before.
    QDialog::closeEvent(event);
}

void TNenngeld::NextRowOrSave()
{
    auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    // With the focus outside an editor the row counts as 0, so the step goes to row 1.
    const int zeile = edit ? edit->property("zeile").toInt() : 0;
    // With three rows, Enter in row 2 finds 3 < 3 false and moves to the save button; the next
    // Enter saves through keyPressEvent.
    if (zeile + 1 < StringGrid1->rowCount()) {
        auto *next = static_cast<QLineEdit *>(StringGrid1->cellWidget(zeile + 1, kFeeColumn));
        next->setFocus();
        next->setText(NenngeldText(FKlassen[size_t(zeile + 1)].nenngeld, true));
        next->selectAll();
        StringGrid1->scrollToItem(StringGrid1->item(zeile + 1, 0));
    } else {
        btnSave->setFocus();
    }
}

bool TNenngeld::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (auto *edit = qobject_cast<QLineEdit *>(watched)) {
            const int zeile = edit->property("zeile").toInt();
            m_zeile = zeile;
            edit->setText(NenngeldText(FKlassen[size_t(zeile)].nenngeld, true));
            // Queued, because a mouse press that brought the focus is handled after this event and
            // would undo the selection.
            QMetaObject::invokeMethod(edit, &QLineEdit::selectAll, Qt::QueuedConnection);
        }
    } else if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // The text is taken over before the focus moves on. Returning true keeps the key from the
        // editor and from the dialog's own Enter handling.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !(k->modifiers() & kNenngeldShiftState)) {
            if (auto *edit = qobject_cast<QLineEdit *>(watched))
                SetEditText(edit->property("zeile").toInt(), edit->text());
            NextRowOrSave();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TNenngeld::keyPressEvent(QKeyEvent *event)
{
    if (!(event->modifiers() & kNenngeldShiftState)) {
        switch (event->key()) {
        case Qt::Key_F2:
            // Moves the focus out of the editor first, so its closing signals run before the save.
            btnSave->setFocus();
            btnSaveClick();
            return;
        case Qt::Key_F10: btnAlleGleichClick(); return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter saves only from this button; elsewhere it goes on to QDialog.
            if (focusWidget() == btnSave) {
                btnSaveClick();
                return;
            }
            break;
        default: break;
        }
    }
    QDialog::keyPressEvent(event);
}
