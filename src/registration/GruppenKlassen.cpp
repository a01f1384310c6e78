/*
 * Shows the groups with their classes or teams as a two-level tree beside edit fields and holds
 * all changes in m_daten until the user saves. A selection change first applies the fields to the
 * object they were showing, then fills them from the newly selected one; a refused edit sends the
 * selection back. Changes that alter the tree rebuild it through Refill, which ends in Select and
 * tvChange. The flags m_reverting, m_inSelectionChange and m_applying keep these steps from
 * setting each other off. At the end, RunModal opens this dialog and the category dialog for the
 * main window and has the participant frame take over the stored changes after an accepted close.
 */
#include "registration/GruppenKlassen.h"

#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/ErrorText.h"
#include "core/GlobalVars.h"
#include "core/ResourceStrings.h"
#include "core/TimeUtils.h"
#include "core/ui/DialogKeys.h"
#include "core/ui/Main.h"
#include "platform/UserDialogs.h"
#include "registration/Kategorien.h"
#include "registration/TeilnehmerFelder.h"
#include "registration/TeilnehmerFrame.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSqlQuery>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Top items carry their group under RoleGruppe, child items their class or team under RoleElement.
// The other role stays unset on each, so reading it gives null; that is how the code tells the two
// levels apart.
enum Role { RoleGruppe = Qt::UserRole, RoleElement };

template<class T>
T *Object(const QTreeWidgetItem *item, int role)
{
    // A null item and a role without data both end as null, so callers can pass tv->currentItem()
    // unchecked.
    return item ? static_cast<T *>(item->data(0, role).value<void *>()) : nullptr;
}

// The tree stores bare pointers and owns none of the objects. They stay valid because m_daten
// keeps even deleted objects in its lists while the dialog lives.
QVariant Ptr(const void *p) { return QVariant::fromValue(const_cast<void *>(p)); }

// True without Shift, Ctrl and Alt; other modifiers, such as the keypad flag, do not count.
bool Plain(const QKeyEvent *k)
{
    return (k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
}

} // namespace

// Reads the names from the file, so unsaved edits do not show here. A missing first or last name
// still leaves the joining space.
QStringList MannschaftMitglieder(const QSqlDatabase &db, int mannschaft)
{
    QStringList out;
    QSqlQuery q = DbExec(db,
                         QStringLiteral("SELECT nachname, vorname FROM tblTeilnehmer WHERE mannschaft=? "
                                        "ORDER BY nachname, vorname"),
                         {mannschaft});
    while (DbNext(q))
        out << VarToStrNull(q.value(0)) + QLatin1Char(' ') + VarToStrNull(q.value(1));
    return out;
}

