/*
 * Shows the records of a timing device as they arrive and lets the user check, delete and save
 * them. Create runs the opening checks, builds the window and starts the driver; shortly
 * afterwards Bereit begins the reception and starts two timers. The fast one moves records from
 * the driver's queue into m_liste, the slow one polls the driver, refreshes the reasons and
 * releases the save button. The table model only refers to m_liste, so a change to the list has to
 * be followed by a reset of the model. ClassementStartAus gathers the input from the command
 * context, and RunClassement runs the dialog and translates its result.
 */
#include "timing/ClassementDialog.h"

#include "core/Bewerbsart.h"
#include "core/BefehlsKontext.h"
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/ErrorText.h"
#include "core/KlassenUtils.h"
#include "core/TimeUtils.h"
#include "core/LogFile.h"
#include "core/ResourceStrings.h"
#include "core/ui/DialogKeys.h"
#include "platform/UserDialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The first six values must match the order of the texts from TClassementListe::Zeile, which are
// fetched by column number. Hinweis is filled by the model itself, and SpaltenAnzahl has to stay
// last as the count.
enum Spalte { Rang, Stnr, Name, Vierte, DG, Zeit, Hinweis, SpaltenAnzahl };

// FIS is tested first, as in TClassementListe::Add, so that heading and content agree when a FIS
// competition also has teams.
QString VierteSpalte(const TClassementKontext &k)
{
    if (IsFISArt(k.typ))
        return LoadStr(Msg::SpalteNation);
    return LoadStr(k.mannschaftStattVerein ? Msg::Mannschaft : Msg::SpalteVerein);
}

// The indicator: at rest, and just after a record arrived.
QPixmap Indicator(const QColor &color)
{
    QPixmap p(16, 16);
    // A new pixmap has undefined content; without the fill the corners around the circle could
    // show anything.
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QColor(64, 64, 64));
    g.setBrush(color);
    g.drawEllipse(2, 2, 12, 12);
    return p;
}

} // namespace

// --- the list -----------------------------------------------------------------------------------

TClassementModel::TClassementModel(const TClassementListe &liste, QString vierteSpalte, QObject *parent)
    : QAbstractTableModel(parent), m_liste(liste), m_vierte(std::move(vierteSpalte))
{ }

// A valid parent means a cell, and cells of a table have no children.
int TClassementModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_liste.Count(); }

int TClassementModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : SpaltenAnzahl; }

QVariant TClassementModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_liste.Count())
        return {};
    // The reasons may be missing or fewer than the rows: AddRecord resets the model with an empty
    // list, and a failed check leaves none either. Such rows look storable until the next
    // successful check.
    const TClassementGrund g =
        size_t(index.row()) < m_gruende.size() ? m_gruende[size_t(index.row())] : TClassementGrund::Speicherbar;
    switch (role) {
    case Qt::DisplayRole:
        // Why a save leaves the row, in the list itself.
        if (index.column() == Hinweis)
            return ClassementGrundText(g);
        return m_liste.Zeile(index.row()).value(index.column());
    case Qt::TextAlignmentRole:
        if (index.column() == Stnr || index.column() == Zeit)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (index.column() == DG)
            return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        // Conflicts and garbled records need the user's eye; what a save leaves for another reason
        // is grey.
        if (g == TClassementGrund::Konflikt || g == TClassementGrund::Unlesbar || g == TClassementGrund::MehrereLaeufe)
            return QColor(Qt::red);
        // Vorhanden and OhneStart keep the normal colour because a save can still store them after
        // a question, and Doppelt because it goes with its later record.
        if (g != TClassementGrund::Speicherbar && g != TClassementGrund::Vorhanden && g != TClassementGrund::Doppelt
            && g != TClassementGrund::OhneStart)
            return QColor(Qt::darkGray);
        return {};
    case Qt::ToolTipRole: return ClassementGrundText(g);
    default: return {};
    }
}

