/*
 * Edits the list of persons held in the master database, one person at a time in a form beside the
 * table. FPerson is the person on screen: ShowPerson writes it into the fields, ReadPerson takes
 * it back, and a save or delete goes to the database before LoadVListe reads the whole list again.
 * FNewEntry tells a new person from an existing one, FModified marks unsaved typing, and a timer
 * derives title colour, button states and captions from them. Reloading drops the selection, so
 * code that needs the row must note it beforehand. Import and merge end in AfterBulk, which puts
 * the form back in step with the list.
 */
#include "registration/VereinsFrame.h"

#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/ErrorText.h"
#include "core/FileUtils.h"
#include "core/ResourceStrings.h"
#include "core/Settings.h"
#include "core/ui/Main.h"
#include "core/ui/Progress.h"
#include "platform/Format.h"
#include "platform/SqliteCollation.h"
#include "platform/UserDialogs.h"
#include "platform/WaitCursor.h"
#include "registration/NamenslisteAustausch.h"
#include "registration/TeilnehmerDaten.h"
#include "registration/TeilnehmerFelder.h"
#include "registration/import/ImportProgress.h"
#include "registration/import/ListFields.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr Qt::KeyboardModifiers kVereinShiftState = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

// Points: digits and the decimal separators; every other key is dropped.
class TVereinPunkteValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Rewrites the text while checking it: "12.5" becomes "12,5" as it is typed. Only the
    // characters are judged here; whether the value is in range is decided in FieldLeft when the
    // field is left.
    State validate(QString &input, int &) const override
    {
        for (QChar &c : input) {
            if (c == u'.' || c == u':' || c == u';')
                c = u',';
            else if (!c.isDigit() && c != u',' && c != u' ')
                return Invalid;
        }
        return Acceptable;
    }
};

// At most three typed characters, in capitals; the items of the list may be longer.
class TVerbandValidator : public QValidator {
public:
    TVerbandValidator(const QComboBox *combo, QObject *parent) : QValidator(parent), m_combo(combo) { }
    State validate(QString &input, int &) const override
    {
        // An exact item of the list passes unchanged, before the capitals and the length limit can
        // touch it. Other text is capitalised and held to three characters: "bay" turns into
        // "BAY", a fourth letter is refused.
        if (m_combo->findText(input) >= 0)
            return Acceptable;
        input = GrossBuchstaben(input);
        return input.size() <= 3 ? Acceptable : Invalid;
    }

private:
    // Not owned; the validator is created as a child of this same combo box and so goes with it.
    const QComboBox *m_combo;
};

QString ErrorText(const std::exception &e) { return MessageOf(e); }

} // namespace

// ---- the list -------------------------------------------------------------------------------------

void TVereinslisteModel::Setzen(std::vector<TVereinPerson> personen)
{
    beginResetModel();
    m_personen = std::move(personen);
    endResetModel();
}

// Goes through the rows in list order and stops at the first match. Empty text is turned away
// first, as it would otherwise count as the beginning of some name.
int TVereinslisteModel::SucheNachname(const QString &text) const
{
    if (text.isEmpty())
        return -1;
    for (size_t i = 0; i < m_personen.size(); ++i)
        if (SqliteCollation::StartsWith(m_personen[i].nachname, text))
            return int(i);
    return -1;
}

int TVereinslisteModel::rowCount(const QModelIndex &parent) const
{
    // A table has no rows below a cell, so a valid parent must give 0.
    return parent.isValid() ? 0 : int(m_personen.size());
}

int TVereinslisteModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 3; }

QVariant TVereinslisteModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return QVariant();
    const TVereinPerson &p = m_personen[size_t(index.row())];
    switch (index.column()) {
    case 0: return p.nachname + QStringLiteral(", ") + p.vorname;
    case 1: return p.verein;
    default: return p.code;
    }
}

QVariant TVereinslisteModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case 0: return LoadStr(Msg::SpalteName);
    case 1: return LoadStr(Msg::SpalteVerein);
    default: return LoadStr(Msg::SpalteCode);
    }
}

// The code column gets a fixed width, the other two share the rest, but not less than 80 pixels
// each. With a viewport of 700 and a code width of 120 that is (700 - 120 - 20) / 2 = 280; below a
// viewport of 300 the minimum applies.
void TVereinslisteView::SpaltenBreiten()
{
    const int codeWidth = fontMetrics().horizontalAdvance(QStringLiteral("WWWWWWWWW")) + 10;
    const int half = std::max(80, (viewport()->width() - codeWidth - 20) / 2);
    setColumnWidth(0, half);
    setColumnWidth(1, half);
    setColumnWidth(2, codeWidth);
}

void TVereinslisteView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    SpaltenBreiten();
}