// Builds the widgets for both variants; `art` decides captions, object names and what is hidden.
// The file is read at the end, and an error there leaves the constructor, so the dialog never
// opens.
TFormGKBaum::TFormGKBaum(TGKArt art, const TBewerb &bewerb, const QSqlDatabase &db, int currentYear, QWidget *parent)
    : QDialog(parent), m_art(art), m_bewerb(bewerb), m_db(db), m_currentYear(currentYear), m_daten(art)
{
    const bool klassen = art == TGKArt::Klassen;
    setObjectName(klassen ? QStringLiteral("FormGruppenKlassen") : QStringLiteral("FormMannschaften"));
    setWindowTitle(LoadStr(klassen ? Msg::DlgGruppenKlassen : Msg::DlgMannschaften));

    tv = new QTreeWidget(this);
    tv->setObjectName(QStringLiteral("tv"));
    tv->setHeaderHidden(true);
    tv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tv->setMinimumSize(260, 320);
    tv->installEventFilter(this);
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    // The limit depends on the dialog, not on the selected object: in the teams dialog a group
    // name is held to 80 characters too.
    edtName->setMaxLength(klassen ? 255 : 80);
    cbbGeschlecht = new QComboBox(this);
    cbbGeschlecht->setObjectName(QStringLiteral("cbbGeschlecht"));
    edtJahrgang = new QLineEdit(this);
    edtJahrgang->setObjectName(QStringLiteral("edtJahrgang"));
    // Empty and partly typed years count as acceptable input. QLineEdit withholds editingFinished
    // on unacceptable input, so a stricter pattern would keep a cleared year from being applied.
    edtJahrgang->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), edtJahrgang));
    edtJahrgang->setMaximumWidth(70);
    cbbGruppe = new QComboBox(this);
    cbbGruppe->setObjectName(QStringLiteral("cbbGruppe"));
    lb = new QListWidget(this);
    lb->setObjectName(QStringLiteral("lb"));
    lb->setEnabled(false);
    lb->setFocusPolicy(Qt::NoFocus);
    for (QWidget *w : {static_cast<QWidget *>(edtName), static_cast<QWidget *>(cbbGeschlecht),
                       static_cast<QWidget *>(edtJahrgang), static_cast<QWidget *>(cbbGruppe)})
        w->installEventFilter(this);

    auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a QDialog are auto-default, so Enter in a field would press one of them
        // without this.
        b->setAutoDefault(false);
        // Tab skips the buttons, but a mouse press still takes the focus from the field, so its
        // editingFinished applies the text before the click is handled.
        b->setFocusPolicy(Qt::ClickFocus);
        return b;
    };
    btnNeueGruppe = button("btnNeueGruppe", tr("Neue &Gruppe"));
    btnNeueKlasse = button("btnNeueKlasse", klassen ? tr("Neue &Klasse") : tr("Neue &Mannschaft"));
    btnDelete = button("btnDelete", tr("&Löschen"));
    btnReihenfolgeGrp = button("btnReihenfolgeGrp",
                               klassen ? tr("Startreihenfolge Gruppen  (F9)") : tr("Sortierreihenfolge Gruppen  (F9)"));
    btnReihenfolgeKls =
        button(klassen ? "btnReihenfolgeKls" : "btnReihenfolgeTeams",
               klassen ? tr("Startreihenfolge Klassen  (F10)") : tr("Sortierreihenfolge Mannschaften  (F10)"));
    btnSave = button("btnSave", tr("Speichern (F2)"));
    QFont bold = btnSave->font();
    bold.setBold(true);
    btnSave->setFont(bold);
    btnCancel = button("btnCancel", tr("Verwerfen (Esc)"));

    auto *tvLabel = new QLabel(klassen ? tr("Gruppen / Klassen:  (F7)") : tr("Gruppen / Mannschaften:  (F8)"), this);
    m_lblName = new QLabel(tr("&Name:"), this);
    m_lblName->setBuddy(edtName);
    m_lblGeschlecht = new QLabel(m_bewerb.nennliste ? tr("Geschlecht") : tr("K&ategorie:"), this);
    m_lblGeschlecht->setBuddy(cbbGeschlecht);
    m_lblJahrgang = new QLabel(tr("bis &Jahrgang:"), this);
    m_lblJahrgang->setBuddy(edtJahrgang);
    m_lblGruppe = new QLabel(tr("Gr&uppe:"), this);
    m_lblGruppe->setBuddy(cbbGruppe);
    auto *lbLabel = new QLabel(tr("Teilnehmer:"), this);
    lbLabel->setEnabled(false);

    auto *grid = new QGridLayout;
    grid->addWidget(tvLabel, 0, 0);
    grid->addWidget(tv, 1, 0, 7, 1);
    grid->addWidget(m_lblName, 1, 1);
    grid->addWidget(edtName, 1, 2);
    grid->addWidget(m_lblGeschlecht, 2, 1);
    grid->addWidget(cbbGeschlecht, 2, 2);
    grid->addWidget(m_lblJahrgang, 3, 1);
    lblJahrgaenge = new QLabel(this);
    lblJahrgaenge->setObjectName(QStringLiteral("lblJahrgaenge"));
    {
        auto *jahrgang = new QHBoxLayout;
        jahrgang->addWidget(edtJahrgang);
        jahrgang->addWidget(lblJahrgaenge, 1);
        grid->addLayout(jahrgang, 3, 2);
    }
    grid->addWidget(m_lblGruppe, 4, 1);
    grid->addWidget(cbbGruppe, 4, 2);
    grid->addWidget(lbLabel, 5, 1);
    grid->addWidget(lb, 6, 1, 1, 2);
    // The member list exists in both variants so that tvChange can clear it without asking;
    // classes just never show it.
    if (klassen) {
        lbLabel->hide();
        lb->hide();
    }
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnNeueGruppe, btnNeueKlasse, btnDelete, btnReihenfolgeGrp, btnReihenfolgeKls})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto *main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(buttons);

    connect(btnNeueGruppe, &QPushButton::clicked, this, &TFormGKBaum::btnNeueGruppeClick);
    connect(btnNeueKlasse, &QPushButton::clicked, this, &TFormGKBaum::btnNeueKlasseClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFormGKBaum::btnDeleteClick);
    connect(btnReihenfolgeGrp, &QPushButton::clicked, this, &TFormGKBaum::btnReihenfolgeGrpClick);
    connect(btnReihenfolgeKls, &QPushButton::clicked, this, &TFormGKBaum::btnReihenfolgeKlsClick);
    connect(btnSave, &QPushButton::clicked, this, &TFormGKBaum::SaveIfValid);
    connect(btnCancel, &QPushButton::clicked, this, &TFormGKBaum::btnCancelClick);
    // Passing false holds back the pair check and the question about a missing category until the
    // object is left: while the fields are filled one after another, a half-entered class would
    // fail them.
    connect(edtName, &QLineEdit::editingFinished, this, [this] { ApplyEdits(false); });
    connect(edtJahrgang, &QLineEdit::editingFinished, this, [this] { ApplyEdits(false); });
    // `activated` comes from a choice by the user, not from setCurrentIndex, so tvChange can fill
    // the boxes without applying anything.
    connect(cbbGeschlecht, &QComboBox::activated, this, [this] { ApplyEdits(false); });
    connect(cbbGruppe, &QComboBox::activated, this, [this] { ApplyEdits(false); });
    connect(tv, &QTreeWidget::currentItemChanged, this, [this] {
        if (m_reverting)
            return;
        // The tree already points at the new item here, while m_shownGroup and m_shownElement
        // still name the old one. ApplyEdits therefore writes to the object being left, and
        // tvChange may run only after it succeeded.
        m_inSelectionChange = true;
        const bool ok = ApplyEdits();
        m_inSelectionChange = false;
        if (ok)
            tvChange();
    });

    // The codes must be in the box before Refill, whose tvChange looks up the category of a shown
    // class there.
    if (klassen)
        LoadCategoryCodes();
    m_daten.Load(m_db);
    Refill(m_daten.Pseudo(), nullptr);
}

