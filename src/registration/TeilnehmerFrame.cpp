/*
 * Runs the entry form for a competition's participants, with the stored participants and the name
 * list on the left and the entry fields on the right. A chosen row goes through LoadForEdit into
 * FRec, ShowData puts FRec into the widgets and GetData reads them back. btnSaveClick then checks,
 * asks and stores, and AfterSave reloads the list. m_geladen keeps the record as it was loaded, so
 * that the user's changes can be told from changes stored meanwhile, which arrive through
 * FollowStoredRecord. FNewEntry separates a new entry from an edit and FModified says whether
 * something is unsaved. ShowData leaves FModified true, so its callers must set the flag
 * afterwards.
 */
#include "registration/TeilnehmerFrame.h"

#include "core/AenderungsWaechter.h"
#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/ErrorText.h"
#include "core/FileUtils.h"
#include "core/KlassenUtils.h"
#include "core/LogFile.h"
#include "core/ResourceStrings.h"
#include "core/Settings.h"
#include "core/ui/Main.h"
#include "platform/CodePage.h"
#include "platform/Format.h"
#include "platform/SqliteCollation.h"
#include "platform/UserDialogs.h"
#include "platform/WaitCursor.h"
#include "registration/NamenslisteView.h"
#include "registration/SearchCombo.h"
#include "registration/TeilnehmerFelder.h"
#include "registration/TeilnehmerModel.h"
#include "registration/Teilnehmersuche.h"
#include "registration/import/ListFields.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// Masks the modifiers that FrameKeyDown and eventFilter compare. Others are ignored, so Enter on
// the number pad, which carries Qt's keypad modifier, still counts as a plain key.
constexpr Qt::KeyboardModifiers kTeilnehmerShiftState = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

// Throws when there is no data module, so callers need no null check of their own before a query.
// The message then reaches whoever handles the exception.
QSqlDatabase TeilnehmerDb(TDM1 *dm)
{
    if (!dm)
        throw EDatabaseError(LoadStr(Msg::KeinDatenmodul));
    return dm->cxnBewerb();
}

// The letter behind "&" of a caption, in capitals; null when there is none.
QChar AcceleratorOf(const QString &caption)
{
    // "Adr&esse" gives 'E'. A "&" at the very end has no letter behind it and gives the null
    // character, which IsKey matches with no key.
    const qsizetype p = caption.indexOf(QLatin1Char('&'));
    return p >= 0 && p + 1 < caption.size() ? caption.at(p + 1).toUpper() : QChar();
}

// Qt's codes for the letter keys equal their capital letters, which makes the cast possible. The
// range test comes first because other keys have larger codes that lose their upper half in 16
// bits: Key_F18 is 0x01000041 and would be taken for 'A'.
bool IsKey(int key, QChar letter)
{
    return !letter.isNull() && key >= Qt::Key_A && key <= Qt::Key_Z && QChar(char16_t(key)) == letter;
}

// countries.txt in UTF-8 or, as the older files are, in Windows-1252.
QStringList ReadCountryLines(const QString &path)
{
    // An empty path or a file that cannot be opened gives an empty list, so the nation field then
    // simply offers no choices.
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    const QString text = CodePage::DecodeUtf8OrWindows1252(f.readAll());
    QStringList lines;
    // Splitting at the line feed and dropping one carriage return handles both kinds of line end.
    // Blank lines are skipped, but a kept line keeps its own leading and trailing blanks.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        QString l = line;
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
        if (!l.trimmed().isEmpty())
            lines << l;
    }
    return lines;
}

// Stable, so that items the collation regards as equal stay in the order in which they were read.
void SortItems(QStringList &items)
{
    std::stable_sort(items.begin(), items.end(),
                     [](const QString &a, const QString &b) { return SqliteCollation::Compare(a, b) < 0; });
}

// Hides the field but merely greys its label, so the caption stays in the grid.
// FocusFirstEntryField, FocusFieldToFill and the checks before a save test isVisibleTo, which is
// how a field the competition does not use is skipped there.
void SetFieldVisible(QWidget *field, QLabel *label, bool visible)
{
    field->setVisible(visible);
    if (label)
        label->setEnabled(visible);
}

} // namespace

// ---- the participant list's type-ahead ------------------------------------------------------------

void TTeilnehmerListView::keyboardSearch(const QString &search)
{
    // Keys that follow each other within Qt's keyboard input interval form one search text: "M"
    // and then "A" look for "MA". After a longer pause the text starts again, so the "A" looks for
    // "A" alone. The first key finds no running clock and also starts afresh.
    if (search.isEmpty())
        return;
    if (!m_lastKey.isValid() || m_lastKey.elapsed() > QApplication::keyboardInputInterval())
        m_search.clear();
    m_lastKey.start();
    m_search += search;
    SearchFor(m_search);
}

// Returns the row found or -1, also when the view has another kind of model. Moving the selection
// here raises selectionChanged, through which the frame loads the participant for editing, so a
// search does more than scroll.
int TTeilnehmerListView::SearchFor(const QString &text)
{
    auto *list = qobject_cast<TTeilnehmerListModel *>(model());
    if (!list)
        return -1;
    const int row = list->FindNachname(text);
    if (row >= 0) {
        const QModelIndex index = list->index(row, 0);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    }
    return row;
}

namespace {

// Marks the item of a stored value that the field's list does not offer.
constexpr int EigenerWertRole = Qt::UserRole + 1;

// False for index -1, which is what lets DropEigeneWerte stop on an empty combo, where count() - 1
// is -1.
bool IstEigenerWert(const QComboBox *cb, int i) { return i >= 0 && cb->itemData(i, EigenerWertRole).toBool(); }

// Appends at the end, and nothing may be added behind it: DropEigeneWerte walks back from the last
// item and stops at the first one without the mark. Returns the index for the caller to select.
int AddEigenerWert(QComboBox *cb, const QString &text, const QVariant &data)
{
    cb->addItem(text, data);
    const int i = cb->count() - 1;
    cb->setItemData(i, true, EigenerWertRole);
    return i;
}

// Removes the items of stored values (they stand last); returns how many.
int DropEigeneWerte(QComboBox *cb)
{
    // The number matters to ShowKategorie and ShowKlasse, which cut the same number of entries off
    // m_kategorien and FKlassen. These lists run parallel to the combo items, and a different
    // count would shift each later lookup by index.
    int n = 0;
    while (IstEigenerWert(cb, cb->count() - 1)) {
        cb->removeItem(cb->count() - 1);
        ++n;
    }
    return n;
}

// A class or team id that names no row any more: only the id is known.
QString UnbekannteId(int id) { return LoadStrFmt(Msg::UnbekannteId, {id}); }

} // namespace

// ---- construction -------------------------------------------------------------------------------

TFrameTeilnehmer::TFrameTeilnehmer(const TFrameContext &context, TNamenslisteCache *namen)
    : TKeyTarget(context), FBewerb(context.bewerb), FNamenCache(namen)
{
    // The order below matters. The widgets must exist before the search combos wrap them, and the
    // choices are loaded before ConnectHandlers, so that filling them does not count as the user's
    // input. The participants come last, because ShowKlasse and its siblings look their values up
    // in the loaded choices.
    setObjectName(QStringLiteral("FrameTeilnehmer"));
    BuildControls();
    m_searchKlasse = std::make_unique<TSearchCombo>(cbbKlasse);
    m_searchMannschaft = std::make_unique<TSearchCombo>(cbbMannschaft);
    connect(m_searchKlasse.get(), &TSearchCombo::ItemSelected, this, [this] { SetModified(); });
    connect(m_searchMannschaft.get(), &TSearchCombo::ItemSelected, this, [this] { SetModified(); });

    // The frame can run without a host, so calls to it are guarded here, in eventFilter and in
    // btnCancelClick.
    if (Host()) {
        Host()->FrameModeChanged(ModeTeilnehmer);
        Host()->FrameTitleChanged(FBewerb);
    }

    LoadClasses();
    LoadTeams();
    LoadCategories();
    LoadNations();
    ApplyCompetition();
    ConnectHandlers();

    // Decided once for the life of the frame and handed on to both save functions. Without start
    // numbers in use the field is read-only and drops out of the tab order, yet it can still be
    // clicked.
    FStartnrInUse = StartnummernVorhanden(TeilnehmerDb(Context().dm), Context().discipline);
    edtStartnr->setReadOnly(!FStartnrInUse);
    edtStartnr->setFocusPolicy(FStartnrInUse ? Qt::StrongFocus : Qt::ClickFocus);
    if (!FStartnrInUse) {
        // The button colour as background marks the locked field. The field stays enabled rather
        // than disabled, because FilterTypedKey ignores disabled widgets and could then not
        // explain why a typed digit is refused.
        QPalette p = edtStartnr->palette();
        p.setColor(QPalette::Base, p.color(QPalette::Button));
        edtStartnr->setPalette(p);
    }

    {
        // FListByEntry has to be set before LoadParticipants, which reads it for the order of the
        // rows and for the caption of the tab.
        WaitCursor wait;
        LoadPointlist();
        FListByEntry = true;
        LoadParticipants();
    }

    // An empty combo means that no class is defined at all: LoadClasses adds its blank item only
    // together with real classes.
    if (FBewerb->klassenwertung && cbbKlasse->count() == 0)
        UserDialogs::showWarning(LoadStr(Msg::KlassenDefinieren));
    WatchTeilnehmer();

    // These are the starting values for FrameEnter. With FModified false nothing is asked about
    // discarding changes, and FrameEnter then either starts a new entry or loads the last row,
    // which turns FNewEntry off. The list takes the focus first, so that LoadForEdit leaves it
    // there and the choice of the entry field is made once, below.
    CenterInParent();
    FNewEntry = true;
    FModified = false;
    FZugewiesen = false;
    lvTeilnehmer->setFocus();
    FrameEnter();
    // As if Enter was pressed in the list: the participant chosen above is edited, the focus is in
    // the entry fields.
    if (FListe->rowCount() > 0)
        FocusFirstEntryField(FRec.startnr > 0);
}

TFrameTeilnehmer::~TFrameTeilnehmer()
{
    // The timer goes first, so that no tick touches the list or the combos while they are taken
    // apart. The subscription is withdrawn only when this frame made it: one that was already
    // there belongs to another user of the same driver.
    Timer1->stop();
    if (m_subscribed && m_driver)
        m_driver->unsubscribeFromNotification(QStringLiteral("tblTeilnehmer"));
    WaitCursor wait;
    FListe->Clear();
    FKlassen.clear();
    // Before the combos go: they get their own key handling back.
    m_searchKlasse.reset();
    m_searchMannschaft.reset();
}