// Collects keys into one search text as long as they follow each other within the system's
// keyboard interval: "m" and then "ü" search for "mü", after a longer pause "ü" starts anew.
// Without a match the selection stays where it is.
void TVereinslisteView::keyboardSearch(const QString &search)
{
    if (search.isEmpty())
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - m_lastKey > QApplication::keyboardInputInterval())
        m_search.clear();
    m_lastKey = now;
    m_search += search;
    auto *m = qobject_cast<TVereinslisteModel *>(model());
    const int row = m ? m->SucheNachname(m_search) : -1;
    if (row >= 0) {
        const QModelIndex index = m->index(row, 0);
        // m_selecting is not set here, so this change of selection reaches the frame like a mouse
        // click and shows the person found.
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    }
}

// ---- construction ---------------------------------------------------------------------------------

TFrameVerein::TFrameVerein(const TFrameContext &context) : TKeyTarget(context)
{
    setObjectName(QStringLiteral("FrameVerein"));
    // Must come first: everything below uses the controls and the list model made here.
    BuildControls();
    if (Host()) {
        Host()->FrameModeChanged(ModeVereinsliste);
        Host()->FrameTitleChanged(context.bewerb);
    }
    // The two reads fail separately. Without the entries the box can still be typed into, and
    // without the list the frame opens for a new entry.
    try {
        cbbNation->addItems(VerbandEintraege(Stammdat()));
    } catch (const std::exception &e) {
        ReportDbError(QStringLiteral("VListe.FillVerbandCombo"), ErrorText(e));
    }
    try {
        WaitCursor wait;
        LoadVListe();
    } catch (const std::exception &e) {
        ReportDbError(QStringLiteral("Teilnehmer.LoadVListe"), ErrorText(e));
    }
    const TBewerb *b = context.bewerb;
    btnLoadFromBewerb->setEnabled(b && IsVereinsart(b->typ));

    CenterInParent();
    FNewEntry = true;
    // Has to be false before EditSelected runs, which would otherwise ask about discarding
    // changes.
    FModified = false;
    lvTeilnehmer->setFocus();
    if (FListe->rowCount() > 0) {
        // Selecting from code does not show the person, because SelectRow mutes the selection
        // signal; hence the explicit EditSelected after it.
        SelectRow(FListe->rowCount() - 1);
        EditSelected();
    } else {
        btnNeueingabeClick();
    }
    // Run once by hand so that captions and buttons are right at once, not only after the first
    // 300 ms.
    Timer1Timer();
    Timer1->start();
}

TFrameVerein::~TFrameVerein()
{
    Timer1->stop();
    // Removing a filter that is not installed does nothing, so this holds in either case.
    qApp->removeEventFilter(this);
}

