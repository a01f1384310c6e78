/*
 * Shows the runners on course in a table and drives the online capture from two timers. The device
 * driver puts its reports into a shared queue; every 100 ms DrainTick applies them to the capture,
 * and every second the store tick writes what changed. The table model keeps only runner ids and
 * reads the rest from the capture while painting. Flags for drain, store and commit keep these
 * steps from running inside each other, as a message box lets the timers go on. Teardown needs an
 * order: the driver, the queued reports, the capture's storing, then view and model.
 */
#include "timing/ZeitOnlineFrame.h"

#include "core/AenderungsWaechter.h"
#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/ErrorText.h"
#include "core/KlassenUtils.h"
#include "core/LogFile.h"
#include "core/ResourceStrings.h"
#include "core/Settings.h"
#include "core/TimeUtils.h"
#include "platform/Format.h"
#include "platform/UserDialogs.h"
#include "timing/StartlisteDialog.h"
#include "timing/devices/DeviceRegistry.h"

#include <QCheckBox>
#include <QColor>
#include <QElapsedTimer>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSet>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>
#include <stdexcept>

namespace {

// Times here are fractions of a day, so durations in seconds are written as multiples of this.
constexpr double EineSekunde = 1.0 / 86400.0;

// Sets a flag for the time of a timer's work; a tick that comes while a box of an earlier one
// is open returns at once.
class TReentryGuard {
public:
    // m_entered is initialised from the flag before the body sets it. A nested guard therefore
    // finds it true, counts as not entered and leaves the reset to the outer one.
    explicit TReentryGuard(bool &flag) : m_flag(flag), m_entered(!flag) { m_flag = true; }
    ~TReentryGuard()
    {
        // Only the guard that set the flag clears it; a nested one doing so would open the way for
        // a third call while the first still works.
        if (m_entered)
            m_flag = false;
    }
    bool Entered() const { return m_entered; }

private:
    bool &m_flag;
    bool m_entered;
};

// 0 stands for no number and gives a blank field.
QString numberText(int n) { return n == 0 ? QString() : QString::number(n); }

} // namespace

// --- the list model ------------------------------------------------------------------------------

TZeitOnlineModel::TZeitOnlineModel(TZeitOnlineCapture &capture, int decimals, TZeitGenauigkeit genauigkeit,
                                   QObject *parent)
    : QAbstractTableModel(parent), m_capture(capture), m_decimals(decimals), m_genauigkeit(genauigkeit)
{ }

// Counts the ids of the last Refresh, not the capture's runners: the view must not see a new row
// count before the model has announced it by a reset.
int TZeitOnlineModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_ids.size()); }

int TZeitOnlineModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : SpaltenAnzahl; }

QVariant TZeitOnlineModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Stnr: return LoadStr(Msg::SpalteStnr);
    case Name: return LoadStr(Msg::SpalteName);
    case Verein: return m_dritte;
    case JG: return LoadStr(Msg::SpalteJG);
    case Zw1: return LoadStr(Msg::SpalteZw1);
    case Zw2: return LoadStr(Msg::SpalteZw2);
    case Aktuell: return LoadStr(Msg::SpalteAktuell);
    case Soll: return LoadStr(Msg::SpalteSoll);
    }
    return {};
}

// Gives 0 for a row outside the table. The capture counts its ids from 1, so 0 cannot be mistaken
// for a runner.
int TZeitOnlineModel::RunnerIdAt(int row) const
{
    return row >= 0 && size_t(row) < m_ids.size() ? m_ids[size_t(row)] : 0;
}

// Gives -1 when the runner is no longer in the table, as after he was stored; RefreshVisible then
// selects no row for him.
int TZeitOnlineModel::RowOfRunner(int id) const
{
    for (size_t i = 0; i < m_ids.size(); ++i)
        if (m_ids[i] == id)
            return int(i);
    return -1;
}

// Looks the runner up by id on each call, as he may have left the course since the last Refresh;
// his cells are blank until the reset takes the row away.
QString TZeitOnlineModel::Text(int row, int column) const
{
    const TLaeufer *r = m_capture.RunnerById(RunnerIdAt(row));
    if (!r)
        return {};
    // The time from his start to t. A start at 23:59:50 and a split at 00:00:10 differ by about
    // -0.99977 day; adding 1 gives 0.00023, which is 20 s. A small negative difference, below half
    // a day, is no midnight and stays blank.
    auto seit = [&](double t) {
        double d = t - r->Start;
        if (d < -0.5)
            d += 1.0; // past midnight
        return d > 0 ? FormatZeit(d, m_genauigkeit, 0, 0, m_decimals) : QString();
    };
    switch (column) {
    case Stnr: return r->Startnr == 0 ? QString() : FormatZahl(r->Startnr);
    case Name:
        // His stored run stays until a new finish replaces it.
        return r->GespeicherterLauf > 0 ? r->Name
                + LoadStrFmt(Msg::NameGespeichert, {FormatZeit(r->GespeicherterLauf, m_genauigkeit, 0, 0, m_decimals)})
                                        : r->Name;
    case Verein: return r->Verein;
    // Two digits with a leading zero: 2009 gives 09.
    case JG: return r->Jahrgang == 0 ? QString() : QString::asprintf("%.2d", r->Jahrgang % 100);
    case Zw1: return r->Zwischen1 > 0 ? seit(r->Zwischen1) : QString();
    case Zw2: return r->Zwischen2 > 0 ? seit(r->Zwischen2) : QString();
    case Aktuell:
        // With a finish the clock stands still. Without a start there is nothing to subtract, so
        // the finish is shown as it came, be it a time of day or a run time.
        if (r->Ziel != 0)
            return r->Start > 0 ? seit(r->Ziel) : FormatZeit(r->Ziel, m_genauigkeit, 0, 0, m_decimals);
        // Runs on the steady clock from PcStart, so setting the PC's clock to the device does not
        // make it jump. One decimal is enough for a cell redrawn ten times a second.
        return FormatZeit(m_capture.Now() - r->PcStart, m_genauigkeit, 0, 0, 1);
    // What he may take in this run to equal the leader: with a leader total of 100 s and 48 s from
    // before, 52 s are left.
    case Soll: return FormatZeit(m_leaderTotal - r->PrevTotal, m_genauigkeit, 0, 0, m_decimals);
    }
    return {};
}

