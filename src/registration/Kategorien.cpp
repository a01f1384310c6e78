/*
 * Keeps the categories of tblKategorie in memory while the dialog edits them, and writes them back
 * in one save. TKategorienListe loads the rows, checks each edit and marks deletions;
 * TFormKategorien shows them and hands its two fields to Apply whenever the user leaves a field or
 * a row, or presses a button other than cancel. The list items hold plain pointers to the
 * categories, so the list has to be refilled after one is removed. On saving, the file is read
 * again, Abgleichen decides for each category what may be written, and Schreiben carries out just
 * those decisions. Deletes go first, then inserts and updates in list order.
 */
#include "registration/Kategorien.h"

#include "core/ResourceStrings.h"
#include "registration/import/ImportCommon.h"

#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/ui/DialogKeys.h"
#include "core/ErrorText.h"
#include "platform/Format.h"
#include "platform/UserDialogs.h"

#include <QCollator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Both the set of accepted codes and the order in which New hands them out: A to Z first, then 0
// to 9, so 36 categories at most can be added before New gives up.
const QString Codes = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
// Limits the name field as well as Apply, so a name that reaches Apply by another route is held to
// the same length.
constexpr int MaxKname = 80;

const QString KategorienSelect =
    QStringLiteral("SELECT rowid, kat, kname, sortpos FROM tblKategorie ORDER BY sortpos, kat");

// The fields as the save compares them, read as the dialog loads them.
QVariantList KategorieZeile(const QSqlQuery &q)
{
    // The order code, name, position is a contract: KategorieWerte, the names in Abgleichen and
    // the columns in Schreiben use the same indexes, and index 0 is tested as "the code" when
    // saving. The code is cut to one character.
    return {VarToStrNull(q.value(1)).left(1), VarToStrNull(q.value(2)), VarToFloatNull(q.value(3))};
}

// The current values in the order of KategorieZeile, so that loaded and edited fields can be
// compared index by index.
QVariantList KategorieWerte(const TKategorie &k) { return {k.kat, k.name, k.sortpos}; }

} // namespace

// Turns a typed character into a valid code or a null QChar: 'b' gives 'B', while '-' or 'ä' gives
// null. Callers test with isNull().
QChar KategorieZeichen(QChar typed)
{
    const QChar c = typed.toUpper();
    return Codes.contains(c) ? c : QChar();
}

// ---- the list -------------------------------------------------------------------------------------

void TKategorienListe::Load(const QSqlDatabase &db)
{
    // Frees the categories loaded before, so pointers handed out earlier must not be used after
    // this.
    FCategories.clear();
    QSqlQuery q = DbExec(db, KategorienSelect);
    while (DbNext(q)) {
        auto k = std::make_unique<TKategorie>();
        k->rowid = q.value(0).toLongLong();
        k->geladen = KategorieZeile(q);
        // kat is what the user edits; kat_alt stays at the code in the file, which participants
        // and classes still refer to until the save.
        k->kat = k->kat_alt = k->geladen[0].toString();
        k->name = k->geladen[1].toString();
        k->sortpos = k->geladen[2].toDouble();
        FCategories.push_back(std::move(k));
    }
    FChanged = false;
}

std::vector<TKategorie *> TKategorienListe::InOrder() const
{
    // The pointers stay valid when the list grows, since each category has its own allocation;
    // they end when Delete erases a new category or Load runs again.
    std::vector<TKategorie *> out;
    for (const auto &k : FCategories)
        if (k->status != KatGeloescht)
            out.push_back(k.get());
    // Categories on the same position are ordered by name under German rules, ignoring case, so
    // "Ä" sorts next to "A" and not after "Z". Still equal ones keep their order in the list.
    QCollator collator(QLocale(QLocale::German, QLocale::Germany));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(out.begin(), out.end(), [&](const TKategorie *a, const TKategorie *b) {
        if (a->sortpos != b->sortpos)
            return a->sortpos < b->sortpos;
        return collator.compare(a->name, b->name) < 0;
    });
    return out;
}