QVariant TClassementModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Rang: return LoadStr(Msg::SpalteRang);
    case Stnr: return LoadStr(Msg::SpalteStnr);
    case Name: return LoadStr(Msg::SpalteName);
    case Vierte: return m_vierte;
    case DG: return LoadStr(Msg::SpalteDG);
    case Zeit: return LoadStr(Msg::SpalteZeit);
    case Hinweis: return LoadStr(Msg::SpalteHinweis);
    }
    return {};
}

// By the time of this call the list has usually changed already, so single row insertions can no
// longer be announced and the whole model is reset. The view loses its selection by this; callers
// that want to keep it must set it again.
void TClassementModel::Reset(std::vector<TClassementGrund> gruende)
{
    beginResetModel();
    m_gruende = std::move(gruende);
    endResetModel();
}

// --- the dialog ---------------------------------------------------------------------------------

std::unique_ptr<TClassement> TClassement::Create(TClassementStart start, QWidget *parent)
{
    QString fehler;
    const TComProtType *type = nullptr;
    // The checks run before the window exists, so a refusal costs one message and no driver is
    // started. A database error in them is shown in the same way as a failed check.
    try {
        fehler = ClassementOeffnungsFehler(start.kontext);
        if (fehler.isEmpty())
            fehler = start.types ? ClassementGeraeteFehler(*start.types, start.settings.TimeDevice, type)
                                 : LoadStr(Msg::KeinZeitmessgeraet);
    } catch (const std::exception &e) {
        fehler = MessageOf(e);
    }
    if (!fehler.isEmpty()) {
        UserDialogs::message(fehler, UserDialogs::Icon::Information);
        return nullptr;
    }
    // The start data moves into the dialog here, so start must not be read afterwards. The driver
    // class was looked up before and is handed on separately.
    std::unique_ptr<TClassement> d(new TClassement(std::move(start), parent));
    d->m_type = type;
    d->m_autoSend = type->Capabilities().ClassementAutoSend;
    // StartDriver reads m_type and m_autoSend, which is why both are set first. If it fails it has
    // shown its own message, and the dialog is destroyed on return.
    if (!d->StartDriver())
        return nullptr;
    return d;
}