// Creates the widgets and their fixed limits. What depends on the competition follows in
// ApplyCompetition and the signals in ConnectHandlers. `row` counts through a grid of four
// columns, with the caption in column 0 and the field normally across the other three.
void TFrameTeilnehmer::BuildControls()
{
    auto *right = new QGridLayout;
    int row = 0;
    lblTitel = new QLabel(LoadStr(Msg::TeilnehmerBearbeiten), this);
    QFont titleFont = lblTitel->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    lblTitel->setFont(titleFont);
    right->addWidget(lblTitel, row++, 0, 1, 4);

    // The buddy is more than a keyboard target: RefusalHint and eventFilter find the caption of a
    // field by searching for the label whose buddy it is. A field added without one would appear
    // nameless in those hints. The label is handed back where SetFieldVisible needs it later.
    auto addRow = [&](const QString &caption, QWidget *field, QLabel **label = nullptr, int span = 3) {
        auto *l = new QLabel(caption, this);
        l->setBuddy(field);
        right->addWidget(l, row, 0);
        right->addWidget(field, row, 1, 1, span);
        ++row;
        if (label)
            *label = l;
    };

    // Display only. ShowData fills it, for a new entry with the number expected next, and GetData
    // does not read it back.
    edtID = new QLineEdit(this);
    edtID->setReadOnly(true);
    edtID->setFocusPolicy(Qt::NoFocus);
    edtID->setMaximumWidth(90);
    edtStartnr = new QLineEdit(this);
    edtStartnr->setMaxLength(5);
    // Pattern and maximum length both stop at five digits. ShowData raises the length when a
    // stored number is longer.
    edtStartnr->setValidator(new TMaskValidator(QStringLiteral("\\d{0,5}"), false, edtStartnr));
    edtStartnr->setMaximumWidth(90);
    {
        auto *l1 = new QLabel(tr("ID-Nr.:"), this);
        auto *l2 = new QLabel(tr("Stnr:"), this);
        l2->setBuddy(edtStartnr);
        right->addWidget(l1, row, 0);
        right->addWidget(edtID, row, 1);
        right->addWidget(l2, row, 2, Qt::AlignRight);
        right->addWidget(edtStartnr, row, 3);
        ++row;
    }
    edtCode = new QLineEdit(this);
    addRow(tr("Code:"), edtCode, &lblCode);
    cbbGeschlecht = new QComboBox(this);
    cbbGeschlecht->setToolTip(tr("(Klassen-/Gruppenverwaltung=F7, Kategorieverwaltung=Alt+F7)"));
    addRow(LoadStr(Msg::LabelKategorie), cbbGeschlecht, &lblGeschlecht);
    edtNachname = new QLineEdit(this);
    edtNachname->setMaxLength(75);
    edtNachname->setValidator(new TGrossValidator(edtNachname));
    addRow(tr("Nachname:"), edtNachname);
    edtVorname = new QLineEdit(this);
    edtVorname->setMaxLength(75);
    addRow(tr("Vorname:"), edtVorname);
    edtVerein = new QLineEdit(this);
    edtVerein->setMaxLength(75);
    addRow(tr("Verein:"), edtVerein, &lblVerein);
    cbbNation = new QComboBox(this);
    addRow(LoadStr(Msg::LabelNation), cbbNation, &lblNation);
    edtJahrgang = new QLineEdit(this);
    edtJahrgang->setMaxLength(4);
    edtJahrgang->setValidator(new TMaskValidator(QStringLiteral("\\d{0,4}"), false, edtJahrgang));
    edtJahrgang->setToolTip(tr("(Klassen-/Gruppenverwaltung=F7)"));
    edtJahrgang->setMaximumWidth(90);
    addRow(tr("Jahrgang:"), edtJahrgang, &lblJahrgang);
    cbbKlasse = new QComboBox(this);
    cbbKlasse->setToolTip(tr("(Klassen-/Gruppenverwaltung=F7)"));
    addRow(tr("Klasse:"), cbbKlasse, &lblKlasse);
    edtGruppe = new QLineEdit(this);
    edtGruppe->setReadOnly(true);
    edtGruppe->setFocusPolicy(Qt::NoFocus);
    addRow(tr("Gruppe:"), edtGruppe, &lblGruppe);
    cbbMannschaft = new QComboBox(this);
    cbbMannschaft->setToolTip(tr("(Mannschaftsverwaltung=F8)"));
    addRow(tr("Mannschaft:"), cbbMannschaft, &lblMannschaft);

    PageControl1 = new QTabWidget(this);
    auto *pgPunkte = new QWidget(PageControl1);
    auto *punkte = new QGridLayout(pgPunkte);
    punkte->addWidget(new QLabel(tr("Nimmt teil"), pgPunkte), 0, 2);
    const QString rowCaptions[6] = {tr("Abfahrt"), tr("Super-G"), tr("Riesenslalom"),
                                    tr("Slalom"),  QString(),     tr("Nordic Blading")};
    int prow = 1;
    // Index 4 gets no widgets, because disciplines 3 and 4 share row 3 (see PunkteZeile). The
    // slots for 4 in edtPunkte, chkTeilnahme and lblPunkte therefore stay unfilled, and code that
    // walks the rows must leave 4 out or test for null, as ConfirmUnusualEntry does. `prow` starts
    // at 1 below the heading.
    for (int i : {0, 1, 2, 3, 5}) {
        lblPunkte[size_t(i)] = new QLabel(rowCaptions[i], pgPunkte);
        edtPunkte[size_t(i)] = new QLineEdit(pgPunkte);
        edtPunkte[size_t(i)]->setMaxLength(10);
        edtPunkte[size_t(i)]->setAlignment(Qt::AlignRight);
        edtPunkte[size_t(i)]->setValidator(new TPunkteValidator(edtPunkte[size_t(i)]));
        chkTeilnahme[size_t(i)] = new QCheckBox(pgPunkte);
        punkte->addWidget(lblPunkte[size_t(i)], prow, 0);
        punkte->addWidget(edtPunkte[size_t(i)], prow, 1);
        punkte->addWidget(chkTeilnahme[size_t(i)], prow, 2, Qt::AlignHCenter);
        ++prow;
    }
    PageControl1->addTab(pgPunkte, tr("&Punkte/Teilnahme"));
    auto *pgAdresse = new QWidget(PageControl1);
    auto *adresse = new QGridLayout(pgAdresse);
    edtStrasse = new QLineEdit(pgAdresse);
    edtStrasse->setMaxLength(80);
    edtPlz = new QLineEdit(pgAdresse);
    edtPlz->setMaxLength(15);
    edtOrt = new QLineEdit(pgAdresse);
    edtOrt->setMaxLength(80);
    int arow = 0;
    for (const auto &[caption, field] :
         {std::pair{tr("Straße"), edtStrasse}, {tr("Plz"), edtPlz}, {tr("Ort"), edtOrt}}) {
        // The buddy names the field in the status bar's hints.
        auto *l = new QLabel(caption, pgAdresse);
        l->setBuddy(field);
        adresse->addWidget(l, arow, 0);
        adresse->addWidget(field, arow++, 1);
    }
    adresse->setRowStretch(3, 1);
    PageControl1->addTab(pgAdresse, tr("Adr&esse"));
    // Typed at pace, the points after the year would land on the page tabs, which drop digits;
    // the pages stay reachable by their mnemonics.
    PageControl1->setFocusPolicy(Qt::NoFocus);
    PageControl1->tabBar()->setFocusPolicy(Qt::NoFocus);
    right->addWidget(PageControl1, row++, 0, 1, 4);

    btnSave = new QPushButton(tr("Speichern (F2)"), this);
    btnNeueingabe = new QPushButton(tr("Neueingabe (F3)"), this);
    btnLoeschenEditieren = new QPushButton(LoadStr(Msg::KnopfEditierenF11), this);
    btnCancel = new QPushButton(tr("Schließen (Esc)"), this);
    btnFind = new QPushButton(tr("Suche Stnr / ID-Nr (Strg+F)"), this);
    btnFindName = new QPushButton(tr("Suche Name (Strg+N)"), this);
    // Click focus keeps these buttons out of the tab order, so that Tab leads from the entry
    // fields to btnSave, which is deliberately missing from this list. FocusFieldToFill also ends
    // there when no field is left.
    for (QPushButton *b : {btnNeueingabe, btnLoeschenEditieren, btnCancel, btnFind, btnFindName})
        b->setFocusPolicy(Qt::ClickFocus);
    auto *buttons = new QGridLayout;
    buttons->addWidget(btnSave, 0, 0);
    buttons->addWidget(btnNeueingabe, 0, 1);
    buttons->addWidget(btnLoeschenEditieren, 1, 0);
    buttons->addWidget(btnCancel, 1, 1);
    buttons->addWidget(btnFind, 2, 0);
    buttons->addWidget(btnFindName, 2, 1);
    right->addLayout(buttons, row++, 0, 1, 4);
    right->setRowStretch(row, 1);

    // The lists on the left.
    tabsListen = new QTabWidget(this);
    pgTeilnehmer = new QWidget(tabsListen);
    auto *pt = new QVBoxLayout(pgTeilnehmer);
    lvTeilnehmer = new TTeilnehmerListView(pgTeilnehmer);
    FListe = new TTeilnehmerListModel(this);
    pgNamensliste = new QWidget(tabsListen);
    auto *pn = new QVBoxLayout(pgNamensliste);
    lvNamen = new TNamenslisteView(pgNamensliste);
    // Both lists get the same behaviour: whole rows, one at a time, no editing in place. The fixed
    // width is the amount that SetListColumnWidths divides among the columns.
    for (QTableView *v : {static_cast<QTableView *>(lvTeilnehmer), static_cast<QTableView *>(lvNamen)}) {
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setSelectionMode(QAbstractItemView::SingleSelection);
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        v->verticalHeader()->hide();
        v->verticalHeader()->setDefaultSectionSize(v->fontMetrics().height() + 4);
        v->setWordWrap(false);
        v->setFixedWidth(440);
    }
    // Must happen before ConnectHandlers. Setting a model gives the view a new selection model,
    // and a connection made to the former one would hear nothing.
    lvTeilnehmer->setModel(FListe);
    pt->addWidget(lvTeilnehmer);
    pt->addWidget(new QLabel(tr("(F9 schaltet Listensortierung um)"), pgTeilnehmer));
    pn->addWidget(lvNamen);
    tabsListen->addTab(pgTeilnehmer, LoadStr(Msg::TabTeilnehmer) + LoadStr(Msg::ListeReihenfolge));
    tabsListen->addTab(pgNamensliste, LoadStr(Msg::TabNamensliste));

    auto *main = new QHBoxLayout(this);
    main->addWidget(tabsListen);
    main->addLayout(right);

    // Only created here. FrameEnter starts it once the lists and the first record stand, since a
    // tick reads both.
    Timer1 = new QTimer(this);
    Timer1->setInterval(300);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    adjustSize();
    resize(std::max(width(), 960), std::max(height(), 600));
}

// Fits the form to the competition type: which fields show, how the nation is entered and what the
// code may look like. It relies on the labels and combos of BuildControls and runs once, from the
// constructor.
void TFrameTeilnehmer::ApplyCompetition()
{
    const TBewerb &b = *FBewerb;
    const int typ = b.typ;

    // Decides whether the nation is typed freely or picked from the list. In the Austrian setting
    // one group of types is free, otherwise two ranges are. The result stays readable as
    // cbbNation->isEditable(), which ShowNation and cbbNationExit test.
    const bool frei = IsAustrian() ? IsVereinsart(typ) : (IsVerbandsartOhnePunkte(typ) || typ >= BaVereinsBewerb);
    cbbNation->setEditable(frei);
    // Typed text must neither be added to the list nor be completed while typing, because
    // cbbNationExit does the matching when the field is left. The limit of three also cuts a
    // chosen item: "ABC (Name)" stands in the field as "ABC". The inner line edit exists only for
    // an editable combo, hence the null checks on it elsewhere.
    if (frei) {
        cbbNation->setInsertPolicy(QComboBox::NoInsert);
        cbbNation->setCompleter(nullptr);
        cbbNation->lineEdit()->setMaxLength(3);
        cbbNation->lineEdit()->setValidator(new TGrossValidator(cbbNation->lineEdit()));
    }

    SetFieldVisible(edtCode, lblCode, b.code_aktiv);
    SetFieldVisible(cbbGeschlecht, lblGeschlecht, !IsFISArt(typ));
    SetFieldVisible(edtVerein, lblVerein, b.verein_aktiv);
    SetFieldVisible(cbbNation, lblNation, b.nation_aktiv);
    SetFieldVisible(edtJahrgang, lblJahrgang, b.jahrgang_aktiv);
    SetFieldVisible(cbbKlasse, lblKlasse, b.klassenwertung);
    SetFieldVisible(edtGruppe, lblGruppe, b.klassenwertung);
    SetFieldVisible(cbbMannschaft, lblMannschaft, b.mannschaftswertung);
    for (int i : {0, 1, 2, 3, 5}) {
        // Row 3 serves disciplines 3 and 4 and shows as soon as either is held. The points field
        // needs a competition with points as well, while the box for taking part does not.
        const bool aktiv = i == 3 ? (b.disziplin[3].aktiv || b.disziplin[4].aktiv) : b.disziplin[size_t(i)].aktiv;
        chkTeilnahme[size_t(i)]->setVisible(aktiv);
        edtPunkte[size_t(i)]->setVisible(aktiv && b.punktewertung);
        lblPunkte[size_t(i)]->setEnabled(aktiv);
    }
    // In a super combination row 5 carries FRec.pktesc instead of the points of discipline 5. Its
    // points field therefore shows whatever the loop above decided, and its box is hidden.
    if (b.supercombi) {
        lblPunkte[5]->setText(LoadStr(Msg::FISSuperCombi));
        edtPunkte[5]->setVisible(true);
        chkTeilnahme[5]->setVisible(false);
        lblPunkte[5]->setEnabled(true);
    }

    if (b.code_aktiv) {
        // An empty pattern means any text, so no validator is set, but the maximum length applies
        // in both cases.
        const QString pattern = CodePattern(typ);
        if (!pattern.isEmpty())
            edtCode->setValidator(new TMaskValidator(pattern, !IsFISArt(typ), edtCode));
        edtCode->setMaxLength(CodeMaxLength(typ));
    }
}

// Text and index signals also fire when the program fills a field, so ShowData sets off
// SetModified many times. That is why the callers of ShowData set FModified after it and not
// before.
void TFrameTeilnehmer::ConnectHandlers()
{
    const auto modified = [this] { SetModified(); };
    for (QLineEdit *e : {edtStartnr, edtVerein, edtJahrgang, edtStrasse, edtPlz, edtOrt})
        connect(e, &QLineEdit::textChanged, this, modified);
    for (int i : {0, 1, 2, 3, 5}) {
        connect(edtPunkte[size_t(i)], &QLineEdit::textChanged, this, modified);
        connect(chkTeilnahme[size_t(i)], &QCheckBox::clicked, this, modified);
    }
    // Code and names also make the name list follow.
    for (QLineEdit *e : {edtCode, edtNachname, edtVorname})
        connect(e, &QLineEdit::textChanged, this, [this] {
            // Only a flag is set per keystroke. FilterNamelist itself runs from the 300 ms timer
            // and from Enter, so quick typing does not filter the list anew for each letter.
            FFilterPending = true;
            SetModified();
        });
    connect(cbbGeschlecht, &QComboBox::currentIndexChanged, this, modified);
    connect(cbbNation, &QComboBox::currentIndexChanged, this, modified);
    connect(cbbNation, &QComboBox::editTextChanged, this, modified);
    connect(cbbMannschaft, &QComboBox::currentIndexChanged, this, modified);
    // textEdited and activated report the user's own input, unlike textChanged and
    // currentIndexChanged. AfterSave can therefore show a carried value and mark it, and the mark
    // goes only when the user changes the field or a take-over replaces the value.
    for (QLineEdit *e : {edtVerein, edtPlz, edtOrt})
        connect(e, &QLineEdit::textEdited, this, [this, e] { MarkVorgetragen(e, false); });
    connect(cbbMannschaft, &QComboBox::activated, this, [this] { MarkVorgetragen(cbbMannschaft, false); });
    connect(m_searchMannschaft.get(), &TSearchCombo::ItemSelected, this,
            [this] { MarkVorgetragen(cbbMannschaft, false); });
    // The group must follow each change of the index, whoever makes it, whereas a choice by the
    // user also counts as an edit through cbbKlasseChange.
    connect(cbbKlasse, &QComboBox::currentIndexChanged, this, [this] { RefreshGroup(); });
    connect(cbbKlasse, &QComboBox::activated, this, [this] { cbbKlasseChange(); });

    // A double click in the name list (Enter comes through FrameKeyDown).
    connect(lvNamen, &TNamenslisteView::PersonGewaehlt, this, [this] { TakeFromNamelist(); });

    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnNeueingabe, &QPushButton::clicked, this, [this] { btnNeueingabeClick(); });
    connect(btnLoeschenEditieren, &QPushButton::clicked, this, [this] { btnLoeschenEditierenClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnFind, &QPushButton::clicked, this, [this] { btnFindClick(); });
    connect(btnFindName, &QPushButton::clicked, this, [this] { btnFindNameClick(); });
    // m_selecting is raised while the program itself switches tabs or rows. Without the test,
    // ShowListTab would run into tabsListenChange, which picks the last row and loads it over the
    // current entry.
    connect(tabsListen, &QTabWidget::currentChanged, this, [this] {
        if (!m_selecting)
            tabsListenChange();
    });
    // Losing the selection also raises this signal, hence the test for a row. Moves made by
    // SelectRow and LoadParticipants are kept out by m_selecting, since those decide for
    // themselves whether to load.
    connect(lvTeilnehmer->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_selecting && SelectedRow() >= 0)
            LoadForEdit();
    });
    // A double click on the row already selected changes no selection, so it needs a connection of
    // its own to load the participant again.
    connect(lvTeilnehmer, &QAbstractItemView::doubleClicked, this, [this] { LoadForEdit(); });
    // Sees the focus changes of the fields and the accelerators before the tabs take them.
    qApp->installEventFilter(this);
}