QVariant TZeitOnlineModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return Text(index.row(), index.column());
    // Compares by position: a column put after JG in the enum is right-aligned too.
    if (role == Qt::TextAlignmentRole && index.column() >= JG)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    // Colour and tooltip mark only a runner who still holds a valid stored run; for the others the
    // view keeps its defaults.
    if (role == Qt::ToolTipRole || role == Qt::ForegroundRole) {
        const TLaeufer *r = m_capture.RunnerById(RunnerIdAt(index.row()));
        if (!r || r->GespeicherterLauf <= 0)
            return {};
        if (role == Qt::ForegroundRole)
            return QColor(Qt::darkBlue);
        return LoadStrFmt(Msg::GespeicherterLaufBleibt,
                          {FormatZeit(r->GespeicherterLauf, m_genauigkeit, 0, 0, m_decimals)});
    }
    return {};
}

// Compares the ids in their order with those shown. When a runner came, went or moved, the whole
// model is reset and the row range is ignored; otherwise only the given rows are announced as
// changed. A reset clears the view's selection, which RefreshVisible restores by id.
void TZeitOnlineModel::Refresh(int firstRow, int lastRow)
{
    std::vector<int> ids;
    ids.reserve(m_capture.Runners().size());
    for (const TLaeufer &r : m_capture.Runners())
        ids.push_back(r.Id);
    if (ids != m_ids) {
        beginResetModel();
        m_ids = std::move(ids);
        endResetModel();
        return;
    }
    // Callers may pass a range beyond the end: with three runners, rows 0 to 5 become 0 to 2. An
    // empty table gives -1, and nothing is emitted.
    lastRow = std::min(lastRow, int(m_ids.size()) - 1);
    if (firstRow >= 0 && firstRow <= lastRow)
        Q_EMIT dataChanged(index(firstRow, 0), index(lastRow, SpaltenAnzahl - 1), {Qt::DisplayRole});
}

// --- the sub-frame -------------------------------------------------------------------------------