// The list is built from m_start.kontext, as the parameter has been moved from by then.
TClassement::TClassement(TClassementStart start, QWidget *parent)
    : QDialog(parent), m_start(std::move(start)), m_liste(m_start.kontext)
{
    setWindowTitle(LoadStr(Msg::DlgClassement));
    const TClassementKontext &k = m_start.kontext;

    QFont bold = font();
    bold.setBold(true);
    auto *lblTyp = new QLabel(tr("Speichern &als:"), this);
    cbbTyp = new QComboBox(this);
    cbbTyp->setFont(bold);
    cbbTyp->addItem(tr("Laufzeit"));
    // The order of the entries has to follow TClassementTyp, because Typ() casts the index: entry
    // 2 is Zwischenzeit2. Without split recording the run time is the single choice.
    if (k.zwischenzeiten) {
        cbbTyp->addItem(tr("Zwischenzeit 1"));
        cbbTyp->addItem(tr("Zwischenzeit 2"));
    }
    lblTyp->setBuddy(cbbTyp);
    auto *lblDurchgang = new QLabel(tr("&Durchgang:"), this);
    cbbDurchgang = new QComboBox(this);
    cbbDurchgang->setFont(bold);
    cbbDurchgang->addItem(tr("Auto"));
    // "Auto" stands at index 0, so run n has index n, and GewaehlterDurchgang can return the index
    // as the run.
    for (int n = 1; n <= k.durchgaenge; ++n)
        cbbDurchgang->addItem(QString::number(n));
    lblDurchgang->setBuddy(cbbDurchgang);

    lblBereit = new QLabel(tr("(Bereit zum Empfang)"), this);
    lblBereit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblBereit->setWordWrap(true);
    // Stays hidden until Bereit, since the device is not yet asked for anything.
    lblBereit->setVisible(false);
    Image1 = new QLabel(this);
    Image1->setFixedSize(16, 16);
    ShowIndicator(0);

    auto *lblListe = new QLabel(tr("Empfangene Datensätze (F9):"), this);
    // The model keeps a reference to m_liste, not a copy; the destructor has to respect that.
    model = new TClassementModel(m_liste, VierteSpalte(k), this);
    lvOnline = new QTableView(this);
    lvOnline->setModel(model);
    lvOnline->setFont(QFont(QStringLiteral("Arial")));
    lvOnline->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvOnline->setSelectionMode(QAbstractItemView::SingleSelection);
    lvOnline->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvOnline->setShowGrid(false);
    lvOnline->verticalHeader()->hide();
    lvOnline->verticalHeader()->setDefaultSectionSize(lvOnline->fontMetrics().height() + 4);
    lvOnline->horizontalHeader()->setSectionsClickable(false);
    lvOnline->horizontalHeader()->setHighlightSections(false);
    lblListe->setBuddy(lvOnline);

    btnLoeschen = new QPushButton(tr("Löschen (F4)"), this);
    btnSave = new QPushButton(tr("Speichern (F2)"), this);
    btnSave->setFont(bold);
    // Tick enables the button once records are listed and the driver reports the transfer as
    // complete.
    btnSave->setEnabled(false);
    btnCancel = new QPushButton(tr("Abbrechen (Esc)"), this);
    for (QPushButton *b : {btnLoeschen, btnSave, btnCancel}) {
        // Click focus keeps the buttons out of the Tab order, and without auto-default Qt does not
        // press one of them on Enter; that key goes through HandleDialogKey.
        b->setFocusPolicy(Qt::ClickFocus);
        b->setAutoDefault(false);
    }

    // The prompt takes the room right of the choices, the indicator its corner.
    auto *kopf = new QGridLayout;
    kopf->addWidget(lblTyp, 0, 0);
    kopf->addWidget(cbbTyp, 0, 1);
    kopf->addWidget(lblDurchgang, 1, 0);
    kopf->addWidget(cbbDurchgang, 1, 1);
    kopf->addWidget(lblBereit, 0, 2, 2, 1);
    kopf->addWidget(Image1, 0, 3, Qt::AlignTop);
    kopf->setColumnStretch(2, 1);
    kopf->setColumnMinimumWidth(1, 150);
    auto *fuss = new QHBoxLayout;
    fuss->addWidget(btnLoeschen);
    fuss->addStretch();
    fuss->addWidget(btnSave);
    fuss->addWidget(btnCancel);
    auto *box = new QVBoxLayout(this);
    box->addLayout(kopf);
    box->addSpacing(6);
    box->addWidget(lblListe);
    box->addWidget(lvOnline, 1);
    box->addLayout(fuss);

    // Column widths from the widest texts they hold.
    const QFontMetrics fm(lvOnline->font());
    const int rang = fm.horizontalAdvance(QStringLiteral("55555.")) + 10;
    const int stnr = fm.horizontalAdvance(QStringLiteral("55555")) + 10;
    // "5:55:55," has 8 characters and the decimals are added to them: 2 decimals give 10
    // characters, "5:55:55,55". More than 2 are not allowed for in the width.
    const int zeit = fm.horizontalAdvance(QStringLiteral("5:55:55,5555").left(std::min(2, k.decimals) + 8)) + 15;
    const int dg = k.durchgaenge > 1 ? fm.horizontalAdvance(QStringLiteral("DG")) + 16 : 0;
    int hinweis = fm.horizontalAdvance(LoadStr(Msg::SpalteHinweis));
    // Runs over the whole range of reasons, so the last enumerator must be named here; a reason
    // added behind it would not be measured.
    for (int g = int(TClassementGrund::Speicherbar); g <= int(TClassementGrund::MehrereLaeufe); ++g)
        hinweis = std::max(hinweis, fm.horizontalAdvance(ClassementGrundText(TClassementGrund(g))));
    // The longest reasons are cut in the column; the tooltip has them whole.
    hinweis = std::min(hinweis, fm.averageCharWidth() * 40) + 16;
    // The other columns share a fixed 510 pixels and the note column widens the window, so long
    // reasons take nothing from the names.
    resize(510 + hinweis, 456);
    // What is left of the 510 pixels after the margins, the scroll bar and the fixed columns. Of
    // 300 free pixels, name and club get 150 each; with a nation column its small width is taken
    // off first and the name gets the rest.
    const int frei = 510 - 2 * 12 - lvOnline->verticalScrollBar()->sizeHint().width() - rang - stnr - dg - zeit - 5;
    int name, vierte;
    if (!IsFISArt(k.typ)) {
        name = frei * 5 / 10;
        vierte = frei - name;
    } else {
        vierte = fm.horizontalAdvance(LoadStr(Msg::SpalteNation)) + 10;
        name = frei - vierte;
    }
    const int breiten[SpaltenAnzahl] = {rang, stnr, name, vierte, dg, zeit, hinweis};
    for (int c = 0; c < SpaltenAnzahl; ++c)
        lvOnline->setColumnWidth(c, breiten[c]);
    // A single run needs no run column. Its width was counted as 0 above, so hiding it leaves no
    // gap.
    lvOnline->setColumnHidden(DG, k.durchgaenge <= 1);

    connect(btnSave, &QPushButton::clicked, this, &TClassement::Speichern);
    connect(btnLoeschen, &QPushButton::clicked, this, &TClassement::Loeschen);
    connect(btnCancel, &QPushButton::clicked, this, &TClassement::Abbrechen);
    // The signal activated comes from the user's choice and not from setCurrentIndex, so the
    // presetting in StartDriver shows no notices.
    connect(cbbTyp, &QComboBox::activated, this, &TClassement::TypGewaehlt);
    connect(cbbDurchgang, &QComboBox::activated, this, &TClassement::DurchgangGewaehlt);
    // Keys go to the focused child first, and these widgets would use some of them themselves. The
    // filter gives the dialog the first look.
    for (QWidget *w : std::initializer_list<QWidget *>{cbbTyp, cbbDurchgang, lvOnline, btnLoeschen, btnSave, btnCancel})
        w->installEventFilter(this);

    // Both timers are only set up here. They start in Bereit, when m_driver exists and the
    // reception has begun.
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TClassement::Tick);
    m_drain = new QTimer(this);
    m_drain->setInterval(100);
    connect(m_drain, &QTimer::timeout, this, &TClassement::Drain);
}