// ---- reloads --------------------------------------------------------------------------------------

void TFrameTeilnehmer::LoadClasses()
{
    // The choice is remembered by id across the refill, because the running number in the item
    // text changes when classes are added or moved. `eigener` tells an id that had no class behind
    // it from a regular choice.
    const int current = SelectedKlasse();
    const bool eigener = IstEigenerWert(cbbKlasse, cbbKlasse->currentIndex());
    const QSqlDatabase db = TeilnehmerDb(Context().dm);
    // The left join keeps classes without a group, and COALESCE sorts them as position 0. The id
    // as the last key fixes the order when positions are equal.
    QSqlQuery q = DbExec(db,
                         QStringLiteral("SELECT k.id, k.klname, k.gruppe FROM tblKlasse AS k "
                                        "LEFT OUTER JOIN tblGruppe AS g ON k.gruppe = g.id "
                                        "ORDER BY COALESCE(g.sortpos, 0), k.sortpos, k.id"));
    // The rows are collected before the combo is cleared, so that a query that throws leaves the
    // previous choices in place.
    std::vector<_TKlasse> klassen;
    while (DbNext(q))
        klassen.push_back({VarToIntNull(q.value(0)), VarToStrNull(q.value(1)), VarToIntNull(q.value(2))});

    // Clearing and refilling would otherwise report passing index changes as edits. Since the
    // blocked signals also include the one that updates the group, RefreshGroup is called by hand
    // at the end.
    QSignalBlocker block(cbbKlasse);
    cbbKlasse->setUpdatesEnabled(false);
    cbbKlasse->clear();
    FKlassen.clear();
    // The blank choice comes only with classes: without any the field stays empty.
    if (!klassen.empty()) {
        // FKlassen and the combo items must stay parallel by index, with the blank choice at 0:
        // after three classes both hold four entries and the second class is at index 2.
        // RefreshGroup reads the group through this index.
        FKlassen.push_back({0, QStringLiteral(" "), 0});
        cbbKlasse->addItem(QStringLiteral(" "), 0);
    }
    int n = 0;
    for (const _TKlasse &k : klassen) {
        FKlassen.push_back(k);
        cbbKlasse->addItem(QString::number(++n) + QStringLiteral(" - ") + k.klname, k.id);
    }
    // An unknown id that still has no class gets its own item again. A regular class that has
    // vanished is not found and leaves the field empty, which is why FollowStoredRecord reads the
    // fields before it refills.
    if (eigener && cbbKlasse->findData(current) < 0)
        ShowKlasse(current);
    else
        cbbKlasse->setCurrentIndex(cbbKlasse->findData(current));
    cbbKlasse->setUpdatesEnabled(true);
    RefreshGroup();
}

void TFrameTeilnehmer::LoadTeams()
{
    // Kept by id: two teams may carry the same name.
    const int current = SelectedMannschaft();
    // Works like LoadClasses, but without a parallel list: the id in the item data is all that the
    // rest of the frame needs.
    const bool eigener = IstEigenerWert(cbbMannschaft, cbbMannschaft->currentIndex());
    QSqlQuery q = DbExec(TeilnehmerDb(Context().dm),
                         QStringLiteral("SELECT m.id, m.mname FROM tblMannschaft AS m "
                                        "LEFT OUTER JOIN tblGrpMannschaft AS g ON m.gruppe = g.id "
                                        "ORDER BY COALESCE(g.sortpos, 0), m.sortpos, m.id"));
    QList<QPair<int, QString>> teams;
    while (DbNext(q))
        teams.append({VarToIntNull(q.value(0)), VarToStrNull(q.value(1))});

    QSignalBlocker block(cbbMannschaft);
    cbbMannschaft->clear();
    if (!teams.isEmpty())
        cbbMannschaft->addItem(QStringLiteral(" "), 0);
    int n = 0;
    for (const auto &t : teams)
        cbbMannschaft->addItem(QString::number(++n) + QStringLiteral(" - ") + t.second, t.first);
    if (eigener && cbbMannschaft->findData(current) < 0)
        ShowMannschaft(current);
    else
        cbbMannschaft->setCurrentIndex(cbbMannschaft->findData(current));
}

// Fills the category field and m_kategorien, which must match by index because SelectedKategorie
// looks the code up there. An entry list has three fixed items and fills them once, while other
// competitions read the table anew on each call and keep the choice.
void TFrameTeilnehmer::LoadCategories()
{
    if (FBewerb->nennliste) {
        lblGeschlecht->setText(LoadStr(Msg::LabelGeschlecht));
        if (cbbGeschlecht->count() == 0) {
            QSignalBlocker block(cbbGeschlecht);
            m_kategorien = {
                {QStringLiteral(" "), QString()}, {QStringLiteral("M"), QString()}, {QStringLiteral("W"), QString()}};
            for (const TKategorieEintrag &k : m_kategorien)
                cbbGeschlecht->addItem(KategorieAnzeige(k), k.code);
        }
        return;
    }
    // An empty code can mean that nothing or that the blank item is chosen, so `chosen` is kept
    // beside it. The search below uses it to restore the blank item only where it was chosen.
    const QString current = cbbGeschlecht->currentIndex() >= 0 ? SelectedKategorie() : QString();
    const bool chosen = cbbGeschlecht->currentIndex() >= 0;
    const bool eigener = IstEigenerWert(cbbGeschlecht, cbbGeschlecht->currentIndex());
    QSqlQuery q = DbExec(TeilnehmerDb(Context().dm), QStringLiteral("SELECT kat, kname FROM tblKategorie"));
    QList<TKategorieEintrag> items;
    while (DbNext(q)) {
        const QString code = VarToStrNull(q.value(0));
        // A code that occurs twice is offered once, with the name of the row read first.
        if (std::none_of(items.cbegin(), items.cend(), [&](const TKategorieEintrag &k) { return k.code == code; }))
            items.append({code, VarToStrNull(q.value(1)).trimmed()});
    }
    std::stable_sort(items.begin(), items.end(), [](const TKategorieEintrag &a, const TKategorieEintrag &b) {
        return SqliteCollation::Compare(a.code, b.code) < 0;
    });
    if (!items.isEmpty())
        items.prepend({QStringLiteral(" "), QString()});

    QSignalBlocker block(cbbGeschlecht);
    cbbGeschlecht->clear();
    m_kategorien = items;
    for (const TKategorieEintrag &k : items)
        cbbGeschlecht->addItem(KategorieAnzeige(k), k.code);
    int index = -1;
    // SelectedKategorie trims, so the chosen blank item comes back as an empty text and has to be
    // turned into " " again to be found. Example: with " ", "M" and "W" and the blank chosen, the
    // index becomes 0 rather than -1.
    if (chosen)
        for (int i = 0; i < items.size(); ++i)
            if (items.at(i).code == (current.isEmpty() ? QStringLiteral(" ") : current))
                index = i;
    if (eigener && index < 0)
        ShowKategorie(current);
    else
        cbbGeschlecht->setCurrentIndex(index);
}

// Offers the lines of the country file or the rows of tblVG, depending on the type. A row with
// "ABC" and the name "Name" becomes "ABC (Name)", one without a name stays "ABC", and one without
// abkz is skipped. The beginning of the item is what IndexOfPrefix compares later.
void TFrameTeilnehmer::LoadNations()
{
    QStringList items;
    if (IsFISArt(FBewerb->typ)) {
        lblNation->setText(LoadStr(Msg::LabelNation));
        items = ReadCountryLines(ProgramFile(LoadStr(Msg::DateiLaender)));
    } else {
        lblNation->setText(LoadStr(Msg::LabelVerbandGau));
        // Checked here because this branch uses the connection for the master data and does not
        // pass through TeilnehmerDb.
        if (!Context().dm)
            throw EDatabaseError(LoadStr(Msg::KeinDatenmodul));
        QSqlQuery q = DbExec(Context().dm->cxnStammdat(), QStringLiteral("SELECT abkz, vgname FROM tblVG"));
        while (DbNext(q)) {
            if (q.value(0).isNull())
                continue;
            const QString abkz = VarToStrNull(q.value(0));
            items << (q.value(1).isNull()
                          ? abkz
                          : abkz + QStringLiteral(" (") + VarToStrNull(q.value(1)) + QStringLiteral(")"));
        }
    }
    SortItems(items);
    QSignalBlocker block(cbbNation);
    cbbNation->clear();
    cbbNation->addItems(items);
    // A combo selects its first item when it is filled from empty. Without this reset a nation
    // nobody chose would be shown.
    cbbNation->setCurrentIndex(-1);
}

namespace {

// A category code after the categories dialog's renames; codes compare ignoring case.
QString UmbenannteKategorie(const QHash<QString, QString> &kategorien, const QString &code)
{
    // Searched in a loop because a hash lookup respects case. With a rename from "W" to "D", a
    // stored "w" also becomes "D". An empty code and one without a rename come back unchanged.
    for (auto it = kategorien.cbegin(); it != kategorien.cend(); ++it)
        if (!code.isEmpty() && it.key().compare(code, Qt::CaseInsensitive) == 0)
            return it.value();
    return code;
}

} // namespace

// For changes made within this program: classes, teams and categories count as changed and the
// list as stale, so everything is read anew. `kategorien` maps old category codes to new ones.
void TFrameTeilnehmer::TakeStoredChanges(const QHash<QString, QString> &kategorien)
{
    FollowStoredRecord(true, kategorien, true);
}

// The list's rows are what an entry loads from: they must not bring back what was stored before.
void TFrameTeilnehmer::ReloadListKeepingSelection()
{
    // The selection is kept by id, since rows may shift during the reload. It is restored without
    // loading, so what is typed in the fields is not touched. If the participant is gone, no row
    // is selected here.
    const int selectedId = SelectedRow() >= 0 ? FListe->Zeile(SelectedRow()).daten.id : 0;
    LoadParticipants();
    const int row = selectedId != 0 ? FListe->RowOfId(selectedId) : -1;
    if (row >= 0)
        SelectRow(row, false);
}

// Sets up two ways to learn of changes: the driver's notifications for this connection, and
// changedElsewhere for changes made by others. Both end in FollowStoredRecord.
void TFrameTeilnehmer::WatchTeilnehmer()
{
    // A single shot with no delay gathers the notifications of one burst: each restarts the timer
    // and adds its id, and the check runs once when control is back in the event loop.
    m_gespeichertGeaendert = new QTimer(this);
    m_gespeichertGeaendert->setSingleShot(true);
    m_gespeichertGeaendert->setInterval(0);
    connect(m_gespeichertGeaendert, &QTimer::timeout, this, [this] {
        // The set is emptied before the work starts, so ids that arrive during it are kept for the
        // next round. Errors are reported here, because an exception must not escape from a slot
        // into Qt's event loop.
        const QSet<qint64> ids = std::exchange(m_geaenderteIds, {});
        try {
            FollowStoredRecord(false, {}, ListeVeraltet(ids));
        } catch (const std::exception &e) {
            ReportDbError(QStringLiteral("Teilnehmer.Load"), MessageOf(e));
        }
    });
    if (Context().dm) {
        // The starting state against which FollowElsewhere compares. It is taken after the choices
        // were loaded in the constructor.
        m_auswahlStand = AuswahlStand();
        m_fremdSpaeter = new QTimer(this);
        m_fremdSpaeter->setSingleShot(true);
        m_fremdSpaeter->setInterval(200);
        connect(m_fremdSpaeter, &QTimer::timeout, this, &TFrameTeilnehmer::FollowElsewhere);
        connect(&Context().dm->Aenderungen(), &TAenderungsWaechter::changedElsewhere, this,
                &TFrameTeilnehmer::FollowElsewhere);
    }
    const QString tabelle = QStringLiteral("tblTeilnehmer");
    QSqlDriver *d = TeilnehmerDb(Context().dm).driver();
    // Without support for notifications this way falls away. changedElsewhere is already connected
    // above, and TakeStoredChanges can still be called directly.
    if (!d || !d->hasFeature(QSqlDriver::EventNotifications))
        return;
    m_driver = d;
    // Subscribing is skipped when the table is already subscribed, since the signal then arrives
    // anyway. m_subscribed stays unset in that case, and the destructor leaves the subscription
    // alone.
    if (!d->subscribedToNotifications().contains(tabelle))
        m_subscribed = d->subscribeToNotification(tabelle);
    connect(d, &QSqlDriver::notification, this,
            [this, tabelle](const QString &name, QSqlDriver::NotificationSource, const QVariant &rowid) {
                if (name != tabelle)
                    return;
                // The row id is used as the participant's id; ListeVeraltet looks up the list and
                // the database with it.
                m_geaenderteIds.insert(rowid.toLongLong());
                m_gespeichertGeaendert->start();
            });
}