TFrameZeitOnline::TFrameZeitOnline(QWidget *parent, const TZeitCaptureKontext &kontext, TZeitOnlineStart start)
    : QWidget(parent), m_kontext(kontext), m_start(std::move(start)), m_queue(std::make_shared<TTimeQueue>())
{
    // The first two checks throw directly, as neither model nor driver exists yet; later failures
    // go through Fail, which takes both down.
    const TBewerb *b = kontext.bewerb;
    if (!m_start.types)
        throw std::runtime_error(LoadStr(Msg::KeinZeitmessgeraet).toStdString());
    const TComProtType *type = FindDeviceType(*m_start.types, m_start.settings.TimeDevice);
    if (!type)
        throw std::runtime_error(LoadStr(Msg::KeinZeitmessgeraet).toStdString());

    TZeitOnlineUmgebung u;
    u.db = m_start.db;
    // A connection of its own lets the store tick's commit run beside the window. When it cannot
    // be opened the capture still works on the shared one, with eigeneVerbindung left false.
    try {
        m_eigeneDb = EigeneVerbindung(m_start.db);
    } catch (const std::exception &e) {
        LogLine(QStringLiteral("Online: zweite Verbindung zur Bewerbsdatei nicht geöffnet: %s"), {MessageOf(e)});
    }
    if (m_eigeneDb) {
        u.db = m_eigeneDb->db();
        u.eigeneVerbindung = true;
    }
    u.typ = b ? b->typ : 0;
    u.disziplin = kontext.disziplin;
    u.durchgang = kontext.durchgang;
    // At least one run, also without a competition or with 0 entered. The clamp keeps the index
    // within the six entries: a discipline of 7 reads entry 5.
    u.durchgaenge = b ? std::max(1, int(b->disziplin[size_t(std::clamp(kontext.disziplin, 0, 5))].durchgaenge)) : 1;
    u.gruppierung = kontext.gruppierung;
    u.mannschaftStattVerein = m_start.mannschaftStattVerein;
    u.timeDecimals = m_start.settings.TimeDecimals;
    u.timeMaxTime = m_start.settings.TimeMaxTime;
    u.nummernVergabe = !type->Capabilities().DeliversStartNumbers;
    u.maySetClock = type->Capabilities().MaySetClock;
    u.sendsRunTimes = type->Capabilities().SendsRunTimes;
    u.zwischenzeiten = b && b->zwischenzeiterfassung;
    u.requests = kontext.requests;
    u.zielanz = kontext.zielanz;
    u.ausscheidungGeaendert = kontext.ausscheidungGeaendert;
    u.steadyNow = m_start.steadyNow;
    u.timeOfDay = m_start.timeOfDay;
    u.setClock = m_start.setClock;
    // Copied before u is moved into the capture on the next line; it decides whether the number
    // edits and a start list are needed.
    m_numbering = u.nummernVergabe;
    m_capture = std::make_unique<TZeitOnlineCapture>(std::move(u));

    // The list shows the decimals of the discipline, which need not be those set for the capture.
    const int decimals = ZeitDezimalen(kontext.disziplin, m_start.settings.TimeDecimals);
    m_model = new TZeitOnlineModel(*m_capture, decimals, ZeitGenauigkeit(m_start.settings), this);

    auto *title = new QLabel(tr("Online-Zeiterfassung"), this);
    auto *f9 = new QLabel(QStringLiteral("(F9)"), this);
    lblStart = new QLabel(tr("&Start:"), this);
    edtStart = new QLineEdit(this);
    lblZiel = new QLabel(tr("&Ziel:"), this);
    edtZiel = new QLineEdit(this);
    lblStart->setBuddy(edtStart);
    lblZiel->setBuddy(edtZiel);
    // Digits only and five at most, so a committed text is blank or a number up to 99999. The
    // event filter sees Enter, focus changes and each key for the idle count.
    for (QLineEdit *e : {edtStart, edtZiel}) {
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), e));
        e->setMaxLength(5);
        e->installEventFilter(this);
    }
    btnCancel = new QPushButton(tr("Stop (Esc)"), this);
    lblStatus = new QLabel(this);
    // Beside the manual sub-frame a long link text would push the buttons out of the frame.
    lblStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lvOnline = new QTableView(this);
    lvOnline->setModel(m_model);
    lvOnline->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvOnline->setSelectionMode(QAbstractItemView::SingleSelection);
    lvOnline->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvOnline->verticalHeader()->hide();
    lvOnline->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    lvOnline->installEventFilter(this);
    setFocusProxy(lvOnline); // entering the sub-frame focuses the list
    // A reset clears the selection without a signal of the selection's own.
    const auto selectionChanged = [this] {
        // Only tells the time-capture frame that the selection may have changed; who is selected
        // it asks through HasSelectedRunner. The pointer may be null.
        if (m_kontext.requests)
            emit m_kontext.requests->onlineSelectionChanged();
    };
    connect(lvOnline->selectionModel(), &QItemSelectionModel::selectionChanged, this, selectionChanged);
    connect(m_model, &QAbstractItemModel::modelReset, this, selectionChanged);

    auto *top = new QHBoxLayout;
    top->addWidget(title);
    top->addWidget(f9);
    top->addSpacing(20);
    top->addWidget(lblStart);
    top->addWidget(edtStart);
    top->addWidget(lblZiel);
    top->addWidget(edtZiel);
    top->addStretch();
    top->addWidget(lblStatus);
    top->addWidget(btnCancel);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(2, 2, 2, 2);
    box->addLayout(top);
    box->addWidget(lvOnline, 1);
    lblPruefen = new QLabel(tr("Zu prüfen:"), this);
    lstPruefen = new QListWidget(this);
    lblHinweise = new QLabel(tr("Hinweise:"), this);
    lstHinweise = new QListWidget(this);
    for (QListWidget *l : {lstPruefen, lstHinweise}) {
        // Reached by mouse only: Tab passes by, so the keyboard stays with the runners and the
        // number edits.
        l->setFocusPolicy(Qt::ClickFocus);
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
        l->installEventFilter(this);
        // A line to check is read whole, beside the manual sub-frame too.
        l->setWordWrap(true);
        l->setResizeMode(QListView::Adjust);
        l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    // A few lines each, the rest by scrolling: the runners on course keep their rows.
    const int zeile = fontMetrics().height() + 4;
    lstPruefen->setFixedHeight(3 * zeile + 2 * lstPruefen->frameWidth());
    lstHinweise->setFixedHeight(2 * zeile + 2 * lstHinweise->frameWidth());
    btnErledigt = new QPushButton(tr("Erledigt (Entf)"), this);
    btnErledigt->setFocusPolicy(Qt::ClickFocus);
    // Headings and button beside the lists, not above them, for the same rows.
    auto *pruefen = new QGridLayout;
    pruefen->addWidget(lblPruefen, 0, 0, Qt::AlignTop);
    pruefen->addWidget(lstPruefen, 0, 1);
    pruefen->addWidget(lblHinweise, 1, 0, Qt::AlignTop);
    pruefen->addWidget(lstHinweise, 1, 1);
    pruefen->addWidget(btnErledigt, 0, 2, 2, 1, Qt::AlignTop);
    pruefen->setColumnStretch(1, 1);
    box->addLayout(pruefen);
    // Hidden until ShowPruefliste finds a line for them, which leaves the room to the runners.
    for (QWidget *w : std::initializer_list<QWidget *>{lblPruefen, lstPruefen, lblHinweise, lstHinweise, btnErledigt})
        w->hide();
    connect(btnErledigt, &QPushButton::clicked, this, [this] { DismissSelected(); });
    LayoutColumns(b, kontext.durchgang);
    for (QWidget *w : std::initializer_list<QWidget *>{lblStart, edtStart, lblZiel, edtZiel})
        w->setVisible(m_numbering);
    connect(btnCancel, &QPushButton::clicked, this, [this] { Stop(); });

    // From here the driver may put reports into m_queue. They wait there until the timers start at
    // the end of the constructor, when the start list and the resumed runners are in place.
    try {
        TDriverConfig config = DriverConfigFromSettings(m_start.settings, false, false, m_queue, m_start.driverPacing);
        config.splitTimes = b && b->zwischenzeiterfassung;
        config.timeOfDay = m_start.timeOfDay; // the clock the capture compares the device with
        m_driver = CreateDriver(*m_start.types, m_start.settings.TimeDevice, std::move(config));
    } catch (const std::exception &e) {
        LogLine(QStringLiteral("Online: Treiber nicht gestartet: %s"), {MessageOf(e)});
        // Fail throws, so control does not go on to the connects below without a driver.
        Fail(DriverStartErrorText(e));
    }
    // Queued: the slots run from the main thread's event loop and not within the driver's call, so
    // they may touch widgets and the capture.
    connect(m_driver.get(), &TComProt::linkLost, this, &TFrameZeitOnline::OnLinkLost, Qt::QueuedConnection);
    connect(m_driver.get(), &TComProt::linkRestored, this, &TFrameZeitOnline::OnLinkRestored, Qt::QueuedConnection);

    // Only a device without start numbers needs the list. No callback, an exception and a
    // cancelled dialog all leave it empty, and creation ends with Fail; an existing list without
    // entries is accepted.
    if (m_numbering) {
        std::optional<std::vector<int>> liste;
        try {
            if (m_start.startliste)
                liste = m_start.startliste(m_kontext);
        } catch (const std::exception &e) {
            LogLine(QStringLiteral("Online: Startliste nicht erstellt: %s"), {MessageOf(e)});
        }
        if (!liste)
            Fail(LoadStr(Msg::OnlineAbgebrochen));
        m_capture->SetStartliste(std::move(*liste));
    }

    // Runners on course when online capture of this run last stopped, or the program, go on;
    // creation cannot fail any more.
    m_capture->ResumeFromFile();
    ShowPruefliste();

    // Silence is counted from the creation of the frame until the first line arrives.
    m_lastLineAt = m_capture->Now();
    // Only now that the start list exists may a report be applied.
    Timer1 = new QTimer(this);
    // Ten times a second, for the running clocks as much as for the reports.
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TFrameZeitOnline::DrainTick);
    Timer2 = new QTimer(this);
    Timer2->setInterval(1000);
    connect(Timer2, &QTimer::timeout, this, &TFrameZeitOnline::StoreTickImTakt);
    Timer1->start();
    Timer2->start();
    if (m_start.aenderungen) {
        connect(m_start.aenderungen, &TAenderungsWaechter::changedElsewhere, this,
                &TFrameZeitOnline::FolgeFremdAenderung);
        // The capture's own commits are no other PC's change.
        if (m_eigeneDb)
            m_start.aenderungen->Beobachte(m_eigeneDb->db().connectionName(),
                                           [c = m_capture.get()] { return c->CommitLaeuft(); });
    }
    LogLine(QStringLiteral("Online-Zeiterfassung gestartet: Disziplin %d, Durchgang %d"),
            {kontext.disziplin, kontext.durchgang});
}