void TFrameVerein::BuildControls()
{
    auto *right = new QGridLayout;
    // The next free row of the right-hand grid. The addRow lambda below captures it by reference
    // and advances it.
    int row = 0;
    lblTitel = new QLabel(LoadStr(Msg::VereinslisteTitel), this);
    QFont titleFont = lblTitel->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    lblTitel->setFont(titleFont);
    right->addWidget(lblTitel, row++, 0, 1, 2);
    auto addRow = [&](const QString &caption, QWidget *field) {
        auto *l = new QLabel(caption, this);
        l->setBuddy(field);
        right->addWidget(l, row, 0);
        right->addWidget(field, row, 1);
        ++row;
    };
    auto edit = [this](int maxLength) {
        auto *e = new QLineEdit(this);
        e->setMaxLength(maxLength);
        return e;
    };

    edtCode = edit(9);
    edtCode->setValidator(new TGrossValidator(edtCode));
    addRow(tr("Code:"), edtCode);
    cbbGeschlecht = new QComboBox(this);
    // The first item is a blank and stands for "no category"; ReadPerson trims it to empty text,
    // and ShowPerson falls back to it for a value not in the box.
    cbbGeschlecht->addItems({QStringLiteral(" "), QStringLiteral("M"), QStringLiteral("W")});
    addRow(LoadStr(Msg::LabelKategorie), cbbGeschlecht);
    edtNachname = edit(75);
    edtNachname->setValidator(new TGrossValidator(edtNachname));
    addRow(tr("Nachname:"), edtNachname);
    edtVorname = edit(75);
    addRow(tr("Vorname:"), edtVorname);
    edtVerein = edit(75);
    addRow(tr("Verein:"), edtVerein);
    cbbNation = new QComboBox(this);
    cbbNation->setEditable(true);
    // Text typed into the box stays out of its list, which holds only what VerbandEintraege
    // delivered.
    cbbNation->setInsertPolicy(QComboBox::NoInsert);
    cbbNation->setValidator(new TVerbandValidator(cbbNation, cbbNation));
    addRow(LoadStr(Msg::LabelVerbandGau), cbbNation);
    edtJahrgang = edit(4);
    edtJahrgang->setValidator(new TMaskValidator(QStringLiteral("\\d{0,4}"), false, edtJahrgang));
    edtJahrgang->setMaximumWidth(90);
    addRow(tr("Jahrgang:"), edtJahrgang);
    edtPunkte1 = edit(10);
    edtPunkte1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    edtPunkte1->setValidator(new TVereinPunkteValidator(edtPunkte1));
    edtPunkte1->setMaximumWidth(90);
    addRow(tr("Punkte"), edtPunkte1);
    edtStrasse = edit(80);
    addRow(tr("Straße"), edtStrasse);
    edtPlz = edit(15);
    addRow(tr("Plz"), edtPlz);
    edtOrt = edit(80);
    addRow(tr("Ort"), edtOrt);

    btnSave = new QPushButton(tr("Speichern (F2)"), this);
    btnNeueingabe = new QPushButton(tr("Neueingabe (F3)"), this);
    btnLoeschenEditieren = new QPushButton(LoadStr(Msg::KnopfEditierenF11), this);
    btnDeleteAll = new QPushButton(tr("Liste löschen (Strg+F4)"), this);
    btnExport = new QPushButton(tr("Liste exportieren (F10)"), this);
    btnImport = new QPushButton(tr("Liste importieren (F11)"), this);
    btnLoadFromBewerb =
        new QPushButton(LoadStr(Msg::NamenslisteVonBewerb).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), this);
    btnCancel = new QPushButton(tr("Schließen (Esc)"), this);
    for (QPushButton *b :
         {btnNeueingabe, btnLoeschenEditieren, btnDeleteAll, btnExport, btnImport, btnLoadFromBewerb, btnCancel})
        b->setFocusPolicy(Qt::ClickFocus);
    auto *buttons = new QGridLayout;
    buttons->addWidget(btnSave, 0, 0);
    buttons->addWidget(btnNeueingabe, 0, 1);
    buttons->addWidget(btnLoeschenEditieren, 1, 0);
    buttons->addWidget(btnDeleteAll, 1, 1);
    buttons->addWidget(btnExport, 2, 0);
    buttons->addWidget(btnImport, 2, 1);
    buttons->addWidget(btnLoadFromBewerb, 3, 0, 1, 2);
    buttons->addWidget(btnCancel, 4, 1);
    right->addLayout(buttons, row++, 0, 1, 2);
    // The empty row under the buttons takes up spare height, which keeps the fields together at
    // the top.
    right->setRowStretch(row, 1);

    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("(F9)"), this));
    lvTeilnehmer = new TVereinslisteView(this);
    FListe = new TVereinslisteModel(this);
    // setModel creates the selection model that the signal further down is connected to. Setting
    // another model later would lose that connection.
    lvTeilnehmer->setModel(FListe);
    lvTeilnehmer->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvTeilnehmer->setSelectionMode(QAbstractItemView::SingleSelection);
    lvTeilnehmer->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvTeilnehmer->setSortingEnabled(false);
    lvTeilnehmer->verticalHeader()->hide();
    lvTeilnehmer->verticalHeader()->setDefaultSectionSize(lvTeilnehmer->fontMetrics().height() + 6);
    lvTeilnehmer->setFocusPolicy(Qt::ClickFocus);
    lvTeilnehmer->setMinimumWidth(420);
    left->addWidget(lvTeilnehmer, 1);

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right);
    resize(900, 560);

    setTabOrder(edtCode, cbbGeschlecht);
    setTabOrder(cbbGeschlecht, edtNachname);
    setTabOrder(edtNachname, edtVorname);
    setTabOrder(edtVorname, edtVerein);
    setTabOrder(edtVerein, cbbNation);
    setTabOrder(cbbNation, edtJahrgang);
    setTabOrder(edtJahrgang, edtPunkte1);
    setTabOrder(edtPunkte1, edtStrasse);
    setTabOrder(edtStrasse, edtPlz);
    setTabOrder(edtPlz, edtOrt);
    setTabOrder(edtOrt, btnSave);

    Timer1 = new QTimer(this);
    Timer1->setInterval(300);
    connect(Timer1, &QTimer::timeout, this, &TFrameVerein::Timer1Timer);

    // textEdited and activated come from the user alone, so setText in ShowPerson or FieldLeft
    // does not mark the person as changed. m_showing is a second guard for the time the fields are
    // being filled.
    auto modified = [this] {
        if (!m_showing)
            FModified = true;
    };
    for (QLineEdit *e :
         {edtCode, edtNachname, edtVorname, edtVerein, edtJahrgang, edtPunkte1, edtStrasse, edtPlz, edtOrt}) {
        connect(e, &QLineEdit::textEdited, this, modified);
        // Brings focus changes of these fields to eventFilter. The two combo boxes are not
        // watched; their text is put in order only in ReadPerson.
        e->installEventFilter(this);
    }
    connect(cbbGeschlecht, &QComboBox::activated, this, modified);
    connect(cbbNation, &QComboBox::activated, this, modified);
    connect(cbbNation->lineEdit(), &QLineEdit::textEdited, this, modified);

    connect(btnSave, &QPushButton::clicked, this, &TFrameVerein::btnSaveClick);
    connect(btnNeueingabe, &QPushButton::clicked, this, &TFrameVerein::btnNeueingabeClick);
    connect(btnLoeschenEditieren, &QPushButton::clicked, this, &TFrameVerein::btnLoeschenEditierenClick);
    connect(btnDeleteAll, &QPushButton::clicked, this, &TFrameVerein::btnDeleteAllClick);
    connect(btnExport, &QPushButton::clicked, this, &TFrameVerein::btnExportClick);
    connect(btnImport, &QPushButton::clicked, this, &TFrameVerein::btnImportClick);
    connect(btnLoadFromBewerb, &QPushButton::clicked, this, &TFrameVerein::btnLoadFromBewerbClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrameVerein::btnCancelClick);
    // Moving through the list shows each person reached. SelectRow and LoadVListe set m_selecting
    // to keep this quiet, since their callers decide themselves what is shown next.
    connect(lvTeilnehmer->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_selecting && SelectedRow() >= 0)
            EditSelected();
    });
    // Clicking the row already selected changes no selection and gives no signal; the double click
    // is the way to show that person again, for instance out of a new entry.
    connect(lvTeilnehmer, &QAbstractItemView::doubleClicked, this, [this] { EditSelected(); });
}