// Writes the contents of the five tables behind the choices into one text, so that a plain
// comparison shows whether one of them changed. The separators after value, row and table keep
// different contents apart: "ab" and "c" would otherwise read like "a" and "bc". A table the
// database lacks is passed over.
QString TFrameTeilnehmer::AuswahlStand() const
{
    QString stand;
    const QSqlDatabase db = TeilnehmerDb(Context().dm);
    for (const char *tabelle : {"tblKlasse", "tblGruppe", "tblMannschaft", "tblGrpMannschaft", "tblKategorie"}) {
        if (!db.tables().contains(QString::fromLatin1(tabelle), Qt::CaseInsensitive))
            continue;
        QSqlQuery q = DbExec(db, QStringLiteral("SELECT * FROM %1").arg(QString::fromLatin1(tabelle)));
        while (DbNext(q)) {
            for (int i = 0; i < q.record().count(); ++i)
                stand += q.value(i).toString() + QChar(1);
            stand += QChar(2);
        }
        stand += QChar(3);
    }
    return stand;
}

void TFrameTeilnehmer::FollowElsewhere()
{
    // During a save or under a modal dialog the form must not change, so the check is put off and
    // tried again every 200 ms until neither is the case.
    if (m_speichert || QApplication::activeModalWidget()) {
        m_fremdSpaeter->start();
        return;
    }
    try {
        // The new state is stored before it is acted on, so the same change does not refill the
        // choices again at the next call. The final `true` marks the change as coming from
        // elsewhere, which FollowStoredRecord treats differently for m_geladen.
        const QString auswahl = AuswahlStand();
        const bool choicesChanged = auswahl != m_auswahlStand;
        m_auswahlStand = auswahl;
        FollowStoredRecord(choicesChanged, {}, FListe->Veraltet(TeilnehmerDb(Context().dm), Context().discipline),
                           true);
    } catch (const std::exception &e) {
        ReportDbError(QStringLiteral("Teilnehmer.Load"), MessageOf(e));
    }
}

bool TFrameTeilnehmer::ListeVeraltet(const QSet<qint64> &ids) const
{
    // The frame's own saves come too, and find their rows as the list holds them; a burst larger
    // than a few rows (an import) reloads without comparing.
    if (ids.size() > 20)
        return true;
    // An id without a row makes the list stale if the participant is stored. An id with a row does
    // so if he can no longer be loaded or his data differ. After the frame's own save the reloaded
    // row equals the stored record, so nothing is read a second time.
    const QSqlDatabase db = TeilnehmerDb(Context().dm);
    for (const qint64 id : ids) {
        const int row = FListe->RowOfId(int(id));
        TTeilnehmerDaten stored;
        const bool found = LadeTeilnehmer(db, int(id), Context().discipline, stored);
        if (row < 0 ? found : !found || stored != FListe->Zeile(row).daten)
            return true;
    }
    return false;
}

// Brings form and list up to date with the database without losing what is being typed. What was
// loaded, what is typed and what is stored now are merged, and the form shows the result. If
// neither the choices nor the record changed, the fields are left alone and at most the list is
// reloaded.
void TFrameTeilnehmer::FollowStoredRecord(bool choicesChanged, const QHash<QString, QString> &kategorien,
                                          bool listStale, bool elsewhere)
{
    const QSqlDatabase db = TeilnehmerDb(Context().dm);
    // Kept because ShowData further down sets FModified. The last line restores it, so an
    // untouched form does not look edited afterwards.
    const bool edited = FModified;
    TTeilnehmerDaten stored;
    bool zugewiesen = FZugewiesen;
    // A new entry has nothing stored to compare with, so `found` stays false and only the typed
    // values are carried over.
    const bool found =
        !FNewEntry && FRec.id != 0 && LadeTeilnehmer(db, FRec.id, Context().discipline, stored, &zugewiesen);
    const bool recordChanged = found && stored != m_geladen;
    if (!choicesChanged && !recordChanged) {
        if (listStale)
            ReloadListKeepingSelection();
        return;
    }

    // What is typed is read before the choices are refilled: a refill drops a choice that went.
    const TTeilnehmerDaten before = FRec;
    // GetData writes into FRec, so FRec is saved before and put back after. `typed` then holds the
    // contents of the fields while FRec is unchanged until the merge.
    GetData();
    TTeilnehmerDaten typed = FRec;
    FRec = before;
    // The rename is applied to the typed record, to the category the class was last found for and,
    // below, to the loaded record. If one were left out, the rename itself would look like a
    // change by the user and could assign the class anew.
    typed.sex = UmbenannteKategorie(kategorien, typed.sex);
    m_klasseKategorie = UmbenannteKategorie(kategorien, m_klasseKategorie);

    if (choicesChanged) {
        LoadClasses();
        LoadTeams();
        LoadCategories();
    }
    ReloadListKeepingSelection();

    if (found) {
        TTeilnehmerDaten loaded = m_geladen;
        loaded.sex = UmbenannteKategorie(kategorien, loaded.sex);
        // Without edits the stored record simply replaces the form. With edits all three versions
        // are needed: a field counts as changed by the user where typed and loaded differ.
        FRec = edited ? MergeTeilnehmer(loaded, typed, stored) : stored;
        // This program's own windows change what the user started from (a class reassigned);
        // another PC's change under his edit is his to decide at the save.
        m_geladen = edited && elsewhere ? MergeTeilnehmerBasis(loaded, typed, stored) : stored;
        // A person taken over from a list under the edit stays taken over.
        if (!edited || FZugewiesen == m_geladenZugewiesen)
            FZugewiesen = zugewiesen;
        m_geladenZugewiesen = zugewiesen;
    } else {
        // A new entry, or a participant no longer stored: only what is typed.
        FRec = typed;
    }
    // ShowData takes the year and category it shows as the new basis for the class. Under an edit
    // the former basis has to survive that, or leaving the year field would no longer see a
    // difference and would not look for a class.
    const int klasseJahrgang = m_klasseJahrgang;
    const QString klasseKategorie = m_klasseKategorie;
    ShowData();
    if (edited) {
        // A year or category typed but not yet left still decides the class when it is left.
        m_klasseJahrgang = klasseJahrgang;
        m_klasseKategorie = klasseKategorie;
    }
    FModified = edited;
}

// ---- the participant list -------------------------------------------------------------------------

void TFrameTeilnehmer::LoadParticipants()
{
    tabsListen->setTabText(
        0, LoadStr(Msg::TabTeilnehmer) + LoadStr(FListByEntry ? Msg::ListeReihenfolge : Msg::ListeAlphabetisch));
    // Replacing the rows disturbs the selection, which must not load a record. The flag is lowered
    // on the error path too, since it would otherwise switch off the selection handler for good.
    m_selecting = true;
    try {
        FListe->Load(TeilnehmerDb(Context().dm), Context().discipline, FListByEntry,
                     ZweiteSpalteFuer(*FBewerb, MannschaftStattVerein(FBewerb)));
    } catch (const std::exception &e) {
        m_selecting = false;
        WaitCursor::resetAll();
        ReportDbError(QStringLiteral("Teilnehmer.LoadParticipants"), MessageOf(e));
        return;
    }
    m_selecting = false;
    SetListColumnWidths(lvTeilnehmer);
    // In order of entry the last rows are the latest ones, so they are brought into view.
    if (FListByEntry)
        lvTeilnehmer->scrollToBottom();
}

void TFrameTeilnehmer::SetListColumnWidths(QTableView *view)
{
    const QFontMetrics fm = view->fontMetrics();
    const int avail = view->width() - 2 * view->frameWidth();
    const int code = fm.horizontalAdvance(QStringLiteral("WWWWWWWWW")) + 10;
    // A nation column is as wide as its head ("Nation") or three letters.
    const QString head = view->model() ? view->model()->headerData(1, Qt::Horizontal).toString() : QString();
    const int nation = std::max(fm.horizontalAdvance(QStringLiteral("WWW")),
                                view->horizontalHeader()->fontMetrics().horizontalAdvance(head));
    // Example for a view of 440 with a frame of 1 and a code column of 100: 438 are available, the
    // second column gets (438 - 100) / 2 = 169 and the name 438 - 100 - 169 - 20 = 149. FIS types
    // give the second column just the width of a nation. The minimums of 40 and 20 keep both
    // columns visible in a narrow view.
    const int second = !IsFISArt(FBewerb->typ) ? (avail - code) / 2 : nation + 10;
    view->setColumnWidth(0, std::max(40, avail - code - second - 20));
    view->setColumnWidth(1, std::max(20, second));
    view->setColumnWidth(2, code);
}