TClassement::~TClassement()
{
    // Timers first, so that no tick works on a driver that is gone; then the driver, so that
    // nothing is delivered during the teardown. Left to Qt, view and model would be deleted by the
    // base class, after the member m_liste had already been destroyed.
    Timer1->stop();
    m_drain->stop();
    m_driver.reset();
    // The view and its model go before the list they show.
    delete lvOnline;
    lvOnline = nullptr;
    delete model;
    model = nullptr;
}

// Creates the driver with the dialog's queue as the place for its records and reports failure by a
// message and false. The reception itself begins later in Bereit, from a timer bound to this
// object, so it does not fire if the dialog has been destroyed meanwhile.
bool TClassement::StartDriver()
{
    const bool hatDurchgang = m_type->Capabilities().ClassementHasRun;
    // A device that sends the run starts with "Auto". Otherwise run 1 is preset, since "Auto"
    // would leave records without a usable run; the min keeps the index within the box.
    cbbDurchgang->setCurrentIndex(hatDurchgang ? 0 : std::min(1, cbbDurchgang->count() - 1));
    try {
        TDriverConfig c = DriverConfigFromSettings(m_start.settings, true, false, m_queue, m_start.driverPacing);
        c.splitTimes = m_start.kontext.zwischenzeiten;
        m_driver = CreateDriver(*m_start.types, m_start.settings.TimeDevice, std::move(c));
    } catch (const std::exception &e) {
        LogLine(QStringLiteral("Classement: Treiber nicht gestartet: %s"), {MessageOf(e)});
        UserDialogs::message(DriverStartErrorText(e), UserDialogs::Icon::Information);
        return false;
    }
    // Sending on its own needs both the device class and the actual driver: either can demand that
    // the user starts the transfer at the device.
    m_autoSend = m_autoSend && !m_driver->ClassementNeedsUserSend();
    // The device may still be busy with its port settings.
    QTimer::singleShot(300, this, &TClassement::Bereit);
    return true;
}