// Asks the data module anew at each call and throws when there is none, so callers handle a
// missing module in the same try block as a failed query.
QSqlDatabase TFrameVerein::Stammdat() const
{
    if (!Context().dm)
        throw EDatabaseError(LoadStr(Msg::KeinDatenmodul));
    return Context().dm->cxnStammdat();
}

void TFrameVerein::SetTitle(const QString &text) { lblTitel->setText(text); }

// ---- the list -------------------------------------------------------------------------------------

void TFrameVerein::LoadVListe()
{
    // Read completely before the model is touched: if this throws, the old list and its selection
    // remain. After a successful reload no row is selected.
    std::vector<TVereinPerson> personen = LeseVereinsliste(Stammdat());
    m_selecting = true;
    FListe->Setzen(std::move(personen));
    m_selecting = false;
    lvTeilnehmer->SpaltenBreiten();
    lvTeilnehmer->scrollToBottom();
}

int TFrameVerein::SelectedRow() const
{
    const QModelIndexList rows = lvTeilnehmer->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// Only moves the selection; the fields keep their person until EditSelected is called. A row out
// of range, such as -1 or any row of an empty list, clears the selection.
void TFrameVerein::SelectRow(int row)
{
    m_selecting = true;
    if (row < 0 || row >= FListe->rowCount()) {
        lvTeilnehmer->clearSelection();
    } else {
        const QModelIndex index = FListe->index(row, 0);
        lvTeilnehmer->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        lvTeilnehmer->scrollTo(index);
    }
    m_selecting = false;
}

void TFrameVerein::EditSelected()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    // Answering no leaves the fields and FPerson as they are, although the selection may already
    // stand on another row. FPerson, not the selected row, is therefore what a save or delete
    // works on.
    if (FModified && !UserDialogs::askYesNo(LoadStr(Msg::AenderungenVerwerfen), true))
        return;
    FPerson = FListe->Person(row);
    // When the list has the focus it keeps it, so the arrow keys can go on from person to person.
    if (!lvTeilnehmer->hasFocus())
        edtCode->setFocus();
    ShowPerson();
    FModified = false;
    FNewEntry = false;
    SetTitle(LoadStr(Msg::PersonEditieren));
}

void TFrameVerein::ShowPerson()
{
    m_showing = true;
    edtCode->setText(FPerson.code);
    const int g = cbbGeschlecht->findText(FPerson.geschlecht);
    cbbGeschlecht->setCurrentIndex(g >= 0 && !FPerson.geschlecht.isEmpty() ? g : 0);
    edtNachname->setText(FPerson.nachname);
    edtVorname->setText(FPerson.vorname);
    edtVerein->setText(FPerson.verein);
    QStringList items;
    for (int i = 0; i < cbbNation->count(); ++i)
        items << cbbNation->itemText(i);
    // A value found among the entries selects the full entry; one that is not, or an empty one, is
    // shown just as stored.
    const int v = FPerson.nvg.isEmpty() ? -1 : IndexOfPrefix(items, FPerson.nvg);
    if (v >= 0)
        cbbNation->setCurrentIndex(v);
    else
        cbbNation->setEditText(FPerson.nvg);
    // Year 0 means none and leaves the field empty; shorter numbers are filled up to four digits,
    // so 85 shows as "0085".
    edtJahrgang->setText(FPerson.jahrgang ? QString::number(FPerson.jahrgang).rightJustified(4, u'0') : QString());
    edtPunkte1->setText(VereinPunkteText(FPerson.punkte));
    edtStrasse->setText(FPerson.strasse);
    edtPlz->setText(FPerson.plz);
    edtOrt->setText(FPerson.ort);
    m_showing = false;
}