TKategorie *TKategorienListe::New()
{
    // Codes of categories marked as deleted are struck out too, as the loop does not look at the
    // status: their rows are still in the file until the save.
    QString frei = Codes;
    int n = 0;
    double s = 0;
    for (const auto &k : FCategories) {
        frei.remove(k->kat);
        s = std::max(s, k->sortpos);
        const QString prefix = LoadStr(Msg::KategorieVorgabename);
        // Finds the highest number behind the default name. With the default name plus 2 and plus
        // 5 present, n is 5 and the new category gets 6; a name with something other than a number
        // behind the prefix counts as 0.
        if (k->name.startsWith(prefix, Qt::CaseInsensitive)) {
            bool ok = false;
            const int number = k->name.mid(prefix.size()).trimmed().toInt(&ok);
            n = std::max(n, ok ? number : 0);
        }
    }
    // Null tells the caller that all codes are taken; nothing has been changed by then.
    if (frei.isEmpty())
        return nullptr;
    auto k = std::make_unique<TKategorie>();
    k->status = KatNeu;
    k->kat = frei.left(1);
    // Never a name in use: the dialog refuses duplicates.
    do
        k->name = LoadStr(Msg::KategorieVorgabename) + QString::number(++n);
    while (std::any_of(FCategories.begin(), FCategories.end(),
                       [&](const auto &o) { return o->status != KatGeloescht && o->name == k->name; }));
    // Goes to the end: with positions 1, 2 and 4 the new one gets 5. Deleted categories stand at
    // -1 and so never raise the maximum, which starts at 0.
    k->sortpos = s + 1;
    FCategories.push_back(std::move(k));
    FChanged = true;
    return FCategories.back().get();
}

QString TKategorienListe::Delete(const QSqlDatabase &db, TKategorie *kategorie)
{
    // An empty return means nothing was refused, also for null or an already deleted category;
    // otherwise the text is the reason to show.
    if (!kategorie || kategorie->status == KatGeloescht)
        return {};
    if (kategorie->status == KatGespeichert) {
        // Asks with kat_alt, because the file knows a renamed category only by its old code. The
        // two counts are added: 3 participants and 1 class refuse the deletion with 4.
        const int n = DbScalar(db,
                               QStringLiteral("SELECT (SELECT COUNT(*) FROM tblTeilnehmer WHERE sex=?) + "
                                              "(SELECT COUNT(*) FROM tblKlasse WHERE geschlecht=?)"),
                               {kategorie->kat_alt, kategorie->kat_alt})
                          .toInt();
        if (n > 0)
            return LoadStrFmt(Msg::KategorieInVerwendung, {kategorie->name, n});
        // A saved category stays in the list so that Schreiben still knows the rowid to delete.
        // Position -1 keeps it out of Entries.
        kategorie->status = KatGeloescht;
        kategorie->sortpos = -1;
    } else {
        // A new category has no row in the file and is destroyed at once; the caller's pointer is
        // dangling from here on.
        FCategories.erase(
            std::find_if(FCategories.begin(), FCategories.end(), [&](const auto &k) { return k.get() == kategorie; }));
    }
    FChanged = true;
    return {};
}

TKatAntwort TKategorienListe::Apply(TKategorie *kategorie, const QString &name, const QString &code)
{
    // Name and code are checked one after the other, and each is stored as soon as it passes: with
    // a good name and a refused code, the name is already changed. The answer carries the field to
    // focus.
    if (!kategorie || kategorie->status == KatGeloescht)
        return {};
    const QString doppelt = LoadStr(Msg::KategorieExistiert);
    const auto other = [&](const std::function<bool(const TKategorie &)> &match) {
        // Deleted categories do not count, so their name and code can be used again; Schreiben
        // deletes before it inserts or updates.
        return std::any_of(FCategories.begin(), FCategories.end(), [&](const auto &k) {
            return k.get() != kategorie && k->status != KatGeloescht && match(*k);
        });
    };
    const QString t = StripQuotes(name.trimmed());
    // An emptied name is no error: the old one stays. A name of exactly 80 characters passes, 81
    // are refused.
    if (!t.isEmpty() && t != kategorie->name) {
        if (t.size() > MaxKname)
            return {false, LoadStrFmt(Msg::NameZuLang, {MaxKname}), TKatAntwort::Name};
        if (other([&](const TKategorie &k) { return k.name == t; }))
            return {false, doppelt, TKatAntwort::Name};
        kategorie->name = t;
        FChanged = true;
    }
    // " b " becomes "B". An empty code keeps the old one, as with the name.
    const QString c = StripQuotes(code.trimmed()).toUpper();
    if (c.isEmpty() || c == kategorie->kat)
        return {};
    if (c.size() > 1 || KategorieZeichen(c.at(0)).isNull())
        return {false, LoadStr(Msg::KategorieEinZeichen), TKatAntwort::Kategorie};
    if (other([&](const TKategorie &k) { return k.kat == c; }))
        return {false, doppelt, TKatAntwort::Kategorie};
    kategorie->kat = c;
    FChanged = true;
    return {};
}