// -1 when nothing is selected; callers use that value to decide between loading, choosing the last
// row and starting a new entry.
int TFrameTeilnehmer::SelectedRow() const
{
    const QModelIndexList rows = lvTeilnehmer->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// Selects a row with the selection handler switched off, so that loading depends on `load` alone.
// A row outside the list, such as -1, just clears the selection. Loading goes without the question
// about unsaved changes, so the caller must have settled that before.
void TFrameTeilnehmer::SelectRow(int row, bool load)
{
    m_selecting = true;
    lvTeilnehmer->clearSelection();
    if (row >= 0 && row < FListe->rowCount()) {
        const QModelIndex index = FListe->index(row, 0);
        lvTeilnehmer->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        lvTeilnehmer->scrollTo(index);
    }
    m_selecting = false;
    if (load)
        LoadForEdit(false);
}

// Switches the tab for the program. The flag keeps tabsListenChange from reacting, which would
// choose and load the last participant.
void TFrameTeilnehmer::ShowListTab(bool participants)
{
    m_selecting = true;
    tabsListen->setCurrentWidget(participants ? pgTeilnehmer : pgNamensliste);
    m_selecting = false;
}

bool TFrameTeilnehmer::AskDiscardChanges() { return UserDialogs::askYesNo(LoadStr(Msg::AenderungenVerwerfen), true); }

// Reads the code from m_kategorien by index, which includes the extra item of ShowKategorie.
// Trimming turns the blank item into an empty code, the form in which FRec holds "no category".
QString TFrameTeilnehmer::SelectedKategorie() const
{
    const int i = cbbGeschlecht->currentIndex();
    return i >= 0 && i < m_kategorien.size() ? m_kategorien.at(i).code.trimmed() : QString();
}

int TFrameTeilnehmer::KategorieIndex(const QString &code) const
{
    // Codes compare as the database compares them: a stored "w" is the category "W".
    for (int i = 0; i < m_kategorien.size(); ++i)
        if (!code.isEmpty() && m_kategorien.at(i).code.compare(code, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// An unknown or empty code falls back to the first item, which is the blank one, or to no
// selection in an empty combo. Unknown codes with content are caught earlier by ShowKategorie.
void TFrameTeilnehmer::SelectKategorie(const QString &code)
{
    const int i = KategorieIndex(code);
    cbbGeschlecht->setCurrentIndex(i >= 0 ? i : cbbGeschlecht->count() > 0 ? 0 : -1);
}

// A stored code the list does not offer gets an item of its own, so that saving another field does
// not wipe it out. Example: with " ", "M" and "W", a stored "X" becomes index 3 in both the combo
// and m_kategorien. The previous extra item is removed first, from both.
void TFrameTeilnehmer::ShowKategorie(const QString &code)
{
    const int n = DropEigeneWerte(cbbGeschlecht);
    m_kategorien.erase(m_kategorien.end() - n, m_kategorien.end());
    if (code.trimmed().isEmpty() || KategorieIndex(code) >= 0) {
        SelectKategorie(code);
        return;
    }
    m_kategorien.append({code, QString()});
    cbbGeschlecht->setCurrentIndex(AddEigenerWert(cbbGeschlecht, KategorieAnzeige(m_kategorien.back()), code));
}

// Finds the item that belongs to the stored nation. If there is none, an editable field shows the
// first three characters and a fixed one gets an extra item. Shown and stored text are both
// remembered, so that GetData can return the full value when nobody touched the field: a stored
// "Abcde" is shown as "Abc" and saved as "Abcde".
void TFrameTeilnehmer::ShowNation(const QString &nation)
{
    DropEigeneWerte(cbbNation);
    QStringList nations;
    for (int i = 0; i < cbbNation->count(); ++i)
        nations << cbbNation->itemText(i);
    const int i = IndexOfPrefix(nations, nation);
    cbbNation->setCurrentIndex(i);
    if (i < 0 && cbbNation->isEditable())
        cbbNation->setEditText(nation.left(3).trimmed());
    else if (i < 0 && !nation.trimmed().isEmpty())
        cbbNation->setCurrentIndex(AddEigenerWert(cbbNation, nation, nation));
    m_nationGezeigt = cbbNation->currentText();
    m_nationGespeichert = i < 0 ? std::optional<QString>(nation) : std::nullopt;
}

// Id 0 selects nothing, not even the blank item; SelectedKlasse returns 0 for both. An id without
// a class is appended with group 0.
void TFrameTeilnehmer::ShowKlasse(int id)
{
    const int n = DropEigeneWerte(cbbKlasse);
    FKlassen.erase(FKlassen.end() - n, FKlassen.end());
    int i = id != 0 ? cbbKlasse->findData(id) : -1;
    if (i < 0 && id != 0) {
        // Added before the combo item, because adding to an empty combo already changes the index
        // and so calls RefreshGroup, which looks into FKlassen at that index.
        FKlassen.push_back({id, QString(), 0});
        i = AddEigenerWert(cbbKlasse, UnbekannteId(id), id);
    }
    cbbKlasse->setCurrentIndex(i);
}

// Same treatment as ShowKlasse for an id without a team, so that the stored value survives a save.
// No parallel list has to be kept in step here.
void TFrameTeilnehmer::ShowMannschaft(int id)
{
    DropEigeneWerte(cbbMannschaft);
    int i = id != 0 ? cbbMannschaft->findData(id) : -1;
    if (i < 0 && id != 0)
        i = AddEigenerWert(cbbMannschaft, UnbekannteId(id), id);
    cbbMannschaft->setCurrentIndex(i);
}

// Puts the focus on the first field that still needs a value, in the order club, nation, year,
// class, team. Hidden, disabled and click-only fields are passed over.
void TFrameTeilnehmer::FocusFieldToFill()
{
    const auto offen = [this](QWidget *w) {
        if (!w->isVisibleTo(this) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus))
            return false;
        // An empty class or team combo has nothing to choose and does not count as open. For the
        // team more than one item is required, because the first is the blank choice.
        if (w == cbbKlasse)
            return cbbKlasse->count() > 0 && SelectedKlasse() == 0;
        // A carried team is the last one's: a digit meant for it must not go on to the class.
        if (w == cbbMannschaft)
            return cbbMannschaft->count() > 1 && (SelectedMannschaft() == 0 || IstVorgetragen(cbbMannschaft));
        if (auto *c = qobject_cast<QComboBox *>(w))
            return c->currentText().trimmed().isEmpty();
        // The cast relies on the list below: whatever is no combo there is a QLineEdit. Another
        // kind of widget in that list would need its own branch above.
        return static_cast<QLineEdit *>(w)->text().trimmed().isEmpty();
    };
    for (QWidget *w : std::initializer_list<QWidget *>{edtVerein, cbbNation, edtJahrgang, cbbKlasse, cbbMannschaft})
        if (offen(w)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    // Nothing left open: the first field that may still be corrected, else the save button.
    for (QWidget *w : std::initializer_list<QWidget *>{edtVerein, cbbNation, edtJahrgang, cbbKlasse, cbbMannschaft})
        if (w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    btnSave->setFocus(Qt::TabFocusReason);
}

void TFrameTeilnehmer::FocusFirstEntryField(bool skipStartnr)
{
    // The order in which the fields stand on the form. The start number is left out when the
    // caller asks for it, which it does for new entries and for participants who already have one,
    // or when the field is locked.
    const QWidget *order[] = {edtStartnr, edtCode,   cbbGeschlecht, edtNachname, edtVorname,
                              edtVerein,  cbbNation, edtJahrgang,   cbbKlasse,   cbbMannschaft};
    for (const QWidget *c : order) {
        auto *w = const_cast<QWidget *>(c);
        if (w == edtStartnr && (skipStartnr || edtStartnr->isReadOnly()))
            continue;
        if (w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void TFrameTeilnehmer::SetTitle(const QString &text) { lblTitel->setText(text); }

// ---- modes ----------------------------------------------------------------------------------------

void TFrameTeilnehmer::FrameEnter()
{
    // One tick is run by hand, so that name list, title colour and buttons are right at once and
    // not only after the first interval. An empty list leads to a new entry, otherwise the last
    // row is loaded unless one is selected already.
    FFilterPending = true;
    Timer1Timer();
    if (FListe->rowCount() == 0) {
        btnNeueingabeClick();
    } else if (SelectedRow() < 0) {
        SelectRow(FListe->rowCount() - 1, true);
        if (FListByEntry)
            lvTeilnehmer->scrollToBottom();
    }
    Timer1->start();
}

// Brings the display in line with the state every 300 ms, so that the places which change
// FModified or FNewEntry need not update the buttons themselves.
void TFrameTeilnehmer::Timer1Timer()
{
    FilterNamelist();
    const QColor colour = FModified ? QColor(0x80, 0, 0) : QColor(0, 0x80, 0);
    // Colour and caption are set only when they differ, since the tick would otherwise cause a
    // repaint several times a second.
    if (lblTitel->palette().color(QPalette::WindowText) != colour) {
        QPalette p = lblTitel->palette();
        p.setColor(QPalette::WindowText, colour);
        lblTitel->setPalette(p);
    }
    // May lag behind FModified by one tick. btnSaveClick and the F2 key therefore test FModified
    // themselves and do not go by the button.
    btnSave->setEnabled(FModified);
    // One button with two roles: during a new entry it leads back to editing and needs a
    // participant in the list, during an edit it deletes. btnLoeschenEditierenClick makes the same
    // distinction by FNewEntry.
    btnLoeschenEditieren->setEnabled(!FNewEntry || FListe->rowCount() > 0);
    const QString caption = LoadStr(FNewEntry ? Msg::KnopfEditierenF11 : Msg::KnopfLoeschenF4);
    if (btnLoeschenEditieren->text() != caption)
        btnLoeschenEditieren->setText(caption);
}

// Starts an empty entry. It also opens the fields again that LockPersonFields may have closed for
// the participant shown before.
void TFrameTeilnehmer::btnNeueingabeClick()
{
    // Whatever was typed, new or edited, is not dropped without a word.
    if (FModified && !UserDialogs::askYesNo(LoadStr(Msg::AenderungenVerwerfen), true))
        return;
    const TBewerb &b = *FBewerb;
    for (QWidget *w : std::initializer_list<QWidget *>{edtCode, edtNachname, edtVorname, edtVerein, cbbNation,
                                                       edtJahrgang, cbbKlasse, cbbMannschaft})
        w->setEnabled(true);
    cbbGeschlecht->setEnabled(!IsFISArt(b.typ));
    const bool punkte = b.punktewertung && !IsVerbandsartMitPunkten(b.typ);
    for (int i : {0, 1, 2, 3, 5})
        edtPunkte[size_t(i)]->setEnabled(punkte);
    // A new person starts with who he is, drawn start numbers or not: a code typed at once
    // belongs in the code field. The start number is a field away.
    FocusFirstEntryField(true);

    // The focus was moved above, while FRec was still the old record, so the exit handler of the
    // field just left compares with the right data; ShowData then overwrites whatever it wrote.
    // FModified must be cleared after ShowData, which sets it.
    FRec = NeuerTeilnehmer(b);
    ClearVorgetragen();
    ShowData();
    FModified = false;
    FZugewiesen = false;
    FNewEntry = true;
    SetTitle(LoadStr(Msg::TeilnehmerNeueingabe));
    // A new entry normally brings up the name list to take a person from. The exception is the
    // club type when the local list is hidden by the settings and no alternative list is
    // displayed.
    if (!(b.typ == BaVereinsBewerb && Context().settings->DisplayHideLocalList
          && !Context().settings->DisplayAlternativeList))
        ShowListTab(false);
}

// Closes the fields that describe the person when he was taken over from a list. Start number,
// address, class, team and the boxes for taking part are not locked here, because they belong to
// this competition or may be completed.
void TFrameTeilnehmer::LockPersonFields(bool locked)
{
    const TBewerb &b = *FBewerb;
    for (QWidget *w :
         std::initializer_list<QWidget *>{cbbGeschlecht, edtCode, edtNachname, edtVorname, cbbNation, edtJahrgang})
        w->setEnabled(!locked);
    edtVerein->setEnabled(!locked && b.verein_aktiv);
    for (int i : {0, 1, 2, 3, 5})
        edtPunkte[size_t(i)]->setEnabled(!locked && b.punktewertung);
    cbbKlasse->setEnabled(b.klassenwertung);
    cbbMannschaft->setEnabled(b.mannschaftswertung);
}

// Makes the selected row the edited participant. With `askDiscard` unsaved input is asked about
// first, and a "no" leaves form and record as they are. Without a selection nothing happens.
void TFrameTeilnehmer::LoadForEdit(bool askDiscard)
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    if (askDiscard && FModified && !AskDiscardChanges())
        return;
    if (row >= FListe->rowCount()) {
        lvTeilnehmer->clearSelection();
        return;
    }
    const TTeilnehmerZeile &z = FListe->Zeile(row);
    // FRec is the working copy, m_geladen the base that a later save or merge compares with. Both
    // start equal, and so do the two flags for a person taken over.
    FRec = z.daten;
    m_geladen = z.daten;
    ClearVorgetragen();
    FZugewiesen = m_geladenZugewiesen = z.zugewiesen;

    // Read before the fields are locked, since disabling the focused field moves the focus. If the
    // focus is in the list it stays there, so that the arrow keys can go on through the
    // participants.
    const bool listFocused = focusWidget() == lvTeilnehmer;
    LockPersonFields(FZugewiesen && !IsFISArt(FBewerb->typ) && FBewerb->typ != BaVereinsBewerb);
    ShowData();
    FModified = false;
    if (!listFocused)
        FocusFirstEntryField(FRec.startnr > 0);
    FNewEntry = false;
    SetTitle(LoadStr(Msg::TeilnehmerEditieren));
    ShowListTab(true);
}

// Runs when the user changes the tab. On the participants' tab an existing selection is moved to
// the last row without loading, and the one LoadForEdit at the end then asks once about unsaved
// changes.
void TFrameTeilnehmer::tabsListenChange()
{
    if (tabsListen->currentWidget() != pgTeilnehmer)
        return;
    if (FListByEntry)
        lvTeilnehmer->scrollToBottom();
    if (SelectedRow() >= 0) {
        SelectRow(-1, false);
        if (FListe->rowCount() > 0)
            SelectRow(FListe->rowCount() - 1, false);
    }
    LoadForEdit();
}

// ---- record and fields ----------------------------------------------------------------------------

QLineEdit *TFrameTeilnehmer::PunkteZeile(int disziplin) const
{
    // Maps a discipline to its points field: 0 to 2 have their own, 3 and 4 share row 3, and
    // whatever remains goes to row 5.
    switch (disziplin) {
    case 0:
    case 1:
    case 2: return edtPunkte[size_t(disziplin)];
    case 3:
    case 4: return edtPunkte[3];
    default: return edtPunkte[5];
    }
}

// Gives the value in FRec behind a points field, using the same choices as ShowData: row 3 by
// ZeileVierDisziplin, row 5 by supercombi. edtPunkte1Exit puts it back when it refuses the typed
// points, so both methods must keep to the same mapping.
double TFrameTeilnehmer::GezeigtePunkte(const QLineEdit *field) const
{
    const TBewerb &b = *FBewerb;
    if (field == edtPunkte[3])
        return FRec.punkte[size_t(ZeileVierDisziplin(b, FRec))];
    if (field == edtPunkte[5])
        return b.supercombi ? FRec.pktesc : FRec.punkte[5];
    for (int d : {0, 1, 2})
        if (field == edtPunkte[size_t(d)])
            return FRec.punkte[size_t(d)];
    return KeinePunkte;
}

int TFrameTeilnehmer::SelectedKlasse() const
{
    // 0 stands for no class, whether nothing or the blank item is selected. SelectedMannschaft
    // follows the same rule.
    return cbbKlasse->currentIndex() < 0 ? 0 : cbbKlasse->currentData().toInt();
}

int TFrameTeilnehmer::SelectedMannschaft() const
{
    return cbbMannschaft->currentIndex() < 0 ? 0 : cbbMannschaft->currentData().toInt();
}

// Fills the widgets from FRec and is the counterpart of GetData: a field added to one must be
// added to the other. It also takes the shown year and category as the basis of the class and
// leaves FModified true.
void TFrameTeilnehmer::ShowData()
{
    const TBewerb &b = *FBewerb;
    // For a participant not yet stored the next id is shown as a preview. FRec.id itself stays 0,
    // which the searches and FollowStoredRecord take as "not stored".
    edtID->setText(QString::number(FRec.id != 0 ? FRec.id : NeueTeilnehmerId(TeilnehmerDb(Context().dm))));
    // A number longer than the field's five digits (older data) is shown whole, never cut.
    const QString startnr = FRec.startnr != 0 ? QString::number(FRec.startnr) : QString();
    edtStartnr->setMaxLength(std::max(5, int(startnr.size())));
    edtStartnr->setText(startnr);
    edtCode->setText(FRec.code);
    ShowKategorie(FRec.sex);
    edtNachname->setText(FRec.nachname);
    edtVorname->setText(FRec.vorname);
    edtVerein->setText(FRec.verein);

    ShowNation(FRec.nation);

    // A year of 0 means none and leaves the field empty instead of showing zeros.
    edtJahrgang->setText(FRec.jahrgang != 0 ? Format(QStringLiteral("%.4d"), {FRec.jahrgang}) : QString());
    ShowKlasse(FRec.klasse);
    ShowMannschaft(FRec.mannschaft);

    for (int d : {0, 1, 2})
        edtPunkte[size_t(d)]->setText(PunkteText(FRec.punkte[size_t(d)]));
    edtPunkte[3]->setText(PunkteText(FRec.punkte[size_t(ZeileVierDisziplin(b, FRec))]));
    edtPunkte[5]->setText(PunkteText(b.supercombi ? FRec.pktesc : FRec.punkte[5]));
    for (int d : {0, 1, 2, 5})
        chkTeilnahme[size_t(d)]->setChecked(FRec.aktiv[size_t(d)]);
    // Ticked when either of the two disciplines behind row 3 is active. GetData writes the tick
    // back to just one of them.
    chkTeilnahme[3]->setChecked(FRec.aktiv[3] || FRec.aktiv[4]);

    edtStrasse->setText(FRec.strasse);
    edtPlz->setText(FRec.plz);
    edtOrt->setText(FRec.ort);
    // Must come after category and year have been filled, because it reads them from the widgets
    // and not from FRec.
    NoteKlassenGrundlage();
    FFilterPending = true;
    FModified = true;
}

// Reads the widgets into FRec. The id and whatever has no field on the form keep their values,
// which is why FRec is updated in place and not built anew.
void TFrameTeilnehmer::GetData()
{
    const TBewerb &b = *FBewerb;
    FRec.startnr = ZahlAusText(edtStartnr->text());
    FRec.code = EingabeText(edtCode->text());
    FRec.sex = SelectedKategorie();
    FRec.nachname = EingabeText(edtNachname->text());
    FRec.vorname = EingabeText(edtVorname->text());
    FRec.verein = EingabeText(edtVerein->text());
    const QString nation = cbbNation->currentText();
    // If the text is still what ShowNation displayed for a value without a list item, the
    // remembered stored value is returned instead of the shortened display. Otherwise the nation
    // is worked out from the text.
    FRec.nation =
        m_nationGespeichert && nation == m_nationGezeigt ? *m_nationGespeichert : NationAusText(EingabeText(nation));
    FRec.jahrgang = ZahlAusText(edtJahrgang->text());
    // By the ids the items carry: two classes or teams may share a name.
    FRec.klasse = SelectedKlasse();
    FRec.mannschaft = SelectedMannschaft();

    for (int d : {0, 1, 2})
        FRec.punkte[size_t(d)] = PunkteAusText(edtPunkte[size_t(d)]->text());
    // The discipline is asked for before the boxes are read below, so it is found with the same
    // activity flags that ShowData used. The points go back to where they were shown from.
    FRec.punkte[size_t(ZeileVierDisziplin(b, FRec))] = PunkteAusText(edtPunkte[3]->text());
    (b.supercombi ? FRec.pktesc : FRec.punkte[5]) = PunkteAusText(edtPunkte[5]->text());

    for (int d : {0, 1, 2, 5})
        FRec.aktiv[size_t(d)] = chkTeilnahme[size_t(d)]->isChecked();
    // The shared box counts for discipline 4 if the competition holds it, otherwise for 3.
    // Clearing 3 first means that a tick in a competition with discipline 4 ends as aktiv[3] false
    // and aktiv[4] true.
    FRec.aktiv[3] = false;
    FRec.aktiv[b.disziplin[4].aktiv ? 4 : 3] = chkTeilnahme[3]->isChecked();

    FRec.strasse = EingabeText(edtStrasse->text());
    FRec.plz = EingabeText(edtPlz->text());
    FRec.ort = EingabeText(edtOrt->text());
}

// Shows the group of the chosen class. The blank choice and an unknown class have group 0 and
// empty the field, as does an index beyond FKlassen.
void TFrameTeilnehmer::RefreshGroup()
{
    const int i = cbbKlasse->currentIndex();
    QString name;
    if (i >= 0 && i < int(FKlassen.size()) && FKlassen[size_t(i)].gruppe != 0)
        name = GruppenName(TeilnehmerDb(Context().dm), FKlassen[size_t(i)].gruppe);
    edtGruppe->setText(name);
}

// ---- field handlers -------------------------------------------------------------------------------

void TFrameTeilnehmer::edtNachnameExit()
{
    // Written back only when tidying changed something, since setText drops the selection and the
    // undo history. The other exit handlers do the same.
    const QString s = NachnameBereinigt(edtNachname->text());
    if (s != edtNachname->text())
        edtNachname->setText(s);
}

void TFrameTeilnehmer::edtVornameExit()
{
    const QString s = VornameBereinigt(edtVorname->text());
    if (s != edtVorname->text())
        edtVorname->setText(s);
}

void TFrameTeilnehmer::edtVereinExit()
{
    // The record's club (from a list, or as stored) keeps its spelling; only typed text is tidied.
    if (edtVerein->text() == FRec.verein)
        return;
    const QString s = VereinBereinigt(edtVerein->text());
    if (s != edtVerein->text())
        edtVerein->setText(s);
}

// Serves street, postcode and town alike; the caller passes the field that was left.
void TFrameTeilnehmer::edtStrasseExit(QLineEdit *field)
{
    const QString s = AdresseBereinigt(field->text());
    if (s != field->text())
        field->setText(s);
}

void TFrameTeilnehmer::edtJahrgangExit()
{
    // The year is tidied first, because the comparison below reads it from the field. Only a real
    // change of year or category assigns the class anew, and then even over one chosen by hand.
    const QString s = JahrgangBereinigt(edtJahrgang->text());
    if (s != edtJahrgang->text())
        edtJahrgang->setText(s);
    if (KlassenGrundlageGeaendert())
        AssignClassByYear(true);
}

void TFrameTeilnehmer::cbbGeschlechtExit()
{
    if (KlassenGrundlageGeaendert())
        AssignClassByYear(true);
}

// A class chosen by hand stays while the year and category stand as they did when the
// participant was shown or his class was last found: passing through them changes nothing.
void TFrameTeilnehmer::NoteKlassenGrundlage()
{
    m_klasseJahrgang = ZahlAusText(edtJahrgang->text());
    m_klasseKategorie = SelectedKategorie();
}

bool TFrameTeilnehmer::KlassenGrundlageGeaendert() const
{
    return ZahlAusText(edtJahrgang->text()) != m_klasseJahrgang || SelectedKategorie() != m_klasseKategorie;
}

// Checks points on leaving the field and writes them back in the standard form. False means that
// the input was refused and the old value restored: eventFilter then returns the focus, and
// CommitFocusedField stops a save or a close.
bool TFrameTeilnehmer::edtPunkte1Exit(QLineEdit *field)
{
    const double punkte = PunkteAusText(field->text());
    // Stored, such points would read as none in the entry list and sort behind every rider
    // without points: refused as the imports refuse them.
    if (!PunkteImBereich(punkte)) {
        UserDialogs::showError(
            LoadStrFmt(Msg::PunkteAusserhalbFeld, {field->text().trimmed(), PunkteText(KeinePunkte)}));
        // Points stored before such a check are no points, not a field that cannot be left.
        const double vorher = GezeigtePunkte(field);
        field->setText(PunkteText(PunkteImBereich(vorher) ? vorher : KeinePunkte));
        field->selectAll();
        return false;
    }
    const QString s = PunkteText(punkte);
    if (s != field->text())
        field->setText(s);
    return true;
}

void TFrameTeilnehmer::edtCodeEnter()
{
    // Behind a prefix carried over from the last entry, whatever the focus change selected.
    QTimer::singleShot(0, edtCode, [e = QPointer<QLineEdit>(edtCode)] {
        // The call comes after the focus change is complete, and the field may be gone by then;
        // the guarded pointer covers that.
        if (!e)
            return;
        // Applies when everything is selected or the caret stands at the start with at most one
        // character selected. With "AB" carried over, the caret goes behind the "B" and the next
        // key continues the code instead of replacing it. A caret set elsewhere with the mouse is
        // left alone.
        if ((e->cursorPosition() == 0 && e->selectedText().size() <= 1) || e->selectedText() == e->text()) {
            e->deselect();
            e->end(false);
        }
    });
}

// Turns freely typed text into the matching list item when the field is left. Without a match the
// text stays as typed. A fixed list needs none of this, as it already holds an item.
void TFrameTeilnehmer::cbbNationExit()
{
    if (!cbbNation->isEditable())
        return;
    QStringList nations;
    for (int i = 0; i < cbbNation->count(); ++i)
        nations << cbbNation->itemText(i);
    const int i = IndexOfPrefix(nations, cbbNation->currentText().trimmed());
    if (i >= 0)
        cbbNation->setCurrentIndex(i);
}

void TFrameTeilnehmer::cbbKlasseChange()
{
    RefreshGroup();
    SetModified();
}

// False means that the number belongs to someone else: a message is shown and the number from FRec
// put back. An unchanged number is not looked up, and neither is an empty field or 0.
bool TFrameTeilnehmer::edtStartnrExit()
{
    if (edtStartnr->isReadOnly())
        return true;
    const int n = ZahlAusText(edtStartnr->text());
    if (n > 0 && n != FRec.startnr && StartnrVergeben(TeilnehmerDb(Context().dm), Context().discipline, n, FRec.id)) {
        UserDialogs::showError(LoadStr(Msg::StartnummerVergeben));
        edtStartnr->setText(FRec.startnr != 0 ? QString::number(FRec.startnr) : QString());
        return false;
    }
    // Writes the number in its plain form: "00012" becomes "12", and a 0 leaves the field empty.
    const QString shown = n != 0 ? QString::number(n) : QString();
    if (shown != edtStartnr->text())
        edtStartnr->setText(shown);
    return true;
}

// Looks for the class that fits category and year, in competitions that have both classes and
// years. Without `force` a class already chosen stays.
void TFrameTeilnehmer::AssignClassByYear(bool force)
{
    const TBewerb &b = *FBewerb;
    if (!b.klassenwertung || !b.jahrgang_aktiv)
        return;
    if (!force && SelectedKlasse() != 0)
        return;
    bool ok = false;
    int year = edtJahrgang->text().trimmed().toInt(&ok);
    if (!ok)
        year = -1; // no year: the classes without a year limit
    const int klasse = FindKlasse(TeilnehmerDb(Context().dm), b, SelectedKategorie(), year);
    // When no class fits, the index becomes -1 and the field is emptied, so a class found for the
    // former year does not stay behind. ConfirmUnusualEntry asks about the missing class at the
    // save.
    const int index = klasse != 0 ? cbbKlasse->findData(klasse) : -1;
    if (index != cbbKlasse->currentIndex()) {
        cbbKlasse->setCurrentIndex(index);
        SetModified();
    }
    // Takes the present year and category as the new basis, so that merely passing through the
    // fields again does not repeat the search and override a choice made by hand.
    NoteKlassenGrundlage();
}

// Runs the exit handler of the field that still has the focus, since a save or a close can start
// while the last input is not yet checked. False comes only from start number and points and tells
// the caller to stop. The cases mirror those for FocusOut in eventFilter, and a new exit handler
// belongs in both.
bool TFrameTeilnehmer::CommitFocusedField()
{
    QWidget *w = focusWidget();
    if (!w)
        return true;
    if (w == edtStartnr)
        return edtStartnrExit();
    if (w == edtNachname)
        edtNachnameExit();
    else if (w == edtVorname)
        edtVornameExit();
    else if (w == edtVerein)
        edtVereinExit();
    else if (w == edtStrasse || w == edtPlz || w == edtOrt)
        edtStrasseExit(static_cast<QLineEdit *>(w));
    else if (w == edtJahrgang)
        edtJahrgangExit();
    else if (w == cbbGeschlecht)
        cbbGeschlechtExit();
    else if (w == cbbNation || (cbbNation->lineEdit() && w == cbbNation->lineEdit()))
        cbbNationExit();
    else if (auto *e = qobject_cast<QLineEdit *>(w);
             e && std::find(edtPunkte.begin(), edtPunkte.end(), e) != edtPunkte.end())
        return edtPunkte1Exit(e);
    return true;
}

// Finds the text that explains why a key was refused. Fields with a rule of their own have fixed
// texts, and the rest get their caption and maximum length.
QString TFrameTeilnehmer::RefusalHint(const QLineEdit *field) const
{
    if (field == edtStartnr)
        return LoadStr(field->isReadOnly() ? Msg::HinweisStnrGesperrt : Msg::HinweisStnr);
    if (field == edtJahrgang)
        return LoadStr(Msg::HinweisJahrgang);
    if (std::find(edtPunkte.begin(), edtPunkte.end(), field) != edtPunkte.end())
        return LoadStr(Msg::HinweisPunkte);
    if (field == edtCode && IsFISArt(FBewerb->typ))
        return LoadStr(Msg::HinweisCodeFIS);
    if (field == edtCode && IsVerbandsart(FBewerb->typ))
        return LoadStr(Msg::HinweisCodeVerband);
    // The caption comes from the label whose buddy the field is. For an editable nation the typing
    // happens in the combo's inner line edit, while the buddy is the combo itself, hence the
    // second condition.
    QString caption;
    for (const QLabel *l : findChildren<QLabel *>())
        if (l->buddy() == field || (cbbNation->lineEdit() == field && l->buddy() == cbbNation))
            caption = l->text().remove(QLatin1Char('&'));
    return LoadStrFmt(Msg::HinweisLaenge, {caption, field->maxLength()}).trimmed();
}

// Looks at a typed character before its field does. True swallows the key, which happens only in
// the category field; for line edits it just shows the hint and lets the field refuse the
// character.
bool TFrameTeilnehmer::FilterTypedKey(QObject *watched, QKeyEvent *event)
{
    // The filter is installed on the application and so sees the keys of other windows too.
    // Whatever is not an enabled widget inside this frame is left alone.
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || !isAncestorOf(w) || !w->isEnabled())
        return false;
    const QString typed = event->text();
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    // Ctrl or Alt alone are commands; both together type characters (AltGr).
    if (typed.isEmpty() || !typed.at(0).isPrint() || mods == Qt::ControlModifier || mods == Qt::AltModifier)
        return false;

    if (w == cbbGeschlecht && !cbbGeschlecht->isEditable()) {
        if (typed == QStringLiteral(" "))
            return false; // opens the list
        // Works like the type-ahead of the list: keys in quick succession add up, so a name can be
        // typed out, and after a pause the text starts again.
        if (!m_kategorieKey.isValid() || m_kategorieKey.elapsed() > QApplication::keyboardInputInterval())
            m_kategorieTyped.clear();
        m_kategorieKey.start();
        // The longer text is tried before it is kept. If "W" chose an item and "Wx" fits none, the
        // "x" is refused and the text stays "W", so the next key continues from there.
        const QString wanted = m_kategorieTyped + typed;
        const int i = KategorieZuEingabe(m_kategorien, wanted);
        if (i >= 0)
            m_kategorieTyped = wanted;
        if (i < 0) {
            QStringList codes;
            for (const TKategorieEintrag &k : m_kategorien)
                if (!k.code.trimmed().isEmpty())
                    codes << k.code;
            RefuseKey(cbbGeschlecht, LoadStrFmt(Msg::HinweisKategorie, {codes.join(QStringLiteral(", "))}));
            return true;
        }
        cbbGeschlecht->setCurrentIndex(i);
        // Swallowed, so that the combo's own keyboard search does not handle the same key a second
        // time and move on.
        return true;
    }

    auto *e = qobject_cast<QLineEdit *>(w);
    if (!e)
        return false;
    // A read-only field refuses whatever is typed. Otherwise text, caret, selection, length and
    // validator decide together, since replacing a selection may fit where inserting would not.
    const bool refused = e->isReadOnly()
        || EingabeAbgewiesen(e->text(), e->cursorPosition(), e->selectionStart(), int(e->selectedText().size()),
                             e->maxLength(), e->validator(), typed);
    if (refused)
        RefuseKey(e, RefusalHint(e));
    return false; // the field itself refuses it
}

// Watches the whole application for four things: typed keys, fields being left, shortcuts about to
// be taken and fields being entered. Apart from refused or used keys and the two accelerators,
// events go on to the base class, so the widgets still receive them.
bool TFrameTeilnehmer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        if (FilterTypedKey(watched, static_cast<QKeyEvent *>(event)))
            return true;
    } else if (event->type() == QEvent::FocusOut) {
        auto *fe = static_cast<QFocusEvent *>(event);
        // A popup or another window taking the focus is no leaving of the field.
        if (fe->reason() != Qt::PopupFocusReason && fe->reason() != Qt::ActiveWindowFocusReason) {
            if (watched == edtStartnr) {
                // The focus cannot be put back while it is still changing, so that is left to a
                // timer without delay. edtStartnrExit has already restored the old number, and the
                // second leaving therefore succeeds.
                if (!edtStartnrExit())
                    QTimer::singleShot(0, edtStartnr, [e = QPointer<QLineEdit>(edtStartnr)] {
                        if (e)
                            e->setFocus();
                    });
            } else if (watched == edtNachname) {
                edtNachnameExit();
            } else if (watched == edtVorname) {
                edtVornameExit();
            } else if (watched == edtVerein) {
                edtVereinExit();
            } else if (watched == edtStrasse || watched == edtPlz || watched == edtOrt) {
                edtStrasseExit(static_cast<QLineEdit *>(watched));
            } else if (watched == edtJahrgang) {
                edtJahrgangExit();
            } else if (watched == cbbGeschlecht) {
                cbbGeschlechtExit();
            } else if (watched == cbbNation || (cbbNation->lineEdit() && watched == cbbNation->lineEdit())) {
                // An editable combo does its typing in an inner line edit, so its events may come
                // from either object.
                cbbNationExit();
            } else if (auto *e = qobject_cast<QLineEdit *>(watched);
                       e && std::find(edtPunkte.begin(), edtPunkte.end(), e) != edtPunkte.end()) {
                // Back with the text selected: the field's own leaving dropped the selection, and
                // the next digits must replace the refused points, not follow them.
                if (!edtPunkte1Exit(e))
                    QTimer::singleShot(0, e, [p = QPointer<QLineEdit>(e)] {
                        if (!p)
                            return;
                        p->setFocus();
                        p->selectAll();
                    });
            }
        }
    } else if (event->type() == QEvent::ShortcutOverride) {
        // Alt+T and Alt+N belong to the key handler, not to the tabs' own accelerators.
        auto *k = static_cast<QKeyEvent *>(event);
        // Accepting the override makes Qt deliver the combination as an ordinary key press instead
        // of firing a shortcut. It can then reach FrameKeyDown, where a second press in the same
        // list moves the focus on. Only Alt alone counts here.
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && isAncestorOf(w) && (k->modifiers() & kTeilnehmerShiftState) == Qt::AltModifier
            && (IsKey(k->key(), AcceleratorOf(LoadStr(Msg::TabNamensliste)))
                || IsKey(k->key(), AcceleratorOf(LoadStr(Msg::TabTeilnehmer))))) {
            event->accept();
            return true;
        }
    } else if (event->type() == QEvent::FocusIn && watched == edtCode) {
        edtCodeEnter();
    } else if (event->type() == QEvent::FocusIn && Host()) {
        // Reminds the user on entering a field that its value was carried over from the last
        // entry. The name is taken from the buddy label, without "&" and colon.
        if (auto *w = qobject_cast<QWidget *>(watched); w && IstVorgetragen(w)) {
            QString caption;
            for (const QLabel *l : findChildren<QLabel *>())
                if (l->buddy() == w)
                    caption = l->text().remove(QLatin1Char('&')).remove(QLatin1Char(':')).trimmed();
            Host()->FrameHint(LoadStrFmt(Msg::WertVorgetragen, {caption}));
        }
    }
    return TKeyTarget::eventFilter(watched, event);
}

// ---- saving ---------------------------------------------------------------------------------------

void TFrameTeilnehmer::btnSaveClick()
{
    // Saving passes through fixed stages: finish the focused field, catch up with other changes,
    // read the form, check it, ask about unusual input, store. A return at one of them leaves the
    // entry as typed with FModified still set.
    if (!FModified)
        return;
    if (!CommitFocusedField())
        return;
    // The form shows what the other PC stored before this one settles against it.
    if (Context().dm)
        Context().dm->Aenderungen().CheckNow();
    // From here to the end FollowElsewhere postpones itself, because a reload between GetData and
    // the save would replace FRec. CheckNow comes before this line so that its result can still be
    // taken in. The rollback object resets the flag on each way out.
    const QScopedValueRollback speichert(m_speichert, true);
    btnSave->setFocus();
    GetData();

    // Only fields the user can see and change may be demanded of him. Those hidden by the
    // competition or locked for a person from a list are reported to the check as not present.
    auto shown = [this](QWidget *w) { return w->isVisibleTo(this) && w->isEnabled(); };
    TFeldZustand felder;
    felder.kategorie = shown(cbbGeschlecht);
    felder.code = shown(edtCode);
    felder.verein = shown(edtVerein);
    felder.nation = shown(cbbNation);
    felder.jahrgang = shown(edtJahrgang);
    felder.klasse = shown(cbbKlasse);

    const QSqlDatabase db = TeilnehmerDb(Context().dm);
    // The check changes no widget. It names the problem and, for an empty field, which one it is,
    // and the switch turns that into a message and the focus.
    const TPruefErgebnis pruefung = PruefeTeilnehmer(db, *FBewerb, FRec, FNewEntry, FZugewiesen, IsAustrian(), felder);
    switch (pruefung.ergebnis) {
    case TPruefung::Ok: break;
    case TPruefung::FeldLeer: {
        // Said, not only focused: in fast entry the next keys would land in that field unseen.
        QWidget *target = nullptr;
        Msg why = Msg::KategorieFehlt;
        switch (pruefung.feld) {
        case TTeilnehmerFeld::Kategorie:
            target = cbbGeschlecht;
            why = Msg::KategorieFehlt;
            break;
        case TTeilnehmerFeld::Code:
            target = edtCode;
            why = Msg::CodeFehlt;
            break;
        case TTeilnehmerFeld::Verein:
            target = edtVerein;
            why = Msg::VereinFehlt;
            break;
        case TTeilnehmerFeld::Nation:
            target = cbbNation;
            why = Msg::NationFehlt;
            break;
        case TTeilnehmerFeld::Jahrgang:
            target = edtJahrgang;
            why = Msg::JahrgangFehlt;
            break;
        case TTeilnehmerFeld::Klasse:
            target = cbbKlasse;
            why = Msg::KlasseFehlt;
            break;
        case TTeilnehmerFeld::Keins: break;
        }
        // An empty field without a widget to go to ends the save without a message.
        if (!target)
            return;
        UserDialogs::showInfo(LoadStr(why));
        target->setFocus();
        return;
    }
    case TPruefung::KeinListeneintrag:
        // With nothing to take over, "no person chosen" would send the user searching an empty
        // list: say which list is missing.
        if (lvNamen->Modell()->Liste().Gesamt() == 0)
            UserDialogs::showInfo(
                LoadStrFmt(Msg::ListeFehltZurUebernahme, {NamenslisteLeerText(lvNamen->Modell()->Liste().Art())}));
        else
            UserDialogs::showInfo(LoadStr(Msg::KeinePersonAusRKBListe));
        return;
    case TPruefung::NameUnvollstaendig: UserDialogs::showInfo(LoadStr(Msg::NameNichtKomplett)); return;
    case TPruefung::Duplikat:
        // What was typed stays, so that one field can be corrected.
        UserDialogs::showInfo(LoadStr(Msg::PersonExistiertBereits));
        edtNachname->setFocus();
        return;
    }

    if (!ConfirmUnusualEntry())
        return;
    if (FNewEntry) {
        if (SpeichereNeuenTeilnehmer(db, FRec, FZugewiesen, FStartnrInUse, Context().discipline) != 0)
            AfterSave(); // else reported; the entry stays as typed
        return;
    }
    // Another PC may have stored him since he was loaded: what the user changed goes onto the
    // row the file holds now, and the entry then shows that row.
    TTeilnehmerStand gespeichert;
    // Both states are passed, the one loaded and the one typed, so that the difference is what the
    // user changed. `gespeichert` returns the row as it was stored.
    if (!SpeichereGeaendertenTeilnehmer(db, {m_geladen, m_geladenZugewiesen}, {FRec, FZugewiesen}, FStartnrInUse,
                                        Context().discipline, gespeichert))
        return; // reported; the entry stays as typed
    FRec = m_geladen = gespeichert.daten;
    FZugewiesen = m_geladenZugewiesen = gespeichert.zugewiesen;
    // Reached only after FRec and m_geladen were set to the stored row, so the form no longer
    // differs from the database.
    AfterSave();
}

// Asks about input that is allowed but likely a slip. A "no" puts the focus on the field in
// question and returns false, which ends the save. Questions about fields that are hidden or
// locked are left out.
bool TFrameTeilnehmer::ConfirmUnusualEntry()
{
    auto shown = [this](QWidget *w) { return w->isVisibleTo(this) && w->isEnabled(); };
    auto ask = [](const QString &text, QWidget *field) {
        if (UserDialogs::askYesNo(text, true))
            return true;
        field->setFocus();
        return false;
    };
    // A participant without a class drops out of a ranking by class unseen.
    if (FBewerb->klassenwertung && FRec.klasse == 0 && shown(cbbKlasse) && cbbKlasse->count() > 0) {
        // -1 stands for no year and finds the classes without a year limit, as in
        // AssignClassByYear. The search only decides the wording: either no class fits at all or
        // one would fit and was not chosen.
        const int year = FBewerb->jahrgang_aktiv && FRec.jahrgang != 0 ? FRec.jahrgang : -1;
        const QString text = FindKlasse(TeilnehmerDb(Context().dm), *FBewerb, FRec.sex, year) == 0
            ? LoadStrFmt(Msg::KeineKlassePasst, {FRec.sex, year > 0 ? QString::number(year) : QStringLiteral("–")})
            : LoadStr(Msg::KeineKlasseGewaehlt);
        if (!ask(text, cbbKlasse))
            return false;
    }
    if (const QString frage = KlassenWiderspruchFrage(); !frage.isEmpty() && shown(cbbKlasse) && !ask(frage, cbbKlasse))
        return false;
    // A box unticked by a key meant for another field leaves him out of every draw and start
    // list; asked when this save makes it so, not on every edit of such a rider.
    if (NimmtNirgendsTeil(*FBewerb, FRec) && (FNewEntry || !NimmtNirgendsTeil(*FBewerb, m_geladen))) {
        // Takes the first box that is shown as the target of the focus. The test for null is
        // needed because discipline 4 has no box. If no box is shown, there is nothing to correct
        // and no question.
        QWidget *box = nullptr;
        for (QCheckBox *c : chkTeilnahme)
            if (!box && c && shown(c))
                box = c;
        if (box && !ask(LoadStr(Msg::KeineDisziplinFrage), box))
            return false;
    }
    // Without a team he drops out of the team ranking unseen.
    if (FBewerb->mannschaftswertung && FRec.mannschaft == 0 && (FNewEntry || m_geladen.mannschaft != 0)
        && shown(cbbMannschaft) && cbbMannschaft->count() > 1
        && !ask(LoadStr(Msg::KeineMannschaftFrage), cbbMannschaft))
        return false;
    // What typing into the wrong fields leaves behind in a new entry: the year in the club, none
    // in its own field.
    if (!FNewEntry)
        return true;
    // Asked for new entries only. An existing participant without a year was accepted earlier and
    // would otherwise be questioned at each edit.
    if (shown(edtJahrgang) && FRec.jahrgang == 0 && !ask(LoadStr(Msg::JahrgangLeerFrage), edtJahrgang))
        return false;
    if (shown(edtVerein) && NurZiffern(FRec.verein)
        && !ask(LoadStrFmt(Msg::VereinNurZiffern, {FRec.verein}), edtVerein))
        return false;
    return true;
}

bool TFrameTeilnehmer::IstVorgetragen(const QWidget *field) const
{
    return field && std::any_of(m_vorgetragen.cbegin(), m_vorgetragen.cend(), [field](const QPointer<QWidget> &w) {
               return w == field;
           });
}

// Keeps the list of carried fields and their italic type together, so both must be changed through
// here. A repeated call with the same state does nothing. Removing a field also clears out
// pointers to widgets that no longer exist.
void TFrameTeilnehmer::MarkVorgetragen(QWidget *field, bool on)
{
    if (IstVorgetragen(field) == on)
        return;
    if (on)
        m_vorgetragen.append(field);
    else
        m_vorgetragen.removeIf([field](const QPointer<QWidget> &w) { return w == field || !w; });
    QFont font = field->font();
    font.setItalic(on);
    field->setFont(font);
}

void TFrameTeilnehmer::ClearVorgetragen()
{
    // Works on a copy, because MarkVorgetragen removes entries from m_vorgetragen while the loop
    // runs.
    const QList<QPointer<QWidget>> fields = m_vorgetragen;
    for (const QPointer<QWidget> &w : fields)
        if (w)
            MarkVorgetragen(w, false);
    m_vorgetragen.clear();
}

// After a person was taken over, a value that differs from before is his own and no longer the
// last entry's, so its mark goes. A value that stayed the same is still a carried one and keeps
// it.
void TFrameTeilnehmer::VortragNachUebernahme(const TTeilnehmerDaten &vorher)
{
    if (FRec.verein != vorher.verein)
        MarkVorgetragen(edtVerein, false);
    if (FRec.mannschaft != vorher.mannschaft)
        MarkVorgetragen(cbbMannschaft, false);
    if (FRec.plz != vorher.plz)
        MarkVorgetragen(edtPlz, false);
    if (FRec.ort != vorher.ort)
        MarkVorgetragen(edtOrt, false);
}

QString TFrameTeilnehmer::KlassenWiderspruchFrage() const
{
    if (!FBewerb->klassenwertung || FRec.klasse == 0)
        return QString();
    // While editing, the question comes only if class, category or year changed. A contradiction
    // that was accepted before is not brought up again when, say, the address is corrected.
    if (!FNewEntry && FRec.klasse == m_geladen.klasse && FRec.sex == m_geladen.sex
        && FRec.jahrgang == m_geladen.jahrgang)
        return QString();
    TKlassenGrenzen k;
    try {
        // A class that cannot be read has no limits to contradict, so no question follows.
        if (!LeseKlassenGrenzen(TeilnehmerDb(Context().dm), FRec.klasse, k))
            return QString();
    } catch (const std::exception &e) {
        // A question that cannot be asked must not stop the save.
        LogLine(QStringLiteral("DB-Error (Teilnehmer.KlassenGrenzen): %s"), {MessageOf(e)});
        return QString();
    }
    switch (KlassenWiderspruch(k, FRec, FBewerb->jahrgang_aktiv)) {
    case TKlassenWiderspruch::Keiner: break;
    case TKlassenWiderspruch::Kategorie:
        return LoadStrFmt(Msg::KlasseAndereKategorie, {k.klname, k.geschlecht, FRec.sex});
    case TKlassenWiderspruch::Jahrgang: {
        // With limits 2008 and 2010 the text reads "2008–2010". Without a lower limit the wording
        // for "up to" is used with the upper year alone.
        const QString jahre = k.vonJahrgang > 0
            ? QString::number(k.vonJahrgang) + QStringLiteral("–") + QString::number(k.bisJahrgang)
            : LoadStrFmt(Msg::JahrgaengeBis, {k.bisJahrgang});
        return LoadStrFmt(Msg::KlasseAndererJahrgang, {k.klname, jahre, FRec.jahrgang});
    }
    }
    return QString();
}

// After a new entry the form is made ready for the next person, with some values carried over.
// After an edit the list is reloaded and the same row loaded again.
void TFrameTeilnehmer::AfterSave()
{
    if (FNewEntry) {
        LoadParticipants();
        // Worked out before btnNeueingabeClick, which replaces FRec with an empty record.
        const TUebernahme carry =
            UebernahmeNachSpeichern(*FBewerb, FRec, IsAustrian(), Context().settings->DisplayAlternativeList);
        FModified = false; // stored: nothing to ask about
        btnNeueingabeClick();
        // btnNeueingabeClick has reset fields, marks and title, and the carried values are now put
        // on top. The marks are set after ShowData and only for values that are not empty, and
        // FModified is cleared last, so that carried values alone do not count as input.
        FRec = NaechsterTeilnehmer(*FBewerb, carry);
        ShowData();
        MarkVorgetragen(edtVerein, !FRec.verein.isEmpty());
        MarkVorgetragen(cbbMannschaft, FRec.mannschaft != 0);
        MarkVorgetragen(edtPlz, !FRec.plz.isEmpty());
        MarkVorgetragen(edtOrt, !FRec.ort.isEmpty());
        FModified = false;
        return;
    }
    FModified = false;
    // Read before the reload, which replaces the rows.
    const int row = SelectedRow();
    LoadParticipants();
    SelectRow(row, true);
}

// ---- deleting and closing -------------------------------------------------------------------------

void TFrameTeilnehmer::btnLoeschenEditierenClick()
{
    // During a new entry the button acts as Alt+T in FrameKeyDown, so that both ways to the
    // participants' list behave alike. The key needs a variable because FrameKeyDown takes it by
    // reference.
    if (FNewEntry) {
        if (FListe->rowCount() == 0)
            return;
        int key = Qt::Key_T;
        FrameKeyDown(key, Qt::AltModifier);
        return;
    }
    const QString person = (FRec.nachname + u' ' + FRec.vorname).trimmed();
    if (UserDialogs::message(LoadStrFmt(Msg::PersonWirklichLoeschen, {person}), UserDialogs::Icon::None,
                             UserDialogs::Yes | UserDialogs::No, UserDialogs::No)
        != UserDialogs::Yes)
        return;
    // Row and count are taken before the deletion. Of five rows, deleting row 2 leaves the next
    // participant at 2, while deleting row 4 steps back to 3. After the only row the index is -1,
    // and a new entry begins.
    int i = SelectedRow();
    const int n = FListe->rowCount();
    LoescheTeilnehmer(TeilnehmerDb(Context().dm), FRec.id);
    // What was typed belonged to the deleted participant.
    FModified = false;
    LoadParticipants();
    if (i == n - 1)
        --i;
    if (i < 0) {
        btnNeueingabeClick();
        return;
    }
    try {
        SelectRow(i, true);
    } catch (...) {
        // The row is gone meanwhile: the list is what counts.
    }
}

void TFrameTeilnehmer::btnCancelClick()
{
    // Remembers where the typing stopped. Escape has already moved the focus to the button and
    // stored the field in m_leftField; otherwise the widget with the focus is taken, unless that
    // is the button itself. The member is cleared at once, so that it does not affect a later
    // click.
    QPointer<QWidget> left = m_leftField ? m_leftField : QPointer<QWidget>(focusWidget());
    m_leftField = nullptr;
    if (left == btnCancel)
        left = nullptr;
    // Input that its field refuses keeps the frame open, even before the question about
    // discarding.
    if (!CommitFocusedField())
        return;
    btnCancel->setFocus();
    // On the way out of the program a bare "abbrechen?" reads as "cancel the exit?".
    const Msg question = ClosingForExit() ? Msg::EingabeVerwerfenBeenden : Msg::WirklichAbbrechen;
    if (FModified && !UserDialogs::askYesNo(LoadStr(question), true)) {
        // Back where the typing stopped, so that the next Enter does not close again.
        if (left && isAncestorOf(left))
            left->setFocus();
        return;
    }
    // The timer is stopped before the host is told, so no further tick runs while the frame is
    // being closed.
    Timer1->stop();
    FCloseRequested = true;
    if (Host())
        Host()->FrameCloseRequested();
}

// ---- search ---------------------------------------------------------------------------------------

void TFrameTeilnehmer::btnFindClick()
{
    // Asked before the dialog opens, because a hit is loaded by SelectRow without a further
    // question.
    if (FModified && !AskDiscardChanges())
        return;
    TTeilnehmersuche dlg(window());
    if (dlg.exec() != TTeilnehmersuche::Yes)
        return;
    FindAndLoad(dlg.FStartnr, dlg.FIDNr);
}

bool TFrameTeilnehmer::FindAndLoad(int startnr, int idnr)
{
    const QSqlDatabase db = TeilnehmerDb(Context().dm);
    // The id takes precedence; the start number is used only when no id was entered, and then
    // within the current discipline.
    const int id = idnr != 0 ? SucheTeilnehmerId(db, idnr) : SucheTeilnehmerStartnr(db, Context().discipline, startnr);
    if (id == 0) {
        UserDialogs::showInfo(LoadStr(Msg::PersonNichtGefunden));
        return false;
    }
    // The search runs in the database, but loading goes through the list. The result is therefore
    // false as well for a participant who has no row in it.
    const int row = FListe->RowOfId(id);
    if (row >= 0)
        SelectRow(row, true);
    return row >= 0;
}

void TFrameTeilnehmer::btnFindNameClick()
{
    if (FModified && !AskDiscardChanges())
        return;
    // 0 for a new entry, which has no participant to find again; the row number is then used
    // instead. The list changes to alphabetical order, in which typing a surname leads to its
    // place.
    const int current = FNewEntry ? 0 : FRec.id;
    const int oldRow = SelectedRow();
    FListByEntry = false;
    LoadParticipants();
    // The participant being edited stays chosen in the new order.
    const int row = current != 0 ? FListe->RowOfId(current) : oldRow;
    SelectRow(row, row >= 0);
    ShowListTab(true);
    QCoreApplication::processEvents();
    lvTeilnehmer->setFocus();
}

// ---- keys -----------------------------------------------------------------------------------------

void TFrameTeilnehmer::FrameKeyDown(int &key, Qt::KeyboardModifiers shift)
{
    // Each of these holds only for exactly that state, so Ctrl+Shift+F, for instance, matches none
    // of the branches.
    const bool plain = (shift & kTeilnehmerShiftState) == Qt::NoModifier;
    const bool ctrl = (shift & kTeilnehmerShiftState) == Qt::ControlModifier;
    const bool alt = (shift & kTeilnehmerShiftState) == Qt::AltModifier;
    QWidget *focus = focusWidget();

    if (plain) {
        switch (key) {
        case Qt::Key_F2:
            if (FModified)
                btnSaveClick();
            key = 0;
            return;
        case Qt::Key_F3:
            btnNeueingabeClick();
            key = 0;
            return;
        case Qt::Key_F4:
            if (!FNewEntry)
                btnLoeschenEditierenClick();
            key = 0;
            return;
        case Qt::Key_F9: {
            // As in btnFindNameClick, the participant is found again by id and the row serves for
            // a new entry. Here the row is selected without loading, and LoadForEdit then asks
            // about unsaved changes; if the user declines, the new order stays and so does his
            // input.
            const int current = FNewEntry ? 0 : FRec.id;
            const int oldRow = SelectedRow();
            FListByEntry = !FListByEntry;
            LoadParticipants();
            const int row = current != 0 ? FListe->RowOfId(current) : oldRow;
            SelectRow(row, false);
            LoadForEdit();
            key = 0;
            return;
        }
        case Qt::Key_F11:
            if (FNewEntry && FListe->rowCount() > 0)
                btnLoeschenEditierenClick();
            key = 0;
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (focus == edtCode || focus == edtNachname || focus == edtVorname || focus == lvNamen) {
                // What was typed up to Enter chooses, not the list of the last timer tick.
                if (focus != lvNamen)
                    FilterNamelist();
                // The take-over has put the focus where typing goes on; the key moves it no more.
                if (TakeFromNamelist()) {
                    key = 0;
                    return;
                }
            }
            // The focus is asked for again, since the attempt to take over a person may have moved
            // it after `focus` was read.
            if (focusWidget() == lvTeilnehmer)
                LoadForEdit();
            return;
        case Qt::Key_Escape:
            // Moving the focus to the button runs the exit handler of the field. processEvents
            // then lets the timers without delay run that return the focus to a refused field, so
            // btnCancelClick finds the focus where it finally rests.
            m_leftField = focus;
            btnCancel->setFocus();
            QCoreApplication::processEvents();
            btnCancelClick();
            key = 0;
            return;
        default: return;
        }
    }
    if (ctrl && (key == Qt::Key_F || key == Qt::Key_N)) {
        const bool byNumber = key == Qt::Key_F;
        // Marked as used before the search starts, because its dialog runs an event loop of its
        // own. The focus goes to the button first, which finishes the field that was being typed
        // in.
        key = 0;
        (byNumber ? btnFind : btnFindName)->setFocus();
        if (byNumber)
            btnFindClick();
        else
            btnFindNameClick();
        return;
    }
    if (alt) {
        // The letters come from the captions of the tabs, so they follow the texts in use.
        // eventFilter accepts the same two combinations beforehand, and both places must agree.
        const bool names = IsKey(key, AcceleratorOf(LoadStr(Msg::TabNamensliste)));
        const bool participants = IsKey(key, AcceleratorOf(LoadStr(Msg::TabTeilnehmer)));
        if (!names && !participants)
            return;
        key = 0;
        QTableView *list = names ? lvNamen : static_cast<QTableView *>(lvTeilnehmer);
        const int rows = list->model() ? list->model()->rowCount() : 0;
        // Pressed again inside the list it leads to, the key moves the focus on to the next
        // control. An empty list is merely shown and focused.
        if (focus == list && rows > 0) {
            FocusNextControl(window());
            return;
        }
        ShowListTab(participants);
        list->setFocus();
        // Without a selection the first row is chosen, so that the arrow keys have a starting
        // point. In the participants' list this also loads that participant, because m_selecting
        // is not set here.
        if (rows > 0 && list->selectionModel() && !list->selectionModel()->hasSelection())
            list->selectionModel()->setCurrentIndex(list->model()->index(0, 0),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

// ---- hosting --------------------------------------------------------------------------------------

void HostTeilnehmerFrame(TMainForm &f)
{
    // The cache is obtained through the main form and handed to the frame as a plain pointer. It
    // is captured by value, so the function that builds the frame does not depend on this local
    // variable.
    TNamenslisteCache *namen = TNamenslisteCache::Von(&f);
    f.HostFrame([namen](const TFrameContext &context) { return new TFrameTeilnehmer(context, namen); });
}