// Creation ends here: what was built goes again, the view before the runners it shows.
void TFrameZeitOnline::Fail(const QString &message)
{
    // The destructor does not run for an object whose constructor throws. Left to ~QWidget, the
    // view and the model would go only after the members, so the model would outlive the capture
    // it refers to. The driver goes first, as it still fills the queue.
    m_driver.reset();
    delete lvOnline;
    lvOnline = nullptr;
    delete m_model;
    m_model = nullptr;
    throw std::runtime_error(message.toStdString());
}

// Ends the capture for good. The timers stop first so that no tick comes between the steps; then
// the driver ends, its last reports are applied, and the finished runners are stored. Stop only
// asks and requests the closing; the storing is done here.
TFrameZeitOnline::~TFrameZeitOnline()
{
    if (Timer1)
        Timer1->stop();
    if (Timer2)
        Timer2->stop();
    // The thread ends first and has queued every line it read; nothing received is lost.
    m_driver.reset();
    // One second for the rest of the queue. No later tick could take up a remainder, so it is
    // dropped and its count logged.
    ApplyQueued(std::chrono::milliseconds(1000), true);
    // Silence and link concern the device of this capture only; the office need not click them
    // away after the run.
    m_capture->CloseMessage(QStringLiteral("Stille"));
    CloseLinkNotice(m_start.settings.TimeInterface);
    // The file keeps those still running for the next online capture of this run.
    const std::vector<TLaeufer> rest = m_capture->StoreFinishedAndRelease();
    if (!rest.empty())
        LogLine(QStringLiteral("Online-Zeiterfassung beendet, %d Läufer ohne Zielzeit bleiben auf der Strecke"),
                {int(rest.size())});
    // Ends what Beobachte began, and only when it was called: without a connection of its own the
    // capture was never registered.
    if (m_start.aenderungen && m_eigeneDb)
        m_start.aenderungen->Zurueck();
    // Deleted by hand because child widgets go only in ~QWidget, after the members; the model must
    // not outlive m_capture.
    delete lvOnline;
    delete m_model;
}