std::vector<TGKEntry> TKategorienListe::Entries()
{
    std::vector<TGKEntry> out;
    // Hands out the address of each position, so the order dialog can change it in place. The list
    // must not lose categories while these entries are in use.
    for (const auto &k : FCategories)
        if (k->sortpos != -1)
            out.push_back({k->name, k->sortpos, &k->sortpos});
    return out;
}

TStammStand TKategorienListe::Stand(const QSqlDatabase &db) const
{
    // Keyed by rowid, which stays the same when a code or name changes; the first part of the key
    // is 0 throughout this class.
    TStammStand stand;
    QSqlQuery q = DbExec(db, KategorienSelect);
    while (DbNext(q))
        stand[{0, q.value(0).toLongLong()}] = KategorieZeile(q);
    return stand;
}

void TKategorienListe::Abgleichen(const TStammStand &stand)
{
    const QStringList namen{LoadStr(Msg::SpalteKategorie), LoadStr(Msg::FeldName), LoadStr(Msg::FeldReihenfolge)};
    for (const auto &k : FCategories) {
        std::vector<TFeldStand> felder;
        const QVariantList werte = KategorieWerte(*k);
        // A new category has no loaded values; value(i) then yields an invalid QVariant, where an
        // index access would be out of range.
        for (qsizetype i = 0; i < namen.size(); ++i)
            felder.push_back({namen[i], k->geladen.value(i), werte[i], {}});
        const auto it = stand.find({0, k->rowid});
        const TZeilenArt art = k->status == KatNeu ? TZeilenArt::Neu
            : k->status == KatGeloescht            ? TZeilenArt::Geloescht
                                                   : TZeilenArt::Gespeichert;
        const QString was = LoadStrFmt(Msg::WasKategorie, {k->name});
        // A null row stands for a new category or for one whose row is gone from the file;
        // otherwise the file's current values go into the decision.
        k->entscheid =
            EntscheideZeile(art, was, felder, k->status != KatNeu && it != stand.end() ? &it->second : nullptr);
        // A code the other PC gave another row meanwhile (both took the first free one): the
        // file's key would refuse the whole save.
        std::vector<size_t> &f = k->entscheid.felder;
        const bool neu = k->entscheid.aktion == TZeilenEntscheid::Neu;
        // Only a code about to be written can clash, so a category that is neither new nor getting
        // a new code needs no look at the other rows.
        if (!neu && std::find(f.begin(), f.end(), 0) == f.end())
            continue;
        for (const auto &[key, row] : stand) {
            if (key.second == k->rowid || row.value(0).toString() != k->kat)
                continue;
            // Known here with that code: this dialog moves it away itself.
            if (std::any_of(FCategories.begin(), FCategories.end(),
                            [&](const auto &o) { return o->rowid == key.second && o->geladen.value(0) == k->kat; }))
                continue;
            UserDialogs::showInfo(LoadStrFmt(Msg::CodeAnderswoVergeben, {was, k->kat}));
            // A new category cannot be stored without its code, so its whole decision is dropped.
            // An existing one loses just the code: a changed name or position is still written,
            // and if nothing else was left, the action becomes Nichts.
            if (neu) {
                k->entscheid = {};
            } else {
                f.erase(std::find(f.begin(), f.end(), 0));
                if (f.empty())
                    k->entscheid.aktion = TZeilenEntscheid::Nichts;
            }
            break;
        }
    }
}