void TFormGKBaum::LoadCategoryCodes()
{
    QStringList items;
    // With nennliste the codes are fixed: M, W, D, H, the digits 0 to 9 and a blank. Otherwise
    // they come from tblKategorie below, with the blank first. In both cases the item data holds
    // the bare code, whatever the text shows.
    if (m_bewerb.nennliste) {
        items = {QStringLiteral("M"), QStringLiteral("W"), QStringLiteral("D"), QStringLiteral("H")};
        for (int i = 0; i <= 9; ++i)
            items << QString::number(i);
        items << QStringLiteral(" ");
    }
    cbbGeschlecht->clear();
    for (const QString &code : items)
        cbbGeschlecht->addItem(code, code);
    if (!m_bewerb.nennliste) {
        cbbGeschlecht->addItem(QStringLiteral(" "), QStringLiteral(" "));
        // Code and name: a bare "D" was taken for the ladies' class ("Damen 2").
        QSqlQuery q = DbExec(m_db, QStringLiteral("SELECT kat, kname FROM tblKategorie ORDER BY sortpos, kat"));
        while (DbNext(q)) {
            const TKategorieEintrag k{VarToStrNull(q.value(0)), VarToStrNull(q.value(1)).trimmed()};
            cbbGeschlecht->addItem(KategorieAnzeige(k), k.code);
        }
    }
}

TGKGruppe *TFormGKBaum::SelectedGroup() const { return Object<TGKGruppe>(tv->currentItem(), RoleGruppe); }

TGKElement *TFormGKBaum::SelectedElement() const { return Object<TGKElement>(tv->currentItem(), RoleElement); }