// Applies the queued reports in the order they came, until the limit is used up. The limit is
// looked at before each item, so one long report may overrun it. True when at least one report was
// tried, even if it failed.
bool TFrameZeitOnline::ApplyQueued(std::chrono::milliseconds limit, bool dropRest)
{
    std::vector<TTimeQueueItem> items = m_queue->TakeAll();
    // What an earlier call left over comes first: a backlog of reports 3 and 4 and a new 5 give 3,
    // 4, 5. Applied the other way round, a finish could come before its start. The exchange
    // empties m_backlog for a new remainder.
    if (!m_backlog.empty()) {
        m_backlog.insert(m_backlog.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
        items = std::exchange(m_backlog, {});
    }
    QElapsedTimer t;
    t.start();
    bool applied = false;
    size_t i = 0;
    // A flood must not hold the window: past the limit the rest waits for the next tick.
    for (; i < items.size() && t.elapsed() <= limit.count(); ++i) {
        // Items of another kind in the queue are passed over.
        auto *m = std::get_if<TZeitmeldung>(&items[i]);
        if (!m)
            continue;
        // Set before the work, as a report that throws may already have changed a runner whose row
        // then needs redrawing.
        applied = true;
        try {
            m_capture->ProcessZeitmeldung(*m);
        } catch (const std::exception &e) {
            // A failing report is logged and dropped; the ones behind it are still applied.
            LogLine(QStringLiteral("Online: Meldung nicht verarbeitet: %s"), {MessageOf(e)});
        }
    }
    if (i < items.size()) {
        if (dropRest) {
            // Counts the reports alone, not the other items of the queue.
            const auto dropped =
                std::count_if(items.begin() + qsizetype(i), items.end(),
                              [](const TTimeQueueItem &item) { return std::holds_alternative<TZeitmeldung>(item); });
            LogLine(QStringLiteral("Online: %d Meldungen beim Beenden nicht mehr verarbeitet"), {int(dropped)});
        } else {
            // The next call puts these before whatever has arrived by then.
            m_backlog.assign(std::make_move_iterator(items.begin() + qsizetype(i)),
                             std::make_move_iterator(items.end()));
        }
    }
    return applied;
}

void TFrameZeitOnline::LayoutColumns(const TBewerb *b, int durchgang)
{
    const QFontMetrics fm(font());
    // The widest text a time column is expected to hold, with a margin.
    const int aktuell = fm.horizontalAdvance(QStringLiteral("55:55,5555")) + 15;
    const bool fis = b && IsFISArt(b->typ);
    QString dritte = LoadStr(Msg::SpalteVerein);
    // The third column holds the nation, team or club; the nation goes before the team when both
    // would apply.
    if (fis)
        dritte = LoadStr(Msg::SpalteNAT);
    else if (m_start.mannschaftStattVerein)
        dritte = LoadStr(Msg::Mannschaft);
    m_model->SetDritteSpalte(dritte);
    const bool jg = b && b->jahrgang_aktiv;
    const bool zw = b && b->zwischenzeiterfassung;
    const bool dritteSichtbar = fis || (b && b->verein_aktiv) || m_start.mannschaftStattVerein;
    auto *h = lvOnline->horizontalHeader();
    h->setSectionResizeMode(TZeitOnlineModel::Name, QHeaderView::Stretch);
    lvOnline->setColumnWidth(TZeitOnlineModel::Stnr, fm.horizontalAdvance(QStringLiteral("55555")) + 10);
    lvOnline->setColumnWidth(TZeitOnlineModel::JG, fm.horizontalAdvance(QStringLiteral("JG")) + 15);
    lvOnline->setColumnWidth(TZeitOnlineModel::Verein,
                             fis ? fm.horizontalAdvance(QStringLiteral("NAT")) + 15 : std::max(120, width() / 4));
    for (int c : {int(TZeitOnlineModel::Zw1), int(TZeitOnlineModel::Zw2), int(TZeitOnlineModel::Aktuell),
                  int(TZeitOnlineModel::Soll)})
        lvOnline->setColumnWidth(c, aktuell);
    // Columns are hidden, not left out, so the column numbers are the same for each competition.
    // Soll needs a total from an earlier run and so appears from run 2 on.
    lvOnline->setColumnHidden(TZeitOnlineModel::JG, !jg);
    lvOnline->setColumnHidden(TZeitOnlineModel::Zw1, !zw);
    lvOnline->setColumnHidden(TZeitOnlineModel::Zw2, !zw);
    lvOnline->setColumnHidden(TZeitOnlineModel::Soll, durchgang < 2);
    lvOnline->setColumnHidden(TZeitOnlineModel::Verein, !dritteSichtbar);
}

// Follows the capture's next numbers. isModified is set by typing and cleared by setText, so a
// field takes part again once CommitEdit has written it.
void TFrameZeitOnline::ShowNumbers()
{
    if (!m_numbering)
        return;
    // What the operator is typing stays until he commits it.
    if (!edtStart->isModified())
        edtStart->setText(numberText(m_capture->NextStartNumber()));
    if (!edtZiel->isModified())
        edtZiel->setText(numberText(m_capture->NextFinishNumber()));
}

void TFrameZeitOnline::RefreshVisible(bool all)
{
    // The selection is remembered by runner id: a reset clears it, and the row number may belong
    // to someone else afterwards.
    const int selectedId = [&] {
        const QModelIndexList rows =
            lvOnline->selectionModel() ? lvOnline->selectionModel()->selectedRows() : QModelIndexList{};
        return rows.isEmpty() ? 0 : m_model->RunnerIdAt(rows.first().row());
    }();
    const int rowsBefore = m_model->rowCount();
    // rowAt gives -1 when no row lies at the top edge, as in an empty table.
    int top = lvOnline->rowAt(0);
    if (top < 0)
        top = 0;
    // Without all, only six rows from the first visible one are redrawn, for example 12 to 17.
    // That keeps the running clocks going without painting a long list ten times a second.
    m_model->Refresh(all ? 0 : top, all ? m_model->rowCount() : top + 5);
    if (rowsBefore != m_model->rowCount() || all) {
        // A runner who left the course has no row any more; nothing is selected in his place here.
        const int row = m_model->RowOfRunner(selectedId);
        if (row >= 0)
            lvOnline->selectRow(row);
    }
}

// Applies what the driver queued and redraws the clocks. Does nothing while an earlier call is
// still at work, for instance below an open box.
void TFrameZeitOnline::DrainTick()
{
    {
        TReentryGuard guard(m_inDrain);
        if (!guard.Entered())
            return;
        // While a commit is on its way the capture keeps its state: the reports wait in the
        // queue, the running clocks go on.
        if (m_capture->CommitLaeuft()) {
            // A wait of 0 only asks whether the commit is through; an empty result means it is
            // still on its way.
            if (!m_capture->StoreTickBeenden(std::chrono::milliseconds(0))) {
                RefreshVisible(false);
                return;
            }
            // Completes a tick that the store timer started and did not wait out.
            NachDemTick();
        }
        // The driver never waits for this: the queue is taken whole and applied without its lock.
        const bool applied = ApplyQueued(std::chrono::milliseconds(250));
        // The driver's line count shows that the device is alive; applied would not, as it is also
        // true for old reports from the backlog. A new line ends the silence, so the next one
        // warns again, and the note about the restored link has served its purpose.
        if (m_driver && m_driver->LinesReceived() != m_linesSeen) {
            m_linesSeen = m_driver->LinesReceived();
            m_lastLineAt = m_capture->Now();
            m_silenceWarned = false;
            m_linkNote.clear();
        }
        // No commit here: a synced commit per impulse would hold the window on a slow disk. The
        // store tick writes what changed, so a crash loses at most the last second's reports.
        // The top rows tick; a report may have changed any row.
        RefreshVisible(applied);
        ShowNumbers();
    }
    // Outside the guard's scope: with m_inDrain still set, FolgeFremdAenderung would only put
    // itself off again.
    if (m_fremdAusstehend)
        FolgeFremdAenderung();
    ShowMessages();
}

void TFrameZeitOnline::FolgeFremdAenderung()
{
    // The signal may arrive while a box of one of these steps is open, or while a commit holds the
    // capture's state. The change is then only noted, and the next tick takes it up; several
    // changes in between become one.
    if (m_inDrain || m_inStore || m_inCommit || m_capture->CommitLaeuft()) {
        m_fremdAusstehend = true;
        return;
    }
    // Cleared before the work, so a change that arrives meanwhile is noted anew and not lost.
    m_fremdAusstehend = false;
    std::optional<std::vector<int>> liste;
    if (m_numbering && m_start.startlisteNeu) {
        try {
            // Without a list, from a missing callback, an empty result or an exception, the
            // capture keeps the old one and takes only the changed participants.
            liste = m_start.startlisteNeu();
        } catch (const std::exception &e) {
            // The list as it was goes on numbering; the next change tries again.
            LogLine(QStringLiteral("Online: Startliste nicht neu erstellt: %s"), {MessageOf(e)});
        }
    }
    m_capture->TakeTeilnehmerAenderungen(std::move(liste));
    RefreshVisible(true);
    ShowNumbers();
}

// Waits until everything is written, for callers who rely on it when this returns.
void TFrameZeitOnline::StoreTick() { Speichern(TZeitOnlineCapture::BisZuEnde); }

// The timer's form: it waits only for StoreTickWarten and leaves a slower commit to DrainTick.
void TFrameZeitOnline::StoreTickImTakt() { Speichern(StoreTickWarten); }

// Ends an unfinished tick, then starts a new one and waits for it at most `warten`. There is never
// more than one commit on its way: the early return leaves a pending one alone, and what has
// changed since goes with a later tick.
void TFrameZeitOnline::Speichern(std::chrono::milliseconds warten)
{
    {
        TReentryGuard guard(m_inStore);
        if (!guard.Entered())
            return;
        // The last tick's commit first; while it is on its way the next tick waits.
        if (m_capture->CommitLaeuft()) {
            if (!m_capture->StoreTickBeenden(warten))
                return;
            NachDemTick();
        }
        // A typed number is taken after 2 s without keys, while the operator stays in the edit;
        // after the tick, as a refusal asks in a box.
        for (QLineEdit *e : {edtStart, edtZiel})
            if (m_numbering && e->hasFocus() && e->isModified()
                && m_capture->Now() - m_editIdleSince >= 2 * EineSekunde) {
                // A day ahead, so the difference is about -1 and the test fails until a key sets
                // the time anew. Otherwise each further tick would queue another commit of the
                // same text.
                m_editIdleSince = m_capture->Now() + 1;
                // Queued, so the commit and its possible box come after this tick has ended. With
                // the edit as context the call lapses when the edit is gone.
                QMetaObject::invokeMethod(
                    e, [this, e] { CommitEdit(e); }, Qt::QueuedConnection);
            }
        // Runners may have come since the list got the focus, when eventFilter found no row to
        // select.
        if (lvOnline->hasFocus() && m_model->rowCount() > 0 && lvOnline->selectionModel()->selectedRows().isEmpty())
            lvOnline->selectRow(0);
        m_capture->StoreTickStarten();
        // Asks whether the tick is through, not whether a runner was stored: a result of false
        // counts as done too.
        if (m_capture->StoreTickBeenden(warten))
            NachDemTick();
    }
    // After the guard has gone, so a notice does not hold up the next tick.
    ShowMessages();
    if (m_fremdAusstehend)
        FolgeFremdAenderung();
}

// What the display needs after a finished tick: stored and eliminated runners leave the table, and
// new lines to check appear. Called by whichever timer finds the commit through.
void TFrameZeitOnline::NachDemTick()
{
    RefreshVisible(false);
    ShowNumbers();
    WatchSilence();
    ShowPruefliste();
}

void TFrameZeitOnline::ShowMessages() { m_capture->ShowMessages(); }

void TFrameZeitOnline::ShowPruefliste()
{
    // The capture counts each change of its lines; with the same count the lists stay untouched,
    // and so do their scroll position and selection.
    if (m_capture->PrueflisteStand() == m_prueflisteShown)
        return;
    m_prueflisteShown = m_capture->PrueflisteStand();
    for (QListWidget *l : {lstPruefen, lstHinweise}) {
        const bool entscheidung = l == lstPruefen;
        // The list is built anew, so the selection is carried over by the lines' keys and not by
        // their rows.
        QSet<int> selected;
        for (const QListWidgetItem *item : l->selectedItems())
            selected.insert(item->data(Qt::UserRole).toInt());
        // The newest line is shown unless the office is choosing.
        const bool atBottom = selected.isEmpty();
        l->clear();
        for (const TPruefZeile &z : m_capture->PruefZeilen()) {
            // Both lists are filled from the same lines: those that need a decision go to the
            // upper one, the rest to the lower.
            if (z.entscheidung != entscheidung)
                continue;
            auto *item = new QListWidgetItem(z.text, l);
            item->setData(Qt::UserRole, z.pos);
            // A key of 0 is not reselected: were several lines to carry it, all of them would be
            // marked.
            item->setSelected(z.pos != 0 && selected.contains(z.pos));
        }
        if (atBottom)
            l->scrollToBottom();
    }
    const bool pruefen = lstPruefen->count() > 0, hinweise = lstHinweise->count() > 0;
    lblPruefen->setVisible(pruefen);
    lstPruefen->setVisible(pruefen);
    lblHinweise->setVisible(hinweise);
    lstHinweise->setVisible(hinweise);
    btnErledigt->setVisible(pruefen || hinweise);
}

// Works through both lists. The widgets are rebuilt only after the loops, so the items stay valid
// while their keys are read. A line the file refuses stays in the list.
void TFrameZeitOnline::DismissSelected()
{
    for (QListWidget *l : {lstPruefen, lstHinweise})
        for (const QListWidgetItem *item : l->selectedItems())
            m_capture->DismissPruefZeile(item->data(Qt::UserRole).toInt());
    ShowPruefliste();
    ShowMessages();
}

void TFrameZeitOnline::CommitEdit(QLineEdit *edit)
{
    // The box of a refusal takes the focus from the edit, whose FocusOut would commit the same
    // text again while this call still runs.
    if (m_inCommit)
        return;
    m_inCommit = true;
    const bool start = edit == edtStart;
    const QString text = edit->text();
    const bool ok = start ? m_capture->CommitStartEdit(text) : m_capture->CommitZielEdit(text);
    // Read back from the capture whether or not it accepted: after a refusal the field shows the
    // number that still holds. setText also clears the modified mark, so leaving the field does
    // not commit once more.
    const int n = start ? m_capture->NextStartNumber() : m_capture->NextFinishNumber();
    edit->setText(numberText(n));
    if (!ok)
        edit->setFocus();
    // A new number may have changed a runner outside the six rows that tick.
    RefreshVisible(true);
    m_inCommit = false;
}

bool TFrameZeitOnline::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (edit && (edit == edtStart || edit == edtZiel)) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            // Each key starts the two seconds after which Speichern commits the text by itself.
            m_editIdleSince = m_capture->Now();
            const auto *k = static_cast<QKeyEvent *>(event);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                CommitEdit(edit);
                // Enter is used up here and does not reach the frame or a default button.
                return true;
            }
            break;
        }
        // A day ahead: merely entering the field must not start the count; the first key does.
        case QEvent::FocusIn: m_editIdleSince = m_capture->Now() + 1; break;
        case QEvent::FocusOut:
            // An untouched field, or one already committed by Enter or by the timer, is left
            // alone.
            if (edit->isModified())
                CommitEdit(edit);
            break;
        default: break;
        }
    }
    if ((watched == lstPruefen || watched == lstHinweise) && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        DismissSelected();
        return true;
    }
    // Gives the arrow keys and the commands for the selected runner a row to work on at once.
    if (watched == lvOnline && event->type() == QEvent::FocusIn && m_model->rowCount() > 0
        && lvOnline->selectionModel()->selectedRows().isEmpty())
        lvOnline->selectRow(0);
    return QWidget::eventFilter(watched, event);
}