// Overwrites only what the form shows. FPerson.id is left alone, so a changed person is still
// saved under its own id.
void TFrameVerein::ReadPerson()
{
    FPerson.code = EingabeText(edtCode->text());
    FPerson.geschlecht = cbbGeschlecht->currentText().trimmed();
    FPerson.nachname = EingabeText(edtNachname->text());
    FPerson.vorname = EingabeText(edtVorname->text());
    FPerson.verein = EingabeText(edtVerein->text());
    FPerson.nvg = NationAusText(EingabeText(cbbNation->currentText()));
    FPerson.jahrgang = ZahlAusText(edtJahrgang->text());
    FPerson.punkte = PunkteAusText(edtPunkte1->text());
    FPerson.strasse = EingabeText(edtStrasse->text());
    FPerson.plz = EingabeText(edtPlz->text());
    FPerson.ort = EingabeText(edtOrt->text());
}

// Applies the rule of the field being left and returns false only for points out of range. Any
// widget that is not a line edit, and null as well, passes. The code field has no rule here and
// keeps its text.
bool TFrameVerein::FieldLeft(QWidget *field)
{
    auto *e = qobject_cast<QLineEdit *>(field);
    if (!e)
        return true;
    const QString t = e->text();
    // Range comes before tidying: a refused value is replaced in RefusePunkte and must not be
    // written back afterwards.
    if (e == edtPunkte1 && !PunkteImBereich(PunkteAusText(t))) {
        RefusePunkte(t);
        return false;
    }
    QString neu = t;
    if (e == edtNachname)
        neu = NachnameBereinigt(t);
    else if (e == edtVorname)
        neu = VornameBereinigt(t);
    else if (e == edtVerein)
        neu = VereinBereinigt(t);
    else if (e == edtStrasse || e == edtPlz || e == edtOrt)
        neu = AdresseBereinigt(t);
    else if (e == edtJahrgang)
        neu = JahrgangBereinigt(t);
    else if (e == edtPunkte1)
        neu = VereinPunkteBereinigt(t);
    if (neu != t)
        e->setText(neu);
    return true;
}

void TFrameVerein::RefusePunkte(const QString &typed)
{
    // Goes back to the person's own points, or to KeinePunkte if those are out of range too, as
    // after ReadPerson has already taken over the typed value. The field is set before the message
    // opens, so losing the focus to the box finds an allowed value.
    edtPunkte1->setText(VereinPunkteText(PunkteImBereich(FPerson.punkte) ? FPerson.punkte : KeinePunkte));
    UserDialogs::showError(LoadStrFmt(Msg::PunkteAusserhalbFeld, {typed.trimmed(), PunkteText(KeinePunkte)}));
    edtPunkte1->selectAll();
}

bool TFrameVerein::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees focus events before the field does. Work on cursor or selection is therefore
    // put off with a zero timer until the field has handled the event itself; this also holds for
    // the code field, whose cursor goes to the end when it would start at the front.
    if (event->type() == QEvent::FocusOut) {
        // A popup or another window taking the focus is no leaving of the points field; after a
        // refusal back into it once its leaving is done, which would drop the selection.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        const bool leaves = reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
        if ((leaves || watched != edtPunkte1) && !FieldLeft(qobject_cast<QWidget *>(watched)))
            QTimer::singleShot(0, edtPunkte1, [e = QPointer<QLineEdit>(edtPunkte1)] {
                if (!e)
                    return;
                e->setFocus();
                e->selectAll();
            });
    } else if (event->type() == QEvent::FocusIn && watched == edtCode && edtCode->cursorPosition() == 0
               && edtCode->selectedText().size() <= 1)
        QTimer::singleShot(0, edtCode, [e = edtCode] { e->end(false); });
    return TKeyTarget::eventFilter(watched, event);
}

void TFrameVerein::focusInEvent(QFocusEvent *event)
{
    TKeyTarget::focusInEvent(event);
    Timer1Timer();
}

// Derives the look of the form from FModified, FNewEntry and the row count. Code that changes
// these need not update any control, as the timer follows within 300 ms; commands call it directly
// to show the result at once.
void TFrameVerein::Timer1Timer()
{
    const bool empty = FListe->rowCount() == 0;
    lblTitel->setStyleSheet(FModified ? QStringLiteral("color: maroon") : QStringLiteral("color: green"));
    btnSave->setEnabled(FModified);
    // Off only for a new entry with an empty list, when there is nothing to edit and nothing to
    // delete.
    btnLoeschenEditieren->setEnabled(!(FNewEntry && empty));
    // One button with two roles: during a new entry it leads into the list for editing, otherwise
    // it deletes the person shown. btnLoeschenEditierenClick branches on the same flag.
    const QString caption = LoadStr(FNewEntry ? Msg::KnopfEditierenF11 : Msg::KnopfLoeschenF4);
    if (btnLoeschenEditieren->text() != caption)
        btnLoeschenEditieren->setText(caption);
    btnDeleteAll->setEnabled(!empty);
    btnExport->setEnabled(!empty);
}