// Selects the element if one is given, else the group. An object that is not in the tree clears
// the selection, and tvChange then hides the fields.
void TFormGKBaum::Select(const TGKGruppe *gruppe, const TGKElement *element)
{
    // Setting the current item fires currentItemChanged; under this flag its handler returns at
    // once, so old field contents are not applied. tvChange is called by hand instead.
    m_reverting = true;
    QTreeWidgetItem *found = nullptr;
    for (int i = 0; i < tv->topLevelItemCount() && !found; ++i) {
        QTreeWidgetItem *top = tv->topLevelItem(i);
        if (!element && Object<TGKGruppe>(top, RoleGruppe) == gruppe)
            found = top;
        for (int c = 0; c < top->childCount() && !found; ++c)
            if (element && Object<TGKElement>(top->child(c), RoleElement) == element)
                found = top->child(c);
    }
    tv->setCurrentItem(found);
    m_reverting = false;
    tvChange();
}

// Rebuilds the tree and the group box from m_daten. The arguments are objects of m_daten, not tree
// items, because clear() destroys all items; callers read the selection before calling.
void TFormGKBaum::Refill(const TGKGruppe *gruppe, const TGKElement *element)
{
    m_reverting = true;
    tv->clear();
    for (TGKGruppe *g : m_daten.GroupsInOrder()) {
        auto *top = new QTreeWidgetItem(tv, QStringList{g->name});
        top->setData(0, RoleGruppe, Ptr(g));
        for (TGKElement *e : m_daten.ChildrenInOrder(g)) {
            auto *child = new QTreeWidgetItem(top, QStringList{e->name});
            child->setData(0, RoleElement, Ptr(e));
        }
    }
    tv->expandAll();
    // Entry 0 is the blank for the pseudo group, which is why ApplyEdits takes a group name only
    // from an index above 0.
    cbbGruppe->clear();
    cbbGruppe->addItems(m_daten.GroupChoices());
    m_reverting = false;
    Select(gruppe, element);
    UpdateButtons();
}

void TFormGKBaum::tvChange()
{
    // At most one of m_shownGroup and m_shownElement is set; ApplyEdits relies on that to choose
    // what it writes to.
    m_shownGroup = SelectedElement() ? nullptr : SelectedGroup();
    // Category and year are remembered only when a different element comes up, not when the same
    // one is redrawn. If W is changed to M, the redraw keeps W as the remembered value, so on
    // leaving M differs from W and the pair is checked. Taking the new value at each redraw would
    // skip that check.
    if (SelectedElement() != m_shownElement && SelectedElement()) {
        m_shownGeschlecht = SelectedElement()->geschlecht;
        m_shownJahrgang = SelectedElement()->bis_jahrgang;
    }
    m_shownElement = SelectedElement();
    lb->clear();
    const bool klassen = m_art == TGKArt::Klassen;
    const bool element = m_shownElement != nullptr;
    edtName->setVisible(m_shownGroup || element);
    // isVisible() would be false for every widget until the dialog itself is shown, as during the
    // constructor; isVisibleTo(this) tells what will be visible.
    m_lblName->setVisible(edtName->isVisibleTo(this));
    for (QWidget *w : {static_cast<QWidget *>(cbbGeschlecht), static_cast<QWidget *>(m_lblGeschlecht)})
        w->setVisible(element && klassen);
    for (QWidget *w : {static_cast<QWidget *>(edtJahrgang), static_cast<QWidget *>(m_lblJahrgang),
                       static_cast<QWidget *>(lblJahrgaenge)})
        w->setVisible(element && klassen && m_bewerb.jahrgang_aktiv);
    lblJahrgaenge->clear();
    for (QWidget *w : {static_cast<QWidget *>(cbbGruppe), static_cast<QWidget *>(m_lblGruppe)})
        w->setVisible(element);
    if (!m_shownGroup && !element) {
        tv->setFocus();
        return;
    }
    if (m_shownGroup) {
        edtName->setText(m_shownGroup->name);
        edtName->setEnabled(m_shownGroup->status != GkOhneGruppe);
        cbbGeschlecht->setCurrentIndex(-1);
        edtJahrgang->clear();
        cbbGruppe->setCurrentIndex(-1);
        return;
    }
    edtName->setEnabled(true);
    edtName->setText(m_shownElement->name);
    // An empty category is looked up as the blank entry. The match is case-sensitive, so codes
    // that differ only in case stay apart.
    cbbGeschlecht->setCurrentIndex(
        cbbGeschlecht->findData(m_shownElement->geschlecht.isEmpty() ? QStringLiteral(" ") : m_shownElement->geschlecht,
                                Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive));
    if (klassen) {
        // The range depends on the neighbouring classes, so those in the tree are gathered across
        // all groups. For a class up to 2012 whose next older class of the same category ends with
        // 2010, it covers 2011 and 2012.
        std::vector<const TGKElement *> all;
        for (const TGKGruppe *g : m_daten.GroupsInOrder())
            for (const TGKElement *e : m_daten.ChildrenInOrder(g))
                all.push_back(e);
        lblJahrgaenge->setText(KlassenJahrgaenge(*m_shownElement, all));
    }
    // Year 0 means open and shows as empty; others are padded to four digits, 987 becoming "0987".
    edtJahrgang->setText(m_shownElement->bis_jahrgang > 0
                             ? QStringLiteral("%1").arg(m_shownElement->bis_jahrgang, 4, 10, QLatin1Char('0'))
                             : QString());
    // A child without a real group gets index -1, which ApplyEdits reads back as no group, the
    // same as the blank entry.
    const TGKGruppe *g = m_shownElement->gruppe;
    cbbGruppe->setCurrentIndex(
        g && g->status != GkOhneGruppe ? cbbGruppe->findText(g->name, Qt::MatchExactly | Qt::MatchCaseSensitive) : -1);
    if (m_art == TGKArt::Mannschaften)
        LoadMembers();
}