void TClassement::Bereit()
{
    // The prompt is changed and made bold when the user has to act, otherwise the dialog would
    // wait for data that nobody sends.
    if (!m_autoSend) {
        lblBereit->setText(LoadStr(Msg::ClassementAbsenden));
        QFont f = lblBereit->font();
        f.setBold(true);
        f.setPointSize(10);
        lblBereit->setFont(f);
    }
    lblBereit->setVisible(m_liste.IsEmpty());
    // Must come before the Tick below, which already polls the driver. That direct call also
    // spares the user the first second without a reaction.
    m_driver->StartClassement();
    Timer1->start();
    m_drain->start();
    Tick();
}

void TClassement::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    cbbTyp->setFocus();
}

void TClassement::ShowIndicator(int image)
{
    // The two pictures are drawn on the first call and reused. The constructor makes that call, so
    // they exist before records arrive.
    if (m_images[0].isNull()) {
        m_images[0] = Indicator(QColor(200, 200, 200));
        m_images[1] = Indicator(QColor(0, 190, 0));
    }
    Image1->setPixmap(m_images[image == 0 ? 0 : 1]);
}

// An empty selection has index -1 and counts as the first entry, Laufzeit.
TClassementTyp TClassement::Typ() const { return TClassementTyp(std::max(0, cbbTyp->currentIndex())); }

int TClassement::GewaehlterDurchgang() const { return std::max(0, cbbDurchgang->currentIndex()); }

void TClassement::Drain()
{
    // Takes the whole queue at once. Items of another kind than a memory record are discarded, as
    // this dialog has no use for them.
    for (TTimeQueueItem &item : m_queue->TakeAll())
        if (auto *s = std::get_if<TClassementSatz>(&item))
            AddRecord(std::move(*s));
}

// A database error while matching costs this one record and a log line; the loop in Drain goes on
// with the next. The user's current choice of run is applied at this moment.
void TClassement::AddRecord(TClassementSatz satz)
{
    bool genommen = false;
    try {
        genommen = m_liste.Add(std::move(satz), GewaehlterDurchgang());
    } catch (const std::exception &e) {
        LogLine(QStringLiteral("Classement: Datensatz nicht gelesen: %s"), {MessageOf(e)});
    }
    if (!genommen)
        return;
    // Marks that there is something to lose, so Abbrechen asks before it throws records away.
    m_dataReceived = true;
    // The reasons are not worked out here, as that reads the database. Fifty records within a
    // second lead to one check in the next Tick instead of fifty; until then the rows show no
    // reason.
    m_geaendert = true;
    model->Reset({});
    lvOnline->scrollToBottom();
    lblBereit->setVisible(false);
    ShowIndicator(1);
}

// The reasons a save would leave rows, read again once a second while the list changes.
void TClassement::Aktualisiere()
{
    // Cleared before the check, so a failing check is logged once per change and not every second.
    m_geaendert = false;
    std::vector<TClassementGrund> gruende;
    try {
        gruende = m_liste.Pruefe(Typ());
    } catch (const std::exception &e) {
        LogLine(QStringLiteral("Classement: Prüfung nicht möglich: %s"), {MessageOf(e)});
    }
    // The reset drops the selection, so the row is remembered by number before it and selected
    // again after it, provided the list still reaches that far.
    const int row = lvOnline->currentIndex().row();
    model->Reset(std::move(gruende));
    if (row >= 0 && row < m_liste.Count())
        lvOnline->selectRow(row);
}