// ---- commands -------------------------------------------------------------------------------------

void TFrameVerein::btnNeueingabeClick()
{
    // Asks only when changes to an existing person would be lost; a new entry that is started over
    // goes without a question.
    if (FModified && !FNewEntry && !UserDialogs::askYesNo(LoadStr(Msg::AenderungenVerwerfen), true))
        return;
    // The focus moves first because leaving a field may rewrite its text; ShowPerson then
    // overwrites that with the empty person.
    edtCode->setFocus();
    FPerson = NeueVereinPerson();
    ShowPerson();
    FModified = false;
    FNewEntry = true;
    SetTitle(LoadStr(Msg::PersonNeueingabe));
    Timer1Timer();
}

void TFrameVerein::SaveKey()
{
    if (FModified)
        btnSaveClick();
}

// Runs in a fixed order: leave the field, read the form, check, write, reload. Up to the write
// each failure returns with FModified still set, so the typed data stays on screen and can be
// saved again.
void TFrameVerein::btnSaveClick()
{
    if (!FModified)
        return;
    // The field being typed in is left first, so that its rule runs.
    if (!FieldLeft(QApplication::focusWidget()))
        return;
    ReadPerson();
    TVereinPruefung pruefung = TVereinPruefung::Ok;
    // Checked before anything is written. Where a single field is to blame, the focus goes to it.
    try {
        pruefung = PruefeVereinPerson(Stammdat(), FPerson);
    } catch (const std::exception &e) {
        ReportDbError(QStringLiteral("VListe.Save"), ErrorText(e));
        return;
    }
    switch (pruefung) {
    case TVereinPruefung::KategorieFehlt: cbbGeschlecht->setFocus(); return;
    case TVereinPruefung::NameUnvollstaendig: UserDialogs::showInfo(LoadStr(Msg::NameNichtKomplett)); return;
    case TVereinPruefung::PunkteAusserhalb:
        edtPunkte1->setFocus();
        RefusePunkte(edtPunkte1->text());
        return;
    case TVereinPruefung::Doppelt:
        UserDialogs::showInfo(LoadStr(Msg::PersonExistiertBereits));
        edtCode->setFocus();
        return;
    case TVereinPruefung::Ok: break;
    }
    int id = 0;
    DbChangeOptions options;
    options.boxName = QStringLiteral("VListe.Save");
    // A failed change returns false and ends the save here, before the list is reloaded.
    if (!RunDbChange(
            Stammdat(), QStringLiteral("VListe.Save"), [&] { id = SpeichereVereinPerson(Stammdat(), FPerson); },
            options))
        return; // the person stays on screen with its changes
    try {
        if (FNewEntry) {
            // A copy is needed because btnNeueingabeClick replaces FPerson with an empty person.
            // The next entry is then prepared from the one just saved.
            const TVereinPerson gespeichert = FPerson;
            LoadVListe();
            FModified = false;
            btnNeueingabeClick();
            FPerson = NaechsteVereinPerson(gespeichert);
            ShowPerson();
            FModified = false;
        } else {
            // Cleared first, or EditSelected would ask about changes that are already stored. The
            // row is noted before the reload, which drops the selection.
            FModified = false;
            const int row = SelectedRow();
            LoadVListe();
            SelectRow(std::min(row, FListe->rowCount() - 1));
            EditSelected();
        }
    } catch (const std::exception &e) {
        ReportDbError(QStringLiteral("Teilnehmer.LoadVListe"), ErrorText(e));
    }
    Timer1Timer();
}

void TFrameVerein::btnLoeschenEditierenClick()
{
    // F4 and F11 come here without the button, so its enabled state is tested again.
    if (!btnLoeschenEditieren->isEnabled())
        return;
    if (FNewEntry) {
        // "Editieren": the list takes over, its selected (else last) row is shown for editing.
        if (FListe->rowCount() == 0)
            return;
        lvTeilnehmer->setFocus();
        SelectRow(SelectedRow() >= 0 ? SelectedRow() : FListe->rowCount() - 1);
        EditSelected();
        Timer1Timer();
        return;
    }
    if (UserDialogs::message(LoadStr(Msg::PersonLoeschen), UserDialogs::Icon::None, UserDialogs::Yes | UserDialogs::No,
                             UserDialogs::No)
        != UserDialogs::Yes)
        return;
    int p = SelectedRow();
    if (p < 0) // nothing selected: the shown person's place
        for (int i = 0; i < FListe->rowCount(); ++i)
            if (FListe->Person(i).id == FPerson.id)
                p = i;
    // Chooses the row to show after the deletion. In the middle the number stays and the next
    // person moves up into it; from the last of five rows, 4, it goes to 3; from the only row, 0,
    // it goes to -1, which leads to a new entry.
    if (p == FListe->rowCount() - 1)
        --p;
    try {
        LoescheVereinPerson(Stammdat(), FPerson.id);
        LoadVListe();
    } catch (const std::exception &e) {
        UserDialogs::showError(ErrorText(e));
        return;
    }
    // Unsaved changes belonged to the deleted person, so EditSelected must not ask about them.
    FModified = false;
    if (p < 0 || FListe->rowCount() == 0) {
        btnNeueingabeClick();
    } else {
        lvTeilnehmer->setFocus();
        SelectRow(std::min(p, FListe->rowCount() - 1));
        EditSelected();
    }
    Timer1Timer();
}