void TFormGKBaum::LoadMembers()
{
    lb->clear();
    // A new team has id 0 until it is saved, so there is nothing to look up for it.
    if (!m_shownElement || m_shownElement->status != GkGespeichert)
        return;
    try {
        lb->addItems(MannschaftMitglieder(m_db, m_shownElement->id));
    } catch (const std::exception &) {
        // the list only informs
    }
}

void TFormGKBaum::UpdateButtons()
{
    bool groups = false, elements = false;
    // Starts at 1 because entry 0 is the pseudo group, which has no place in the order dialog. The
    // status is tested because deleted objects stay in the lists and the list size would count
    // them.
    for (size_t i = 1; i < m_daten.FGroups.size(); ++i)
        groups = groups || m_daten.FGroups[i]->status != GkGeloescht;
    for (const auto &e : m_daten.FElements)
        elements = elements || e->status != GkGeloescht;
    btnReihenfolgeGrp->setEnabled(groups);
    btnReihenfolgeKls->setEnabled(elements);
}

void TFormGKBaum::Focus(TGKAntwort::Feld feld)
{
    switch (feld) {
    case TGKAntwort::Geschlecht: cbbGeschlecht->setFocus(); break;
    case TGKAntwort::Jahrgang: edtJahrgang->setFocus(); break;
    default: edtName->setFocus(); break;
    }
}