void TFrameZeitOnline::keyPressEvent(QKeyEvent *event)
{
    // Gets Escape when the focused child widget did not use it, so it works from anywhere in the
    // sub-frame.
    if (event->key() == Qt::Key_Escape) {
        Stop();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The runners stay on course. The capture only notes the break, so that a runner the maximum time
// eliminates later is listed for the office to check.
void TFrameZeitOnline::OnLinkLost(const QString &port, const QString &reason)
{
    m_linkNote.clear();
    m_capture->LinkLost();
    lblStatus->setText(LoadStrFmt(Msg::VerbindungUnterbrochen, {port, reason}));
    LogLine(QStringLiteral("Online: Verbindung zum Zeitmeßgerät unterbrochen, %d Läufer auf der Strecke"),
            {int(m_capture->Runners().size())});
}

void TFrameZeitOnline::OnLinkRestored(const QString &port)
{
    // The silence is counted from the moment the device is back.
    m_lastLineAt = m_capture->Now();
    m_silenceWarned = false;
    // Stands before the seconds in the status until DrainTick sees the first line from the device.
    m_linkNote = LoadStrFmt(Msg::VerbindungWiederhergestellt, {port});
    lblStatus->setText(m_linkNote);
    LogLine(QStringLiteral("Online: Verbindung zum Zeitmeßgerät wiederhergestellt, %d Läufer auf der Strecke"),
            {int(m_capture->Runners().size())});
}

// Runs after each finished tick: it writes the seconds since the last line into the status and
// warns once when they pass the limit with runners on course.
void TFrameZeitOnline::WatchSilence()
{
    if (!m_driver || !m_driver->IsReceiving())
        return; // the status shows the lost link
    const double silence = std::max(0.0, m_capture->Now() - m_lastLineAt);
    // The small addition makes up for rounding: 5 s as a day fraction may come back as 4.9999999,
    // which floor alone would show as 4.
    const int seconds = int(std::floor(silence * 86400.0 + 1e-6));
    const QString since = LoadStrFmt(m_linesSeen == 0 ? Msg::NochKeineZeile : Msg::LetzteZeileVor, {seconds});
    lblStatus->setText(m_linkNote.isEmpty() ? since : m_linkNote + QStringLiteral(", ") + since);
    const double limit = m_start.settings.TimeSilence;
    const int onCourse = int(m_capture->Runners().size());
    // A limit of 0 turns the warning off. With nobody on course m_silenceWarned stays false, so
    // the warning is not used up.
    if (limit <= 0 || silence <= limit || onCourse == 0 || m_silenceWarned)
        return;
    m_silenceWarned = true;
    LogLine(QStringLiteral("Online: seit %d s keine Zeile vom Zeitmeßgerät, %d Läufer auf der Strecke"),
            {seconds, onCourse});
    // Their finishes may be in the device only, as after a pulled cable.
    m_capture->LinkLost();
    // The key lets a later silence replace this notice instead of adding a second box, and lets
    // the destructor close it.
    m_capture->AddMessage(LoadStrFmt(onCourse == 1 ? Msg::StilleEinLaeufer : Msg::StilleLaeufer, {seconds, onCourse}),
                          QStringLiteral("Stille"));
}

bool TFrameZeitOnline::HasSelectedRunner() const
{
    const QModelIndexList rows = lvOnline->selectionModel()->selectedRows();
    // A selected row whose runner id is 0 does not count as a runner.
    return !rows.isEmpty() && m_model->RunnerIdAt(rows.first().row()) != 0;
}

// A start number of 0 means the selected runner. He is taken by his id, because several runners
// without a number may share the 0.
bool TFrameZeitOnline::RemoveRunner(int startnr)
{
    bool removed = false;
    if (startnr == 0) {
        const QModelIndexList rows = lvOnline->selectionModel()->selectedRows();
        if (rows.isEmpty())
            return false;
        // May ask before removing, unlike the way by start number; a no comes back as false.
        removed = m_capture->RemoveSelectedRunner(m_model->RunnerIdAt(rows.first().row()));
    } else {
        removed = m_capture->RemoveRunner(startnr);
    }
    RefreshVisible(true);
    return removed;
}

void TFrameZeitOnline::SetRunnerTimes(int startnr, const TLaufZeiten &zeiten)
{
    m_capture->SetRunnerTimes(startnr, zeiten);
    RefreshVisible(true);
}

// Gives nothing when the number is not on course, which differs from a runner whose times are all
// still 0.
std::optional<TLaufZeiten> TFrameZeitOnline::RunnerTimes(int startnr) const
{
    const TLaeufer *r = m_capture->FindRunner(startnr);
    return r ? std::optional<TLaufZeiten>(r->Zeiten()) : std::nullopt;
}

double TFrameZeitOnline::GetRunTime(int startnr) { return m_capture->GetRunTime(startnr); }

void TFrameZeitOnline::SetLeaderTotal(double total)
{
    // Unchanged totals cost no redraw.
    if (total == m_leaderTotal)
        return;
    m_leaderTotal = total;
    m_model->SetLeaderTotal(total);
    RefreshVisible(false);
}

// Asks whether to end, has the stored runs of re-started runners decided, then requests the
// closing. The finished runners are stored by the destructor, not here.
void TFrameZeitOnline::Stop()
{
    // The count is of what has arrived so far.
    if (!m_inDrain && !m_inStore) {
        ApplyQueued(std::chrono::milliseconds(250));
        RefreshVisible(true);
    }
    QString text;
    // Runners with a finish are stored on the way out; only those still running are at stake.
    if (const int running = m_capture->WithoutFinish(); running > 0)
        text = LoadStrFmt(Msg::OnlineLaeuferAufStrecke, {running});
    text += LoadStr(Msg::OnlineWirklichBeenden);
    if (!UserDialogs::askYesNo(text, true))
        return;
    // A re-started runner holds his stored run until a new finish replaces it; leaving the
    // re-run behind, the office says which run counts.
    std::vector<std::pair<int, QString>> holding;
    // Ids and questions are collected first: a decision may take a runner off the course, and the
    // timers run on while a question stands, so pointers into the capture's list could go stale.
    for (const TLaeufer *r : m_capture->HoldingStoredRun())
        holding.emplace_back(
            r->Id,
            LoadStrFmt(
                Msg::GespeicherterLaufGelten,
                {r->Startnr, r->Name, FormatZeit(r->GespeicherterLauf, ZeitGenauigkeit(m_start.settings), 0, 0, 2)}));
    // Yes lets the stored run stand and takes the runner off the course; no deletes it and he
    // stays with his new start.
    for (const auto &[id, question] : holding)
        m_capture->DecideStoredRun(id, UserDialogs::askYesNo(question));
    RefreshVisible(true);
    // The frame is still used below, so a receiver may delete it only after control has returned
    // here.
    if (m_kontext.requests)
        emit m_kontext.requests->onlineCloseRequested();
    ShowMessages();
}

std::optional<TLaufZeiten> TFrameZeitOnline::TakeOffCourse(int startnr)
{
    auto z = m_capture->TakeOffCourse(startnr);
    RefreshVisible(true);
    return z;
}

// --- the factory ---------------------------------------------------------------------------------

namespace {

// The start list of the run as the start-list form gives it, its grouping and run fixed to the
// time capture's. Run 1 takes the form's choice without showing it.
std::vector<int> OnlineNummernAus(const std::unique_ptr<TStartlisteList> &liste)
{
    // A missing list gives an empty vector and not a cancel: the capture then starts with no
    // numbers to follow.
    std::vector<int> nummern;
    if (liste)
        for (const TStartlistePerson &e : *liste)
            nummern.push_back(e.startnr);
    return nummern;
}

// Uses the dialog as the source of the parameters even when it is not shown. An empty result makes
// the frame's constructor give up; gewaehlt is filled only once the choice stands.
std::optional<std::vector<int>> OnlineStartliste(const TBefehlsKontext &c, const TZeitCaptureKontext &k,
                                                 QWidget *parent, std::optional<TStartlisteParameter> &gewaehlt)
{
    if (!k.bewerb || !c.dm)
        return std::nullopt;
    const TStartlisteKontext sk = StartlisteKontextAus(c.dm->cxnBewerb(), *k.bewerb, k.disziplin, c.settings);
    TStartlisteDialog dlg(sk, parent);
    dlg.setWindowTitle(LoadStr(Msg::DlgOnlineParameter));
    if (!dlg.Ready())
        return std::nullopt;
    // findData gives -1 for a grouping the dialog does not offer; the first entry is taken then.
    const int g = dlg.cbbGruppierung->findData(int(k.gruppierung));
    dlg.cbbGruppierung->setCurrentIndex(g >= 0 ? g : 0);
    // Runs count from 1 and entries from 0: run 2 of 2 selects index 1, and with only one entry
    // index 0.
    dlg.cbbDurchgang->setCurrentIndex(std::min(k.durchgang, dlg.cbbDurchgang->count()) - 1);
    dlg.cbbGruppierung->setEnabled(false);
    dlg.cbbDurchgang->setEnabled(false);
    if (k.durchgang > 1) {
        // Grouping and run are locked by now, so only the remaining options can be changed.
        // Closing the dialog any other way than with Yes cancels.
        dlg.exec();
        if (dlg.Result() != TModalResult::Yes)
            return std::nullopt;
    }
    // Kept for startlisteNeu, which builds the list again from the same choice without a dialog.
    gewaehlt = dlg.Parameter();
    return OnlineNummernAus(BuildStartliste(sk.db, *gewaehlt));
}

} // namespace

std::vector<int> OnlineStartnummern(const QSqlDatabase &db, TStartlisteParameter p)
{
    // p is a copy, so the caller's parameters keep their print mode.
    p.options.StartlistePrintMode = false;
    return OnlineNummernAus(BuildStartliste(db, p));
}

std::unique_ptr<TZeitOnline> CreateZeitOnline(QWidget *parent, const TBefehlsKontext &c,
                                              const TZeitCaptureKontext &kontext)
{
    if (!c.dm || !c.settings)
        throw std::runtime_error(LoadStr(Msg::KeinZeitmessgeraet).toStdString());
    TZeitOnlineStart s;
    s.types = &DeviceTypeRegistry();
    // A copy: settings changed during the run do not reach this capture.
    s.settings = *c.settings;
    s.db = c.dm->cxnBewerb();
    s.mannschaftStattVerein = MannschaftStattVerein(c.bewerb);
    // Shared by both callbacks, which outlive this function: the first fills in the choice, the
    // second reads it.
    auto gewaehlt = std::make_shared<std::optional<TStartlisteParameter>>();
    // c is copied, but the data module and the settings it points to must live as long as the
    // callback may be called.
    s.startliste = [parent, c, gewaehlt](const TZeitCaptureKontext &k) {
        return OnlineStartliste(c, k, parent, *gewaehlt);
    };
    s.startlisteNeu = [db = s.db, gewaehlt]() -> std::optional<std::vector<int>> {
        // Nothing was chosen yet, as with a device that sends its own numbers; the capture's list
        // then stays as it is.
        if (!*gewaehlt)
            return std::nullopt;
        // The qualification limit asked and wrote when the list was first built.
        return OnlineStartnummern(db, **gewaehlt);
    };
    s.aenderungen = &c.dm->Aenderungen();
    return std::make_unique<TFrameZeitOnline>(parent, kontext, std::move(s));
}

TZeitOnlineFactory ZeitOnlineFactory(const TBefehlsKontext &c)
{
    // Captures c by value, as the factory is called after this function has returned.
    return [c](QWidget *parent, const TZeitCaptureKontext &k) { return CreateZeitOnline(parent, c, k); };
}