void TFrameVerein::btnDeleteAllClick()
{
    if (!btnDeleteAll->isEnabled())
        return;
    if (!UserDialogs::askYesNo(LoadStr(Msg::NamenslisteLoeschen), true))
        return;
    try {
        LoescheVereinsliste(Stammdat());
        LoadVListe();
    } catch (const std::exception &e) {
        UserDialogs::showError(ErrorText(e));
        return;
    }
    FModified = false;
    AfterBulk();
}

// Brings the form in step after the list as a whole has changed. A reload leaves nothing selected
// and so leads to a new entry; if the reload failed, the old selection is still there and its
// person is shown. FModified is cleared first so that neither path asks.
void TFrameVerein::AfterBulk()
{
    FModified = false;
    if (SelectedRow() >= 0)
        EditSelected();
    else
        btnNeueingabeClick();
    Timer1Timer();
}

void TFrameVerein::btnCancelClick()
{
    if (FModified && !UserDialogs::askYesNo(LoadStr(Msg::WirklichAbbrechen), true))
        return;
    // Stopped before the host is told, so the timer does not run on a frame that is being closed.
    Timer1->stop();
    if (Host())
        Host()->FrameCloseRequested();
}

void TFrameVerein::btnExportClick()
{
    if (!btnExport->isEnabled())
        return;
    UserDialogs::FileRequest req;
    req.kind = UserDialogs::FileRequest::Save;
    req.caption = LoadStr(Msg::NamenslisteExportieren);
    req.directory = Context().settings->DataDir;
    req.fileName = QLatin1String(NamenslisteZip);
    req.filter = LoadStr(Msg::NamenslisteFilter);
    req.defaultSuffix = QStringLiteral("zip");
    req.confirmOverwrite = true;
    const QString file = UserDialogs::getSaveFileName(req);
    if (file.isEmpty())
        return;
    try {
        // Exports what the database holds, not the rows or unsaved fields on screen.
        const std::vector<TVereinPerson> personen = LeseVereinsliste(Stammdat());
        const QStringList fremd = NamenslisteFremdzeichen(personen);
        // Only a notice naming the characters that Windows-1252 cannot hold; the export goes on
        // after it.
        if (!fremd.isEmpty())
            UserDialogs::showInfo(Format(LoadStr(Msg::ZeichenNichtWindows1252), {fremd.join(QStringLiteral("\r\n"))}));
        // Starts after the notice, so that box does not appear under a wait cursor.
        WaitCursor wait;
        ExportNamensliste(personen, file);
    } catch (const std::exception &e) {
        WaitCursor::resetAll();
        UserDialogs::showError(ErrorText(e));
    }
    lvTeilnehmer->setFocus();
}

namespace {

// The progress window over the main window while a name-list run goes.
class TLaufFortschritt {
public:
    explicit TLaufFortschritt(QWidget *w) : m_form(w ? w->window() : nullptr), m_adapter(&m_form) { m_form.Start(); }
    TImportProgress &Progress() { return m_adapter; }

private:
    // Declared before the adapter, which takes its address: members are built in this order and
    // destroyed in reverse, so the form outlives the adapter.
    TProgressForm m_form;
    TProgressFormAdapter m_adapter;
};

} // namespace