// Writes the fields into the shown object and brings tree and fields into line with the result.
// True means the caller may go on, also when nothing is shown; false means the edit was refused
// and the old object stays selected. `leaving` adds the checks that need a finished class.
bool TFormGKBaum::ApplyEdits(bool leaving)
{
    // A message box takes the focus from the field, whose editingFinished then calls in here
    // again. The inner call must do nothing, or the same refusal would come up twice.
    if (m_applying || (!m_shownGroup && !m_shownElement))
        return true;
    m_applying = true;
    // The flag is cleared for the moment to see whether this one edit changed anything, and joined
    // with the old value afterwards. With earlier changes and an untouched field, `changed` is
    // false and the tree stays, while FChanged is true again.
    const bool changedBefore = m_daten.FChanged;
    m_daten.FChanged = false;
    TGKAntwort a;
    if (m_shownElement) {
        TGKEingabe in;
        in.name = edtName->text();
        in.geschlecht = cbbGeschlecht->currentIndex() >= 0 ? cbbGeschlecht->currentData().toString() : QString();
        in.jahrgang = edtJahrgang->text();
        in.gruppe = cbbGruppe->currentIndex() > 0 ? cbbGruppe->currentText() : QString();
        in.jahrgangSichtbar = m_art == TGKArt::Klassen && m_bewerb.jahrgang_aktiv;
        a = m_daten.Apply(m_shownElement, in, m_currentYear);
        // Only a new class or a changed pair: a file that holds two of a pair already stays open.
        const bool paarGeaendert = m_shownElement->status == GkNeu || m_shownElement->geschlecht != m_shownGeschlecht
            || m_shownElement->bis_jahrgang != m_shownJahrgang;
        // The two checks run in this order, so the question about a missing category comes up only
        // for a class that has passed the pair check.
        if (a.ok && leaving && in.jahrgangSichtbar && paarGeaendert)
            a = m_daten.PruefePaar(m_shownElement);
        // The message is empty because the user has just answered a question; only the focus moves
        // to the category.
        if (a.ok && leaving && !AcceptClassWithoutCategory())
            a = {false, QString(), TGKAntwort::Geschlecht};
    } else {
        a = m_daten.Apply(m_shownGroup, edtName->text());
    }
    const bool changed = m_daten.FChanged;
    m_daten.FChanged = changedBefore || changed;
    // Copied because Select and Refill run tvChange, which sets both members anew, and the delayed
    // call below needs the object of this edit.
    TGKGruppe *g = m_shownGroup;
    TGKElement *e = m_shownElement;
    if (!a.ok) {
        if (!a.message.isEmpty())
            UserDialogs::showInfo(a.message);
        // Refills the fields from the object, so the refused entry gives way to the value that
        // holds; the focus is set afterwards so that it ends on the field in question.
        Select(e ? nullptr : g, e);
        Focus(a.feld);
        // A move by the tree's keys selects its target after this handler: the highlight goes
        // back to the object whose fields stay shown once the move is over.
        if (m_inSelectionChange)
            QTimer::singleShot(0, this, [this, g, e] {
                // By now something else may be shown; then the selection is left alone.
                if (m_shownElement == e && m_shownGroup == (e ? nullptr : g))
                    Select(e ? nullptr : g, e);
            });
    } else if (changed) {
        // Names and groups decide the tree; it is built anew once the selection has settled.
        if (m_inSelectionChange)
            QTimer::singleShot(0, this,
                               [this] { Refill(SelectedElement() ? nullptr : SelectedGroup(), SelectedElement()); });
        else
            Refill(e ? nullptr : g, e);
    } else if (!m_inSelectionChange) {
        // Nothing changed, but the text may differ in form: for a class up to 2012, typing 12
        // gives the same year, and the field goes back to showing 2012. During a selection change
        // the handler in the constructor refills the fields itself.
        tvChange();
    }
    m_applying = false;
    return a.ok;
}

bool TFormGKBaum::AcceptClassWithoutCategory()
{
    TGKElement *e = m_shownElement;
    // Teams, classes with a category and classes already confirmed in this dialog pass without a
    // question.
    if (m_art != TGKArt::Klassen || !e || !e->geschlecht.isEmpty() || m_ohneKategorie.contains(e))
        return true;
    // A class stored so already was meant so; a new one or one whose category went may be a slip.
    if (e->status != GkNeu && m_shownGeschlecht.isEmpty())
        return true;
    if (!UserDialogs::askYesNo(LoadStrFmt(Msg::KlasseOhneKategorie, {e->name})))
        return false;
    // Remembered by object, so the question is not repeated each time the class is left. The
    // address cannot pass to another class, as m_daten keeps deleted ones too.
    m_ohneKategorie.insert(e);
    return true;
}

void TFormGKBaum::btnNeueGruppeClick()
{
    // The open edit has to be accepted first: the rebuild below refills the fields and would drop
    // what was typed.
    if (!ApplyEdits())
        return;
    TGKGruppe *g = m_daten.NewGroup();
    Refill(g, nullptr);
    edtName->setFocus();
    // The proposed name is selected, so typing replaces it.
    edtName->selectAll();
}

void TFormGKBaum::btnNeueKlasseClick()
{
    if (!ApplyEdits())
        return;
    // Read after ApplyEdits, which may have moved the class to another group. With a class or team
    // selected, the new one joins the same group.
    TGKGruppe *g = SelectedElement() ? SelectedElement()->gruppe : SelectedGroup();
    if (!g)
        return;
    TGKElement *e = m_daten.NewElement(g);
    Refill(nullptr, e);
    edtName->setFocus();
    edtName->selectAll();
}