bool TKategorienListe::Save(const QSqlDatabase &db, const DbChangeOptions &options)
{
    // Schreiben relies on the decisions that Abgleichen leaves in each category, so it must not
    // run without it.
    return StammSpeichern(
        db, QStringLiteral("Kategorien.Save"), options,
        {[&] { return Stand(db); }, [&](const TStammStand &stand) { Abgleichen(stand); }, [&] { Schreiben(db); }});
}

void TKategorienListe::Schreiben(const QSqlDatabase &db) const
{
    // Walks the full list, since InOrder leaves out the deleted categories. Deleting first frees a
    // code that another category may have taken over.
    for (const auto &k : FCategories) {
        if (k->entscheid.aktion != TZeilenEntscheid::Loeschen)
            continue;
        try {
            DbExec(db, QStringLiteral("DELETE FROM tblKategorie WHERE rowid=?"), {k->rowid});
        } catch (const EDatabaseError &e) {
            // still used: the row stays; a full disk ends the save
            if (ImportCommon::EndsRun(db, e))
                throw;
        }
    }
    // Row by row in list order: the cascading keys carry a changed code into tblTeilnehmer.sex
    // and tblKlasse.geschlecht within this transaction.
    const QStringList spalten{QStringLiteral("kat"), QStringLiteral("kname"), QStringLiteral("sortpos")};
    for (TKategorie *k : InOrder()) {
        const QVariantList werte = KategorieWerte(*k);
        if (k->entscheid.aktion == TZeilenEntscheid::Neu) {
            DbExec(db, QStringLiteral("INSERT INTO tblKategorie (kat, kname, sortpos) VALUES (?,?,?)"), werte);
        } else if (k->entscheid.aktion == TZeilenEntscheid::Aendern) {
            // Writes just the decided fields, so a value changed on another PC in a different
            // field is not overwritten. Fields 0 and 2 give "SET kat=?, sortpos=? WHERE rowid=?",
            // with the rowid bound last to match.
            QStringList set;
            QVariantList binds;
            for (const size_t f : k->entscheid.felder) {
                set << spalten[qsizetype(f)] + QStringLiteral("=?");
                binds << werte[qsizetype(f)];
            }
            DbExec(db,
                   QStringLiteral("UPDATE tblKategorie SET ") + set.join(QStringLiteral(", "))
                       + QStringLiteral(" WHERE rowid=?"),
                   binds << k->rowid);
        }
    }
}

QStringList TKategorienListe::Usage(const QSqlDatabase &db, const QString &code)
{
    QStringList out;
    // ordr puts the participants before the classes. A class has the word "Klasse" in the surname
    // column, so both kinds can be joined to one line in the same way.
    QSqlQuery q = DbExec(db,
                         QStringLiteral("SELECT * FROM (SELECT nachname, vorname, 0 AS ordr FROM tblTeilnehmer "
                                        "WHERE sex=? UNION SELECT 'Klasse' AS nachname, klname AS vorname, "
                                        "1 AS ordr FROM tblKlasse WHERE geschlecht=?) "
                                        "ORDER BY ordr, nachname, vorname"),
                         {code, code});
    while (DbNext(q))
        out << VarToStrNull(q.value(0)) + QLatin1Char(' ') + VarToStrNull(q.value(1));
    return out;
}

// ---- the dialog -----------------------------------------------------------------------------------