void TFrameVerein::btnImportClick()
{
    UserDialogs::FileRequest req;
    req.kind = UserDialogs::FileRequest::Open;
    req.caption = LoadStr(Msg::NamenslisteImportieren);
    req.directory = Context().settings->DataDir;
    req.fileName = QLatin1String(NamenslisteZip);
    req.filter = LoadStr(Msg::NamenslisteFilter);
    req.defaultSuffix = QStringLiteral("zip");
    const QString file = UserDialogs::getOpenFileName(req);
    if (file.isEmpty())
        return;
    QString text, error, hinweis;
    TNamenslisteErgebnis r;
    try {
        // False with an error text means the file could not be read and is reported here. False
        // without one passes through to the message for a list without data.
        if (LeseNamenslisteZip(file, text, &error, &hinweis)) {
            // Lives only in this block, so the progress window is gone before the result is shown.
            TLaufFortschritt progress(this);
            r = ImportNamelistText(Stammdat(), text, progress.Progress());
            // Added afterwards because the import result replaces the whole of r.
            r.hinweis = hinweis;
        } else if (!error.isEmpty()) {
            UserDialogs::showError(QDir::toNativeSeparators(file) + QStringLiteral(": ") + error);
        }
    } catch (const std::exception &e) {
        WaitCursor::resetAll();
        UserDialogs::showError(ErrorText(e));
    }
    // Errors outrank the success message. The last case is held back when reading the file has
    // already been reported, which saves a second box for the same cause.
    if (!r.fehler.isEmpty())
        UserDialogs::showError(NamenslisteMeldung(r));
    else if (r.daten)
        UserDialogs::showInfo(NamenslisteMeldung(r));
    else if (error.isEmpty())
        UserDialogs::showInfo(NamenslisteOhneDatenMeldung(r));
    try {
        // Reloaded after a failure as well, so the table shows what the database really holds.
        LoadVListe();
    } catch (const std::exception &e) {
        ReportDbError(QStringLiteral("Teilnehmer.LoadVListe"), ErrorText(e));
    }
    AfterBulk();
}

void TFrameVerein::btnLoadFromBewerbClick()
{
    // F12 comes here without the button. Both pointers are tested because they are dereferenced
    // for the merge below.
    if (!btnLoadFromBewerb->isEnabled() || !Context().bewerb || !Context().dm)
        return;
    if (!UserDialogs::askYesNo(LoadStr(Msg::NamenslisteMergeFrage), true))
        return;
    TNamenslisteErgebnis r;
    try {
        TLaufFortschritt progress(this);
        r = MergeTeilnehmer(Stammdat(), Context().dm->cxnBewerb(), *Context().bewerb, Context().discipline,
                            progress.Progress());
    } catch (const std::exception &e) {
        WaitCursor::resetAll();
        UserDialogs::showError(ErrorText(e));
    }
    // The office learns how many went in, and when a full disk took them all back.
    if (!r.fehler.isEmpty())
        UserDialogs::showError(NamenslisteMeldung(r));
    else if (r.daten)
        UserDialogs::showInfo(NamenslisteMeldung(r));
    try {
        LoadVListe();
    } catch (const std::exception &e) {
        ReportDbError(QStringLiteral("Teilnehmer.LoadVListe"), ErrorText(e));
    }
    AfterBulk();
}

// ---- keys -----------------------------------------------------------------------------------------

void TFrameVerein::FrameKeyDown(int &key, Qt::KeyboardModifiers shift)
{
    const bool plain = (shift & kVereinShiftState) == Qt::NoModifier;
    const bool ctrl = (shift & kVereinShiftState) == Qt::ControlModifier;
    if (ctrl && key == Qt::Key_F4) {
        key = 0;
        btnDeleteAllClick();
        return;
    }
    if (!plain)
        return;
    switch (key) {
    case Qt::Key_F2:
        key = 0;
        SaveKey();
        return;
    case Qt::Key_F3:
        key = 0;
        btnNeueingabeClick();
        return;
    case Qt::Key_F4:
        key = 0;
        // F4 only deletes. During a new entry the same button means editing, so the key is
        // swallowed without effect.
        if (!FNewEntry)
            btnLoeschenEditierenClick();
        return;
    case Qt::Key_F9:
        key = 0;
        // F9 works both ways: from the list on to the next control, from elsewhere into the list,
        // where the first person is shown if no row is selected.
        if (lvTeilnehmer->hasFocus()) {
            FocusNextControl(window());
            return;
        }
        lvTeilnehmer->setFocus();
        if (SelectedRow() < 0 && FListe->rowCount() > 0) {
            SelectRow(0);
            EditSelected();
        }
        return;
    case Qt::Key_F10:
        key = 0;
        btnExportClick();
        return;
    case Qt::Key_F11:
        key = 0;
        // F11 follows the button captions: during a new entry with persons in the list it starts
        // editing, in all other cases it imports.
        if (FNewEntry && btnLoeschenEditieren->isEnabled())
            btnLoeschenEditierenClick();
        else
            btnImportClick();
        return;
    case Qt::Key_F12:
        key = 0;
        btnLoadFromBewerbClick();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter shows the selected person only from within the list, and key stays set in either
        // case.
        if (lvTeilnehmer->hasFocus())
            EditSelected();
        return;
    case Qt::Key_Escape:
        key = 0;
        btnCancelClick();
        return;
    default: return;
    }
}

// Passes a function that builds the frame, so the main form calls it with the context it has at
// hand.
void HostVereinsFrame(TMainForm &f)
{
    f.HostFrame([](const TFrameContext &context) { return new TFrameVerein(context); });
}