void TFormGKBaum::btnDeleteClick()
{
    tv->setFocus();
    // A class about to go needs no pair of its own.
    if (!ApplyEdits(false))
        return;
    if (TGKElement *e = SelectedElement()) {
        QString refused;
        try {
            // A refusal and a failed count are treated alike: the message is shown and the object
            // stays.
            refused = m_daten.Delete(m_db, e);
        } catch (const std::exception &ex) {
            refused = MessageOf(ex);
        }
        if (!refused.isEmpty()) {
            UserDialogs::showInfo(refused);
            return;
        }
        // The deleted object still exists in m_daten, so its group can be read; selecting that
        // group keeps the user's place in the tree.
        Refill(e->gruppe, nullptr);
    } else if (TGKGruppe *g = SelectedGroup()) {
        if (g->status == GkOhneGruppe)
            return;
        m_daten.Delete(g);
        // The children of the deleted group now hang under the pseudo group, so that is selected
        // next.
        Refill(m_daten.Pseudo(), nullptr);
    }
    tv->setFocus();
}

void TFormGKBaum::btnReihenfolgeGrpClick()
{
    // F9 calls this directly, past the button, so the enabled state has to be tested here. The
    // entries are built after ApplyEdits and so contain a name just typed.
    if (!btnReihenfolgeGrp->isEnabled() || !ApplyEdits())
        return;
    TGKGruppe *g = SelectedGroup();
    TGKElement *e = SelectedElement();
    const auto modus = m_art == TGKArt::Klassen ? TReihenfolgeModus::Gruppen : TReihenfolgeModus::MannschaftsGruppen;
    if (RunReihenfolge(modus, m_daten.GroupEntries(), this))
        m_daten.FChanged = true;
    Refill(e ? nullptr : g, e);
}

void TFormGKBaum::btnReihenfolgeKlsClick()
{
    if (!btnReihenfolgeKls->isEnabled() || !ApplyEdits())
        return;
    TGKGruppe *g = SelectedGroup();
    TGKElement *e = SelectedElement();
    const auto modus = m_art == TGKArt::Klassen ? TReihenfolgeModus::Klassen : TReihenfolgeModus::Mannschaften;
    // The order runs over the children of all groups together, not just those of the selected one.
    if (RunReihenfolge(modus, m_daten.ElementEntries(), this))
        m_daten.FChanged = true;
    Refill(e ? nullptr : g, e);
}

// Button and save key both come through here, so a refused edit keeps the dialog open with the
// focus on the field.
void TFormGKBaum::SaveIfValid()
{
    if (ApplyEdits())
        btnSaveClick();
}

void TFormGKBaum::btnSaveClick()
{
    if (m_daten.FChanged) {
        const bool klassen = m_art == TGKArt::Klassen;
        // Asked only when something changed, and for classes only: reassigning goes by category
        // and birth year, which teams do not have.
        const bool reassign = klassen && UserDialogs::askYesNo(LoadStr(Msg::KlassenNeuZuweisen));
        DbChangeOptions o;
        o.boxName = windowTitle();
        m_daten.Save(m_db, m_bewerb, reassign, o);
    }
    // Closes as accepted without changes too, so RunModal has the participant frame take over the
    // stored changes in that case as well.
    accept();
}

void TFormGKBaum::btnCancelClick()
{
    if (m_daten.FChanged && !UserDialogs::askYesNo(LoadStr(Msg::WirklichAbrechenFrage), true))
        return;
    // The base class is named on purpose: a plain reject() would land in the override below and
    // come back here without end.
    QDialog::reject();
}

// QDialog sends Esc and the window's close button to reject(), so both get the same question as
// the button.
void TFormGKBaum::reject() { btnCancelClick(); }