TFormKategorien::TFormKategorien(const QSqlDatabase &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("FormKategorien"));
    setWindowTitle(LoadStr(Msg::DlgKategorien));

    lv = new QListWidget(this);
    lv->setObjectName(QStringLiteral("lv"));
    lv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lv->setMinimumSize(220, 280);
    // The filter sees keys before the list and the fields do, so the dialog's shortcuts work
    // wherever the focus is among them.
    lv->installEventFilter(this);
    edtKategorie = new QLineEdit(this);
    edtKategorie->setObjectName(QStringLiteral("edtKategorie"));
    edtKategorie->setMaxLength(1);
    edtKategorie->setMaximumWidth(40);
    edtKategorie->installEventFilter(this);
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setMaxLength(MaxKname);
    edtName->installEventFilter(this);
    lb = new QListWidget(this);
    lb->setObjectName(QStringLiteral("lb"));
    lb->setEnabled(false);
    lb->setFocusPolicy(Qt::NoFocus);

    auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // Without this, Enter in a field would press a button, as QDialog makes its push buttons
        // auto-default.
        b->setAutoDefault(false);
        return b;
    };
    btnNeueKategorie = button("btnNeueKategorie", tr("Neue K&ategorie"));
    btnDelete = button("btnDelete", tr("&Löschen"));
    btnReihenfolgeKt = button("btnReihenfolgeKt", tr("Startreihenfolge Kategorien  (F10)"));
    btnSave = button("btnSave", tr("Speichern (F2)"));
    QFont bold = btnSave->font();
    bold.setBold(true);
    btnSave->setFont(bold);
    btnCancel = button("btnCancel", tr("Verwerfen (Esc)"));
    // Tab skips the buttons, but a click still takes the focus, so the field being edited finishes
    // and is applied first.
    for (QPushButton *b : {btnNeueKategorie, btnDelete, btnReihenfolgeKt, btnSave, btnCancel})
        b->setFocusPolicy(Qt::ClickFocus);

    auto *lvLabel = new QLabel(tr("Kategorien:  (Alt+F7)"), this);
    auto *katLabel = new QLabel(tr("&Kategorie:"), this);
    katLabel->setBuddy(edtKategorie);
    lblName = new QLabel(tr("&Name:"), this);
    lblName->setBuddy(edtName);
    auto *grid = new QGridLayout;
    grid->addWidget(lvLabel, 0, 0);
    grid->addWidget(lv, 1, 0, 6, 1);
    grid->addWidget(katLabel, 1, 1);
    auto *kat = new QHBoxLayout;
    kat->addWidget(edtKategorie);
    kat->addWidget(new QLabel(tr("(einstellig, A-Z, 0-9)"), this));
    kat->addStretch();
    grid->addLayout(kat, 1, 2);
    grid->addWidget(lblName, 2, 1);
    grid->addWidget(edtName, 2, 2);
    grid->addWidget(new QLabel(tr("Teilnehmer/Klassen:"), this), 3, 1, 1, 2);
    grid->addWidget(lb, 4, 1, 1, 2);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnNeueKategorie, btnDelete, btnReihenfolgeKt})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto *main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(buttons);

    connect(btnNeueKategorie, &QPushButton::clicked, this, &TFormKategorien::btnNeueKategorieClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFormKategorien::btnDeleteClick);
    connect(btnReihenfolgeKt, &QPushButton::clicked, this, &TFormKategorien::btnReihenfolgeKtClick);
    connect(btnSave, &QPushButton::clicked, this, &TFormKategorien::SaveIfValid);
    connect(btnCancel, &QPushButton::clicked, this, &TFormKategorien::btnCancelClick);
    connect(edtName, &QLineEdit::editingFinished, this, [this] { ApplyEdits(); });
    connect(edtKategorie, &QLineEdit::editingFinished, this, [this] { ApplyEdits(); });
    connect(lv, &QListWidget::currentItemChanged, this, [this] {
        // Set while Select and Refill move the selection themselves; they call lvChange on their
        // own afterwards.
        if (m_reverting)
            return;
        m_inSelectionChange = true;
        // At this point the list is already on the new row, while m_shown still names the category
        // in the fields, and that is the one applied. If it is refused, ApplyEdits has gone back
        // to it, and lvChange must not run for the new row.
        const bool ok = ApplyEdits();
        m_inSelectionChange = false;
        if (ok)
            lvChange();
    });

    m_daten.Load(m_db);
    const std::vector<TKategorie *> order = m_daten.InOrder();
    Refill(order.empty() ? nullptr : order.front());
}

TKategorie *TFormKategorien::Selected() const
{
    const QListWidgetItem *item = lv->currentItem();
    return item ? static_cast<TKategorie *>(item->data(Qt::UserRole).value<void *>()) : nullptr;
}