void TClassement::Tick()
{
    // The prompt can only be switched off here, not on again: once hidden by the first record, it
    // stays hidden even if all rows are deleted.
    lblBereit->setVisible(lblBereit->isVisible() && m_liste.IsEmpty());
    m_blink = !m_blink;
    QPalette p = lblBereit->palette();
    // Blinks between black and yellow while the device sends by itself, and between black and red
    // while the user has to start the transfer.
    p.setColor(QPalette::WindowText, m_blink ? QColor(Qt::black) : m_autoSend ? QColor(Qt::yellow) : QColor(Qt::red));
    lblBereit->setPalette(p);
    // Saving waits for the complete transfer: a later record of the same runner could still turn a
    // storable time into a conflict.
    btnSave->setEnabled(!m_liste.IsEmpty() && m_driver && m_driver->ClassementComplete());
    if (m_driver)
        m_driver->PollClassement();
    // Follows the poll directly, so records already queued by it are included in the check below.
    Drain();
    if (m_geaendert)
        Aktualisiere();
    // Back to rest at the end of the tick. The green set by the fast timer therefore lasts until
    // the next tick, at most about a second.
    ShowIndicator(0);
}

void TClassement::Speichern()
{
    // F2 gets here without the button, so its enabled state has to be tested again; it holds the
    // conditions set in Tick.
    if (!btnSave->isEnabled() || cbbTyp->currentIndex() < 0)
        return;
    btnSave->setFocus();
    const TClassementErgebnis r = m_liste.Speichern(Typ(), LoadStr(Msg::DlgClassement));
    // Needed for every outcome: stored rows have left the list, and a No or a failure can leave
    // rows whose reasons must be shown afresh.
    Aktualisiere();
    // The dialog closes only when nothing is left. Remaining rows, such as conflicts, keep it open
    // for the user to deal with.
    if (r == TClassementErgebnis::Gespeichert && m_liste.IsEmpty())
        done(QDialog::Accepted);
}

void TClassement::Loeschen()
{
    const int row = lvOnline->currentIndex().row();
    if (row < 0 || row >= m_liste.Count())
        return;
    m_liste.Remove(row);
    // Done at once instead of with the next Tick, because deleting one of two conflicting records
    // can make the other storable.
    Aktualisiere();
    // The next record has moved up to the same number, so F4 can be pressed repeatedly. Of 5 rows,
    // deleting row 2 selects the former row 3; deleting the last one, row 4, goes to ZurListe,
    // which selects row 3.
    if (row < m_liste.Count())
        lvOnline->selectRow(row);
    else
        ZurListe();
}

void TClassement::ZurListe()
{
    // From now on Tab no longer stops at the two boxes, so the keyboard stays with the list; a
    // click still reaches them.
    cbbTyp->setFocusPolicy(Qt::ClickFocus);
    cbbDurchgang->setFocusPolicy(Qt::ClickFocus);
    // Without an argument Qt reports this focus change as OtherFocusReason. The event filter
    // leaves that reason out, which keeps it from calling this method again.
    lvOnline->setFocus();
    lvOnline->scrollToBottom();
    lvOnline->clearSelection();
    if (!m_liste.IsEmpty())
        lvOnline->selectRow(m_liste.Count() - 1);
}

void TClassement::Abbrechen()
{
    // Asks only while received records are still listed, with No as the default, so that a stray
    // Esc followed by Enter loses nothing.
    if (m_dataReceived && !m_liste.IsEmpty()
        && UserDialogs::message(LoadStr(Msg::WirklichAbrechenFrage), UserDialogs::Icon::Question,
                                UserDialogs::Yes | UserDialogs::No, UserDialogs::No)
            != UserDialogs::Yes)
        return;
    done(QDialog::Rejected);
}

// The notice about splits comes once per dialog, at the first choice of a split type. The check
// follows on every choice, because the reasons depend on the type: a split record is storable as
// its own split but not as a run time.
void TClassement::TypGewaehlt()
{
    if (Typ() != TClassementTyp::Laufzeit && !m_splitNoticeShown) {
        m_splitNoticeShown = true;
        UserDialogs::message(LoadStr(Msg::ZwischenzeitOhneLaufzeit), UserDialogs::Icon::Information);
    }
    Aktualisiere();
}