// Sees keys before the tree, the line edits and the boxes do, and returning true keeps them from
// acting on the key as well.
bool TFormGKBaum::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (HandleDialogKey(this, k, static_cast<QWidget *>(watched), {.save = [this] { SaveIfValid(); }}))
            return true;
        if (Plain(k)) {
            switch (k->key()) {
            case Qt::Key_F7:
            case Qt::Key_F8:
            case Qt::Key_F9:
            // Handed to keyPressEvent so that the function keys are handled in one place, wherever
            // the focus is.
            case Qt::Key_F10: keyPressEvent(k); return true;
            case Qt::Key_Delete:
                // In the fields Delete must go on removing characters, so it deletes an object
                // only from the tree.
                if (watched == tv) {
                    btnDeleteClick();
                    return true;
                }
                break;
            default: break;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Gets the keys passed on by eventFilter and those that a widget without the filter, such as a
// button, left unhandled.
void TFormGKBaum::keyPressEvent(QKeyEvent *event)
{
    if (HandleDialogKey(this, event, focusWidget(), {.save = [this] { SaveIfValid(); }}))
        return;
    if (Plain(event)) {
        switch (event->key()) {
        case Qt::Key_F7:
            if (m_art == TGKArt::Klassen)
                tv->setFocus();
            // F7 belongs to the classes dialog and F8 to the teams dialog; in the other one the
            // key is swallowed without effect.
            return;
        case Qt::Key_F8:
            if (m_art == TGKArt::Mannschaften)
                tv->setFocus();
            return;
        case Qt::Key_F9: btnReihenfolgeGrpClick(); return;
        case Qt::Key_F10: btnReihenfolgeKlsClick(); return;
        default: break;
        }
    }
    QDialog::keyPressEvent(event);
}

// ---- the main window's commands -------------------------------------------------------------------

namespace {

// Mode while the dialog is open, refresh before and after, and the participant frame's reload
// after a save.
void RunModal(TMainForm &f, quint8 mode, const std::function<std::unique_ptr<QDialog>()> &make,
              const std::function<void(TFrameTeilnehmer &, QDialog &)> &reload)
{
    // The callers' `make` functions dereference DM1, and two of them Bewerb as well, so this test
    // has to come first.
    if (!Bewerb || !DM1)
        return;
    const quint8 saved = f.FMode;
    f.FMode = mode;
    f.ShowTitle(Bewerb);
    int result = QDialog::Rejected;
    // Declared outside the try because `reload` still needs the dialog after it has closed.
    std::unique_ptr<QDialog> dlg;
    try {
        // Building the dialog may already throw while it reads the file. It lies inside the try so
        // that the main window gets its former mode and title back before the error goes on.
        dlg = make();
        result = dlg->exec();
    } catch (...) {
        f.FMode = saved;
        f.ShowTitle(Bewerb);
        throw;
    }
    f.FMode = saved;
    f.ShowTitle(Bewerb);
    if (result != QDialog::Accepted || !f.FrameOwner())
        return;
    // Found by type among the direct children; without a participant frame there is nothing to
    // reload.
    if (auto *frame = f.FrameOwner()->findChild<TFrameTeilnehmer *>(QString(), Qt::FindDirectChildrenOnly)) {
        // The dialog's work is over at this point, so a failed reload is reported here and does
        // not reach the caller.
        try {
            reload(*frame, *dlg);
        } catch (const std::exception &e) {
            ReportDbError(QStringLiteral("Teilnehmer.Load"), MessageOf(e));
        }
    }
}

} // namespace

void RunGruppenKlassen(TMainForm &f)
{
    // The current year is taken once, when the dialog opens, and decides the century of years
    // typed short.
    RunModal(
        f, ModeKlassenGruppen,
        [&f] { return std::make_unique<TFormGruppenKlassen>(*Bewerb, DM1->cxnBewerb(), YearOf(NowDateTime()), &f); },
        [](TFrameTeilnehmer &frame, QDialog &) { frame.TakeStoredChanges(); });
}

void RunKategorien(TMainForm &f)
{
    RunModal(
        f, ModeKategorien, [&f] { return std::make_unique<TFormKategorien>(DM1->cxnBewerb(), &f); },
        [](TFrameTeilnehmer &frame, QDialog &dlg) {
            // The cast holds because the dialog passed in is the one made by the function just
            // above. The frame also receives what the dialog returns from Umbenannt().
            frame.TakeStoredChanges(static_cast<TFormKategorien &>(dlg).Umbenannt());
        });
}

void RunMannschaften(TMainForm &f)
{
    RunModal(
        f, ModeMannschaften, [&f] { return std::make_unique<TFormMannschaften>(*Bewerb, DM1->cxnBewerb(), &f); },
        [](TFrameTeilnehmer &frame, QDialog &) { frame.TakeStoredChanges(); });
}