void TFormKategorien::Select(const TKategorie *kategorie)
{
    // The signal is muted, so the fields are not applied on the way. They are then reloaded even
    // if the row was current before, which is how a refused edit gets its stored values back.
    m_reverting = true;
    for (int i = 0; i < lv->count(); ++i) {
        if (lv->item(i)->data(Qt::UserRole).value<void *>() == kategorie) {
            lv->setCurrentRow(i, QItemSelectionModel::ClearAndSelect);
            break;
        }
    }
    m_reverting = false;
    lvChange();
}

void TFormKategorien::Refill(const TKategorie *select)
{
    // Clearing the list changes the current item, and without the flag that would apply the fields
    // in the middle of the rebuild.
    m_reverting = true;
    lv->clear();
    for (TKategorie *k : m_daten.InOrder()) {
        auto *item = new QListWidgetItem(k->name, lv);
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void *>(k)));
    }
    m_reverting = false;
    Select(select);
}

void TFormKategorien::lvChange()
{
    TKategorie *k = Selected();
    // ApplyEdits writes to m_shown, not to the selected row, so it must change together with the
    // contents of the fields.
    m_shown = k;
    lb->clear();
    edtName->setVisible(k != nullptr);
    lblName->setVisible(k != nullptr);
    if (!k) {
        edtKategorie->clear();
        lv->setFocus();
        return;
    }
    edtKategorie->setText(k->kat);
    edtName->setText(k->name);
    LoadUsage();
}

void TFormKategorien::LoadUsage()
{
    lb->clear();
    const TKategorie *k = Selected();
    // A new category cannot be in use yet. For a saved one the old code is looked up, as the file
    // holds no other before the save.
    if (!k || k->status != KatGespeichert)
        return;
    try {
        lb->addItems(TKategorienListe::Usage(m_db, k->kat_alt));
    } catch (const std::exception &) {
        // the list only informs; the dialog goes on without it
    }
}

bool TFormKategorien::ApplyEdits()
{
    // Messages, focus changes and refilling below can make a field finish editing and call this
    // again; the flag turns such a call into a no-op. With nothing shown there is nothing to
    // refuse.
    if (m_applying || !m_shown)
        return true;
    m_applying = true;
    TKategorie *k = const_cast<TKategorie *>(m_shown);
    const QString before = k->name;
    const TKatAntwort a = m_daten.Apply(k, edtName->text(), edtKategorie->text());
    if (!a.ok) {
        UserDialogs::showInfo(a.message);
        Select(k);
        (a.feld == TKatAntwort::Kategorie ? edtKategorie : edtName)->setFocus();
    } else if (k->name != before) {
        // The row's caption, and its place among rows of one position.
        if (m_inSelectionChange) {
            for (int i = 0; i < lv->count(); ++i)
                if (lv->item(i)->data(Qt::UserRole).value<void *>() == k)
                    lv->item(i)->setText(k->name);
        } else {
            Refill(k);
        }
    } else if (!m_inSelectionChange) {
        // Shows what was really stored: the old value for an emptied field, the trimmed and
        // upper-case form for the others.
        edtKategorie->setText(k->kat);
        edtName->setText(k->name);
    }
    m_applying = false;
    return a.ok;
}

void TFormKategorien::btnNeueKategorieClick()
{
    if (!ApplyEdits())
        return;
    lv->setFocus();
    // With no code left, New returns null and the list stays as it is.
    if (TKategorie *k = m_daten.New()) {
        Refill(k);
        edtKategorie->setFocus();
    }
}

void TFormKategorien::btnDeleteClick()
{
    // A refused edit also stops the deletion, so an invalid entry has to be corrected first.
    if (!ApplyEdits())
        return;
    lv->setFocus();
    TKategorie *k = Selected();
    if (!k)
        return;
    const int row = lv->currentRow();
    QString refused;
    try {
        refused = m_daten.Delete(m_db, k);
    } catch (const std::exception &e) {
        refused = MessageOf(e);
    }
    if (!refused.isEmpty()) {
        UserDialogs::showInfo(refused);
        return;
    }
    // The category may have been destroyed by Delete; with null here ApplyEdits returns at once
    // and does not touch it while the list is rebuilt.
    m_shown = nullptr;
    const std::vector<TKategorie *> order = m_daten.InOrder();
    // Selects the row that moved up into the gap, or the new last one: of 4 rows, deleting row 1
    // selects row 1 again, deleting row 3 selects min(3, 2) = 2.
    Refill(order.empty() ? nullptr : order[size_t(std::min<int>(row, int(order.size()) - 1))]);
    lv->setFocus();
}