void TClassement::DurchgangGewaehlt()
{
    // Such a device sends no run, so "Auto" is not accepted and the box jumps back to run 1.
    if (!m_type->Capabilities().ClassementHasRun) {
        if (cbbDurchgang->currentIndex() == 0 && cbbDurchgang->count() > 1)
            cbbDurchgang->setCurrentIndex(1);
        return;
    }
    // The choice applies to records arriving from now on; those in the list keep their run.
    if (cbbDurchgang->currentIndex() > 0 && !m_runNoticeShown) {
        m_runNoticeShown = true;
        UserDialogs::message(LoadStr(Msg::ZeitenInGewaehltenDurchgang), UserDialogs::Icon::Information);
    }
}

void TClassement::keyPressEvent(QKeyEvent *event)
{
    // Only Shift, Ctrl and Alt count as modifiers. The keypad flag is masked out, so Del on the
    // number pad works as well.
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (mods == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_F4:
        case Qt::Key_Delete: Loeschen(); return;
        case Qt::Key_F9: ZurListe(); return;
        default: break;
        }
    }
    // Keys that the dialog helper does not take go on to QDialog.
    if (HandleDialogKey(this, event, focusWidget(),
                        {.save = [this] { Speichern(); }, .cancel = [this] { Abbrechen(); }}))
        return;
    QDialog::keyPressEvent(event);
}

bool TClassement::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods =
            ke->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        const int key = ke->key();
        // The combo boxes open on F4 and the list takes Del: the dialog's keys come first.
        if ((mods == Qt::NoModifier && (key == Qt::Key_F4 || key == Qt::Key_Delete || key == Qt::Key_F9))
            || key == Qt::Key_F2 || key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Calls the dialog's handler directly and returns true, so the child does not see the
            // key as well and nothing is carried out twice.
            keyPressEvent(ke);
            return true;
        }
    }
    // When the user comes to the list by Tab, click or its label, the newest row is selected as
    // with F9.
    if (event->type() == QEvent::FocusIn && watched == lvOnline
        && static_cast<QFocusEvent *>(event)->reason() != Qt::OtherFocusReason)
        ZurListe();
    return QDialog::eventFilter(watched, event);
}

void TClassement::closeEvent(QCloseEvent *event)
{
    // The window's close button is Esc.
    event->ignore();
    // A confirmed cancel ends the dialog through done(), so the close event itself can stay
    // refused in either case.
    Abbrechen();
}

TModalResult RunClassement(TClassementStart start, QWidget *parent)
{
    std::unique_ptr<TClassement> d = TClassement::Create(std::move(start), parent);
    // No means that the dialog did not open and the user has already been told why; Cancel means
    // that it was open and was left without completing the save.
    if (!d)
        return TModalResult::No;
    return d->exec() == QDialog::Accepted ? TModalResult::Ok : TModalResult::Cancel;
}

// Missing parts of the context leave the defaults of TClassementKontext in place, for example one
// run and no splits when there is no competition.
TClassementStart ClassementStartAus(const TBefehlsKontext &c)
{
    TClassementStart s;
    s.types = &DeviceTypeRegistry();
    if (c.settings)
        s.settings = *c.settings;
    TClassementKontext &k = s.kontext;
    if (c.dm)
        k.db = c.dm->cxnBewerb();
    k.disziplin = c.disziplin;
    k.timeDecimals = s.settings.TimeDecimals;
    // Display and storage are kept apart: the list shows the decimals of the discipline, while
    // timeDecimals sets how run times are stored and compared.
    k.decimals = ZeitDezimalen(c.disziplin, s.settings.TimeDecimals);
    k.mannschaftStattVerein = MannschaftStattVerein(c.bewerb);
    if (const TBewerb *b = c.bewerb) {
        k.typ = b->typ;
        // At least one run, since with 0 the planning loop would not run and the run box would
        // offer nothing but "Auto".
        k.durchgaenge = std::max(1, int(b->disziplin[DisziplinSlot(c.disziplin)].durchgaenge));
        k.zwischenzeiten = b->zwischenzeiterfassung;
        k.vereinAktiv = b->verein_aktiv;
        k.supercombi = b->supercombi;
    }
    return s;
}