void TFormKategorien::btnReihenfolgeKtClick()
{
    if (!ApplyEdits())
        return;
    const TKategorie *k = Selected();
    if (RunReihenfolge(TReihenfolgeModus::Kategorien, m_daten.Entries(), this))
        m_daten.FChanged = true;
    // The order dialog changed the positions in place, so the rows have to be sorted and shown
    // anew, with the same category selected.
    Refill(k);
}

void TFormKategorien::SaveIfValid()
{
    if (ApplyEdits())
        btnSaveClick();
}

void TFormKategorien::btnSaveClick()
{
    if (m_daten.FChanged) {
        DbChangeOptions o;
        o.boxName = windowTitle();
        // Notes old code to new code just for renames that were written: Abgleichen may have taken
        // the code (field 0) out of an update, and then kat differs from kat_alt although the file
        // keeps the old one.
        if (m_daten.Save(m_db, o))
            for (const TKategorie *k : m_daten.InOrder())
                if (k->entscheid.aktion == TZeilenEntscheid::Aendern && k->kat != k->kat_alt
                    && std::find(k->entscheid.felder.begin(), k->entscheid.felder.end(), 0)
                        != k->entscheid.felder.end())
                    m_umbenannt.insert(k->kat_alt, k->kat);
    }
    accept();
}

void TFormKategorien::btnCancelClick()
{
    if (m_daten.FChanged && !UserDialogs::askYesNo(LoadStr(Msg::WirklichAbrechenFrage), true))
        return;
    // Calls the base class directly, because this class's reject() leads back here and would
    // recurse without end.
    QDialog::reject();
}

// Esc and the window's close button reach QDialog through reject(), so they ask the same question
// as the cancel button.
void TFormKategorien::reject() { btnCancelClick(); }

bool TFormKategorien::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // A typed character replaces the code instead of being added; with a length limit of 1 the
        // field would otherwise ignore it until emptied. Characters that are no code are swallowed
        // without effect. Keys without text, such as the function keys, go on to the shortcuts
        // below.
        if (watched == edtKategorie && !k->text().isEmpty() && k->key() != Qt::Key_Backspace
            && k->key() != Qt::Key_Escape && k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter
            && k->key() != Qt::Key_Tab) {
            const QChar c = KategorieZeichen(k->text().at(0));
            if (!c.isNull()) {
                edtKategorie->setText(QString(c));
                edtKategorie->end(false);
            }
            return true;
        }
        if (HandleDialogKey(this, k, static_cast<QWidget *>(watched), {.save = [this] { SaveIfValid(); }}))
            return true;
        // Other modifier bits, such as the keypad's, are masked out so that they do not spoil the
        // comparison.
        const Qt::KeyboardModifiers mods = k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        // Passed on directly, before the list or field can use the key for itself.
        if ((k->key() == Qt::Key_F7 && mods == Qt::AltModifier) || (k->key() == Qt::Key_F10 && mods == 0)) {
            keyPressEvent(k);
            return true;
        }
        // Limited to the list, since in the name field the key has to delete text.
        if (watched == lv && k->key() == Qt::Key_Delete) {
            btnDeleteClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormKategorien::keyPressEvent(QKeyEvent *event)
{
    // Serves keys that no child widget used and the two forwarded by eventFilter; what is left
    // goes to QDialog.
    if (HandleDialogKey(this, event, focusWidget(), {.save = [this] { SaveIfValid(); }}))
        return;
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (event->key() == Qt::Key_F7 && mods == Qt::AltModifier) {
        lv->setFocus();
        return;
    }
    if (event->key() == Qt::Key_F10 && mods == 0) {
        btnReihenfolgeKtClick();
        return;
    }
    QDialog::keyPressEvent(event);
}
