/*
 * Builds the main window with its menus, toolbar, scroll box and status bar, and hosts one work
 * frame at a time in the scroll box's area. Menus, items and buttons are registered in one table
 * by TCmd; MakeInput gathers the program's state, ComputeCommandState turns it into enabled,
 * visible and checked flags, and ApplyState puts these on the table. Commands run through
 * RunCommand, which ends their exceptions in a message. A frame asks to be closed by setting a
 * flag; the timer or LeaveFrame then runs the close protocol, which frees it and may replace the
 * global Bewerb. The window also filters the application's events, to block input and to feed the
 * key router.
 */
#include "core/ErrorText.h"
#include "core/ui/Main.h"

#include "core/AenderungsWaechter.h"
#include "core/BefehlsKontext.h"
#include "core/BewerbFileCommands.h"
#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/FileUtils.h"
#include "core/GlobalVars.h"
#include "core/KlassenUtils.h"
#include "core/LogFile.h"
#include "core/ResourceStrings.h"
#include "core/Services.h"
#include "core/Settings.h"
#include "core/Startup.h"
#include "core/ui/KeyTargetUnit.h"
#include "core/ui/MainCommands.h"
#include "platform/Format.h"
#include "platform/UserDialogs.h"
#include "platform/WaitCursor.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLinearGradient>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <cstdlib>

// Assigned by TMainWindowPart only after the TMainForm constructor has returned, so code that runs
// during construction still finds null here. The destructor clears it again.
TMainForm *MainForm = nullptr;

namespace {

// The picture behind the scroll box when no frame fills it.
class TBackground : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The gradient runs over the current height, so the whole widget is filled at any size, from
    // the darker tone at the top to the lighter one at the bottom.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, QColor(0xdc, 0xe8, 0xf5));
        g.setColorAt(1, QColor(0xf7, 0xfa, 0xfd));
        p.fillRect(rect(), g);
    }
};

// The events that eventFilter drops while input is blocked. Painting, resizing, timers and close
// events are not among them, so the window goes on drawing itself; closeEvent checks the block on
// its own.
bool isInputEvent(QEvent::Type t)
{
    switch (t) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::Drop: return true;
    default: return false;
    }
}

} // namespace

// The order matters: the frame area and its children come before the event filter that resizes
// them, the menus and buttons before the first ShowTitle, which writes to them, and the status
// panels before the first Timer1Timer, which fills them.
TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(LoadStr(Msg::ProduktName));
    resize(1010, 708);
    // There may be no screen. The window's own centre is subtracted from the screen's: with 1010 x
    // 708 the centre is (504, 353), so on a free area of 1920 x 1040 at the origin, centre (959,
    // 519), the window moves to (455, 166). A position loaded further down comes after this one.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        move(avail.center() - rect().center());
    }
    setAcceptDrops(true);

    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The main window's context menu offers the toggle action of each toolbar; hidden, it gives
    // the user no way to switch the toolbar off there.
    ToolBar1->toggleViewAction()->setVisible(false);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    // The box stretches the area to its visible size but never below the area's minimum size.
    // HostFrame and FreeFrame rely on this: they set that minimum to make scroll bars appear and
    // go.
    ScrollBox1->setWidgetResizable(true);
    // Enter and Tab cycle through the frame's fields; the box itself is no stop on the way.
    ScrollBox1->setFocusPolicy(Qt::NoFocus);
    m_frameArea = new QWidget;
    m_frameArea->setObjectName(QStringLiteral("ScrollBox1Area"));
    ScrollBox1->setWidget(m_frameArea);
    setCentralWidget(ScrollBox1);

    // The picture and the border are siblings of the hosted frame, and CenterInParent finds them
    // by the object names set here. Renaming them or giving them another parent would break that
    // placement.
    bkgndimage = new TBackground(m_frameArea);
    bkgndimage->setObjectName(QStringLiteral("bkgndimage"));
    GroupBox1 = new QGroupBox(m_frameArea);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    // A placeholder geometry; the border stays hidden until a frame is placed and CenterInParent
    // puts it around that frame.
    GroupBox1->setGeometry(-2, -7, 10, 10);
    GroupBox1->hide();

    StatusBar1 = statusBar();
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusPanel0 = new QLabel(StatusBar1);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setMinimumWidth(200);
    StatusPanel1 = new QLabel(StatusBar1);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusPanel1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    StatusBar1->addWidget(StatusPanel0, 1);
    StatusBar1->addPermanentWidget(StatusPanel1);

    BuildMenus();
    BuildToolBar();
    // ComputeCommandState takes the previous state as its second argument, so there must be one
    // before ShowTitle is called for the first time.
    m_state = TCommandState::Initial();

    // The router is not installed on the application itself. This window's eventFilter calls it,
    // so that the input block decides before a key can reach the frame.
    m_router = std::make_unique<TKeyRouter>(this);
    qApp->installEventFilter(this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(200);
    connect(Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);

    // Creation, in the order of the window's creation handler.
    std::srand(unsigned(QDateTime::currentMSecsSinceEpoch()));
    FManualStartnrAfterClose = false;
    if (!IniFileName.isEmpty())
        LoadFormPos(this, IniFileName);
    // Sets the first size by hand; later sizes arrive through eventFilter and ScrollBox1Resize.
    bkgndimage->setGeometry(0, 0, m_frameArea->width(), m_frameArea->height());
    FMode = ModeKeinBewerb;
    // The clock is written when the counter reaches 0. Starting at 4, the direct call below gives
    // (4 + 1) % 5 = 0 and fills the panel at once.
    FTimerTicks = 4;
    Timer1Timer();
    // Back to 4, so that the first real tick writes the clock again instead of waiting for the
    // fifth.
    FTimerTicks = 4;
    // With no competition this brings title, menus and buttons to their starting state; until here
    // the actions stand as Qt created them.
    ShowTitle(nullptr);
    Timer1->start();
}

// The filter goes first, so that events raised while the frame is deleted no longer pass through
// this window. The frame is freed here, while the area, the border and the picture still exist,
// because its destructor changes these siblings; Qt deletes the window's children only after this
// body.
TMainForm::~TMainForm()
{
    qApp->removeEventFilter(this);
    FreeFrame();
    StopZielanz();
    if (MainForm == this)
        MainForm = nullptr;
}

QMenu *TMainForm::Menu(TCmd cmd) const { return m_menus[size_t(cmd)]; }

// `parent` must be the menu bar or a QMenu: whatever is not a menu bar is cast to QMenu without a
// check. The menu's own action goes into m_actions, so that ApplyState can disable or hide a whole
// submenu like a single item.
QMenu *TMainForm::AddMenu(QWidget *parent, TCmd cmd, const QString &caption)
{
    QMenu *menu = nullptr;
    if (auto *bar = qobject_cast<QMenuBar *>(parent))
        menu = bar->addMenu(caption);
    else
        menu = static_cast<QMenu *>(parent)->addMenu(caption);
    menu->setObjectName(CmdName(cmd));
    menu->menuAction()->setObjectName(CmdName(cmd));
    m_menus[size_t(cmd)] = menu;
    m_actions[size_t(cmd)] = menu->menuAction();
    // The commands are brought up to date each time a menu opens. Only the submenu for deleting
    // times asks for the run results, which cost a database query.
    connect(menu, &QMenu::aboutToShow, this, [this, cmd] { RefreshCommands(cmd == TCmd::Zeitenlschen1); });
    return menu;
}

// Registers the item under `cmd`, where Action and ApplyState find it. An empty `command` connects
// nothing. Otherwise the call goes through RunCommand with `cmd`, so that a command that changes
// the competition can be refused when it is read-only.
QAction *TMainForm::AddItem(QMenu *menu, TCmd cmd, const QString &caption, const QKeySequence &key,
                            std::function<void()> command)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(CmdName(cmd));
    if (!key.isEmpty()) {
        a->setShortcut(key);
        // The window carries the shortcut too, so that it works whatever state the menu is in.
        addAction(a);
    }
    if (command)
        connect(a, &QAction::triggered, this, [cmd, command] { RunCommand(cmd, command); });
    m_actions[size_t(cmd)] = a;
    return a;
}

// `typ` is the kind of competition and `nennliste` tells an entry list from a full competition.
// Several entries may share a kind: SchuelerOESV1 passes BaAllgemeinMitPunkten just as mitPunkten1
// does, and alpin1 passes BaVereinsBewerb like Vereinsintern1.
void TMainForm::AddNewCompetitionItem(QMenu *menu, TCmd cmd, const QString &caption, bool nennliste, int typ)
{
    AddItem(menu, cmd, caption, {}, [this, nennliste, typ] { MainCommands::NeuBewerb(*this, nennliste, typ); });
}

// Creates all the entries once, including alternatives with the same caption such as
// Vereinsintern1 and the submenu VereinsBewerb1. Which of them can be seen is decided later by the
// visible flags in ApplyState, not by building the menus anew.
void TMainForm::BuildMenus()
{
    using namespace MainCommands;
    QMenuBar *bar = menuBar();
    // Wraps a MainCommands function into a callable without arguments. It holds the function
    // pointer by value, since the local `fn` is gone by the time the item is clicked.
    auto cmd = [this](void (*fn)(TMainForm &)) { return [this, fn] { fn(*this); }; };
    // The reports share one function; the command itself tells Report which one is wanted.
    auto report = [this](TCmd c) { return [this, c] { Report(*this, c); }; };

    // &Datei
    QMenu *datei = AddMenu(bar, TCmd::Datei1, tr("&Datei"));
    QMenu *neu = AddMenu(datei, TCmd::Neu1, tr("&Neu"));
    QMenu *bewerb = AddMenu(neu, TCmd::Bewerb1, tr("&Bewerb"));
    QMenu *m = AddMenu(bewerb, TCmd::BewerbFIS1, tr("&FIS"));
    AddNewCompetitionItem(m, TCmd::Damen1, tr("&Damen"), false, BaFISDamen);
    AddNewCompetitionItem(m, TCmd::Herren1, tr("&Herren"), false, BaFISHerren);
    QMenu *rkb = AddMenu(bewerb, TCmd::BewerbRKB1, tr("&RKB"));
    m = AddMenu(rkb, TCmd::BewerbRKBAllgemein1, tr("&Allgemein"));
    AddNewCompetitionItem(m, TCmd::mitPunkten1, tr("&mit Punkten"), false, BaAllgemeinMitPunkten);
    AddNewCompetitionItem(m, TCmd::ohnePunkte1, tr("&ohne Punkte"), false, BaAllgemeinOhnePunkte);
    m = AddMenu(rkb, TCmd::BewerbRKBSchueler1, tr("&Schüler"));
    AddNewCompetitionItem(m, TCmd::mitPunkten2, tr("&mit Punkten"), false, BaSchuelerMitPunkten);
    AddNewCompetitionItem(m, TCmd::ohnePunkte2, tr("&ohne Punkte"), false, BaSchuelerOhnePunkte);
    m = AddMenu(rkb, TCmd::BewerbRKBBester1, tr("&Bester Durchgang"));
    AddNewCompetitionItem(m, TCmd::mitPunkten3, tr("&mit Punkten"), false, BaBesterDGMitPunkten);
    AddNewCompetitionItem(m, TCmd::ohnePunkte3, tr("&ohne Punkte"), false, BaBesterDGOhnePunkte);
    AddNewCompetitionItem(rkb, TCmd::SchuelerOESV1, tr("S&chüler"), false, BaAllgemeinMitPunkten);
    AddNewCompetitionItem(bewerb, TCmd::Vereinsintern1, tr("&Vereins-Bewerb"), false, BaVereinsBewerb);
    m = AddMenu(bewerb, TCmd::VereinsBewerb1, tr("&Vereins-Bewerb"));
    AddNewCompetitionItem(m, TCmd::alpin1, tr("&alpin"), false, BaVereinsBewerb);
    // The old `m` is read as the parent before the result replaces it, so the new submenu hangs
    // under VereinsBewerb1 and the two items that follow go into the new one.
    m = AddMenu(m, TCmd::Rodeln1, tr("&Rodeln"));
    AddNewCompetitionItem(m, TCmd::mitPunkten7, tr("&mit Punkten"), false, BaRodelnMitPunkten);
    AddNewCompetitionItem(m, TCmd::ohnePunkte7, tr("&ohne Punkte"), false, BaRodelnOhnePunkte);

    QMenu *nenn = AddMenu(neu, TCmd::Nennliste1, tr("&Nennliste"));
    m = AddMenu(nenn, TCmd::FIS1, tr("&FIS"));
    AddNewCompetitionItem(m, TCmd::Damen2, tr("&Damen"), true, BaFISDamen);
    AddNewCompetitionItem(m, TCmd::Herren2, tr("&Herren"), true, BaFISHerren);
    rkb = AddMenu(nenn, TCmd::NennlisteRKB1, tr("&RKB"));
    m = AddMenu(rkb, TCmd::NennlisteRKBAllgemein1, tr("&Allgemein"));
    AddNewCompetitionItem(m, TCmd::mitPunkten5, tr("&mit Punkten"), true, BaAllgemeinMitPunkten);
    AddNewCompetitionItem(m, TCmd::ohnePunkte5, tr("&ohne Punkte"), true, BaAllgemeinOhnePunkte);
    m = AddMenu(rkb, TCmd::NennlisteRKBSchueler1, tr("&Schüler"));
    AddNewCompetitionItem(m, TCmd::mitPunkten4, tr("&mit Punkten"), true, BaSchuelerMitPunkten);
    AddNewCompetitionItem(m, TCmd::ohnePunkte4, tr("&ohne Punkte"), true, BaSchuelerOhnePunkte);
    m = AddMenu(rkb, TCmd::NennlisteRKBBester1, tr("&Bester Durchgang"));
    AddNewCompetitionItem(m, TCmd::mitPunkten6, tr("&mit Punkten"), true, BaBesterDGMitPunkten);
    AddNewCompetitionItem(m, TCmd::ohnePunkte6, tr("&ohne Punkte"), true, BaBesterDGOhnePunkte);
    AddNewCompetitionItem(rkb, TCmd::SchuelerOESV2, tr("S&chüler"), true, BaAllgemeinMitPunkten);
    AddNewCompetitionItem(nenn, TCmd::Vereinsintern2, tr("&Vereins-Bewerb"), true, BaVereinsBewerb);
    m = AddMenu(nenn, TCmd::VereinsBewerb2, tr("&Vereins-Bewerb"));
    AddNewCompetitionItem(m, TCmd::alpin2, tr("&alpin"), true, BaVereinsBewerb);
    m = AddMenu(m, TCmd::Rodeln2, tr("&Rodeln"));
    AddNewCompetitionItem(m, TCmd::mitPunkten8, tr("&mit Punkten"), true, BaRodelnMitPunkten);
    AddNewCompetitionItem(m, TCmd::ohnePunkte8, tr("&ohne Punkte"), true, BaRodelnOhnePunkte);

    AddItem(datei, TCmd::Oeffnen1, tr("&Öffnen ..."), QKeySequence(Qt::CTRL | Qt::Key_O), cmd(Oeffnen1));
    AddItem(datei, TCmd::KopierenNach, tr("&Kopieren nach ..."), {}, cmd(KopierenNach));
    AddItem(datei, TCmd::SaveAs, tr("Speichern &unter ..."), {}, cmd(SaveAs));
    AddItem(datei, TCmd::Lschen1, tr("&Löschen ..."), {}, cmd(Lschen1));
    datei->addSeparator();
    QMenu *imp = AddMenu(datei, TCmd::Importieren1, tr("&Importieren"));
    m = AddMenu(imp, TCmd::Nennliste4, tr("&Nennliste ..."));
    AddItem(m, TCmd::ausDatei1, tr("aus &Datei ..."), {}, cmd(ausDatei1));
    AddItem(m, TCmd::vonWebserver1, tr("per &Internet"), {}, cmd(vonWebserver1));
    AddItem(imp, TCmd::RKBPunkteliste1, tr("&RKB-Punkteliste ..."), {}, cmd(RKBPunkteliste1));
    AddItem(imp, TCmd::FISPunkteliste1, tr("&FIS-Punkteliste ..."), {}, cmd(FISPunkteliste1));
    AddItem(imp, TCmd::eigenePunkteliste1, tr("&alternative Punkteliste ..."), {}, cmd(eigenePunkteliste1));
    AddItem(imp, TCmd::DOSLindra1, tr("D&OS-Lindra ..."), {}, cmd(DOSLindra1));
    AddItem(imp, TCmd::andereBewerbsdatei1, tr("andere &Bewerbsdatei ..."), {}, cmd(andereBewerbsdatei1));
    QMenu *exp = AddMenu(datei, TCmd::Export1, tr("&Export"));
    AddItem(exp, TCmd::Nennliste3, tr("&Nennliste ..."), {}, cmd(Nennliste3));
    AddItem(exp, TCmd::Ergebnis1, tr("Ergebnis an &RKB ..."), {}, report(TCmd::Ergebnis1));
    AddItem(exp, TCmd::ErgebnisanFIS1, tr("Ergebnis an &FIS ..."), {}, report(TCmd::ErgebnisanFIS1));
    AddItem(exp, TCmd::ErgebnisFuerMasters1, tr("Ergebnis für &Masters ..."), {}, report(TCmd::ErgebnisFuerMasters1));
    datei->addSeparator();
    AddItem(datei, TCmd::Schliessen1, tr("&Schließen"), QKeySequence(Qt::CTRL | Qt::Key_F4), cmd(Schliessen1));
    datei->addSeparator();
    AddItem(datei, TCmd::Beenden1, tr("&Beenden"), QKeySequence(Qt::ALT | Qt::Key_F4), cmd(Beenden1));

    // &Bearbeiten
    QMenu *bearb = AddMenu(bar, TCmd::Bearbeiten1, tr("&Bearbeiten"));
    AddItem(bearb, TCmd::Bewerb2, tr("&Bewerb ..."), QKeySequence(Qt::Key_F5), cmd(Bewerb2));
    QMenu *disz = AddMenu(bearb, TCmd::Disziplin1, tr("&Disziplin"));
    // The position in this array is the discipline number that ChooseDiscipline stores in
    // CurrentDiscipline, and it must match the order of DisziplinItems. QT_TR_NOOP only marks the
    // texts for translation; tr() in the loop looks them up.
    const char *const disziplinen[6] = {QT_TR_NOOP("&Abfahrt"),      QT_TR_NOOP("Super-&G"),
                                        QT_TR_NOOP("&Riesenslalom"), QT_TR_NOOP("&Slalom"),
                                        QT_TR_NOOP("&K.O.-Slalom"),  QT_TR_NOOP("&Nordic Blading")};
    for (int i = 0; i < 6; ++i) {
        QAction *a =
            AddItem(disz, DisziplinItems[i], tr(disziplinen[i]), {}, [this, i] { ChooseDiscipline(i, false); });
        // Being checkable lets ApplyState set the tick. Qt also toggles the tick on a click, but
        // ChooseDiscipline ends in ShowTitle, which sets it from the computed state again.
        a->setCheckable(true);
    }
    bearb->addSeparator();
    AddItem(bearb, TCmd::Teilnehmer1, tr("&Teilnehmer"), QKeySequence(Qt::Key_F6), cmd(Teilnehmer1));
    AddItem(bearb, TCmd::KlassenGruppen1, tr("&Klassen und Gruppen"), QKeySequence(Qt::Key_F7), cmd(KlassenGruppen1));
    AddItem(bearb, TCmd::Kategorien1, tr("K&ategorien"), QKeySequence(Qt::ALT | Qt::Key_F7), cmd(Kategorien1));
    AddItem(bearb, TCmd::Mannschaften1, tr("&Mannschaften"), QKeySequence(Qt::Key_F8), cmd(Mannschaften1));
    bearb->addSeparator();
    QMenu *startnr = AddMenu(bearb, TCmd::Startnummern1, tr("&Startnummern"));
    AddItem(startnr, TCmd::manuelleVergabe1, tr("&manuelle Vergabe ..."), {}, cmd(manuelleVergabe1));
    AddItem(startnr, TCmd::nachEingabereihenfolge1, tr("nach &Eingabereihenfolge"), {}, cmd(nachEingabereihenfolge1));
    AddItem(startnr, TCmd::Automatisch1, tr("&Automatisch ..."), {}, cmd(Automatisch1));
    AddItem(startnr, TCmd::Loeschen1, tr("&Löschen"), {}, cmd(Loeschen1));
    AddItem(startnr, TCmd::Sternchenfahrer1, tr("&Sternchenfahrer ..."), {}, cmd(Sternchenfahrer1));
    m = AddMenu(startnr, TCmd::vonDisziplin1, tr("von &Disziplin"));
    const TCmd vonItems[6] = {TCmd::vonDisziplinItem0, TCmd::vonDisziplinItem1, TCmd::vonDisziplinItem2,
                              TCmd::vonDisziplinItem3, TCmd::vonDisziplinItem4, TCmd::vonDisziplinItem5};
    const char *const vonCaptions[6] = {QT_TR_NOOP("von Disziplin &0"), QT_TR_NOOP("von Disziplin &1"),
                                        QT_TR_NOOP("von Disziplin &2"), QT_TR_NOOP("von Disziplin &3"),
                                        QT_TR_NOOP("von Disziplin &4"), QT_TR_NOOP("von Disziplin &5")};
    for (int i = 0; i < 6; ++i)
        AddItem(m, vonItems[i], tr(vonCaptions[i]));
    bearb->addSeparator();
    AddItem(bearb, TCmd::Listenkopf1, tr("&Listenkopf ..."), {}, cmd(Listenkopf1));
    AddItem(bearb, TCmd::Nenngeld1, tr("&Nenngeld ..."), {}, cmd(Nenngeld1));
    AddItem(bearb, TCmd::Punktetabelle1, tr("&Punktetabelle ..."), {}, cmd(Punktetabelle1));
    bearb->addSeparator();
    AddItem(bearb, TCmd::Vereinsliste1, tr("L&okale Namensliste ..."), {}, cmd(Vereinsliste1));

    // &Zeiten
    QMenu *zeiten = AddMenu(bar, TCmd::Zeiten1, tr("&Zeiten"));
    AddItem(zeiten, TCmd::Zeiterfassung1, tr("&Zeiterfassung ..."), QKeySequence(Qt::CTRL | Qt::Key_F6),
            cmd(Zeiterfassung1));
    AddItem(zeiten, TCmd::Ausscheidung1, tr("&Ausscheidung ..."), QKeySequence(Qt::CTRL | Qt::Key_F7),
            cmd(Ausscheidung1));
    AddItem(zeiten, TCmd::ClassementEmpfang1, tr("&Classement-Empfang ..."), {}, cmd(ClassementEmpfang1));
    zeiten->addSeparator();
    m = AddMenu(zeiten, TCmd::Zeitenlschen1, tr("&Löschen"));
    // The number handed over is 2 or 3 for a single run; 1 belongs to the entry that covers all
    // runs.
    AddItem(m, TCmd::N1Durchgang1, tr("&alle Durchgänge"), {}, [this] { MainCommands::ZeitenLoeschen(*this, 1); });
    AddItem(m, TCmd::N2Durchgang1, tr("&2. Durchgang"), {}, [this] { MainCommands::ZeitenLoeschen(*this, 2); });
    AddItem(m, TCmd::N3Durchgang1, tr("&3. Durchgang"), {}, [this] { MainCommands::ZeitenLoeschen(*this, 3); });
    zeiten->addSeparator();
    AddItem(zeiten, TCmd::Sonderzeiterfassung1, tr("&Sonderzeiterfassung ..."), {}, cmd(Sonderzeiterfassung1));

    // &Ausgabe
    QMenu *druck = AddMenu(bar, TCmd::Druck1, tr("&Ausgabe"));
    m = AddMenu(druck, TCmd::Nennliste2, tr("&Nennliste"));
    AddItem(m, TCmd::drucken1, tr("&drucken"), {}, report(TCmd::drucken1));
    AddItem(m, TCmd::Online1, tr("per &Internet absenden"), {}, cmd(Online1));
    m = AddMenu(druck, TCmd::Meldeliste1, tr("&Teilnehmerliste"));
    AddItem(m, TCmd::nachIDNummer1, tr("nach &ID-Nummer"), {}, report(TCmd::nachIDNummer1));
    AddItem(m, TCmd::nachAlphabet1, tr("nach &Alphabet"), {}, report(TCmd::nachAlphabet1));
    AddItem(m, TCmd::nachGeschlecht1, tr("nach Kat&egorie"), {}, report(TCmd::nachGeschlecht1));
    AddItem(m, TCmd::nachVereinen1, tr("nach &Vereinen"), {}, report(TCmd::nachVereinen1));
    AddItem(m, TCmd::nachVerbandNation1, tr("nach Verband/&Nation"), {}, report(TCmd::nachVerbandNation1));
    AddItem(m, TCmd::nachPunkten1, tr("nach &Punkten"), {}, report(TCmd::nachPunkten1));
    AddItem(m, TCmd::nachKlassen1, tr("nach &Klassen"), {}, report(TCmd::nachKlassen1));
    AddItem(m, TCmd::nachStartgruppen1, tr("nach &Startgruppen"), {}, report(TCmd::nachStartgruppen1));
    AddItem(m, TCmd::nachMannschaft1, tr("nach &Mannschaft"), {}, report(TCmd::nachMannschaft1));
    m->addSeparator();
    AddItem(m, TCmd::QuotenlisteNachNation, tr("&Quotenliste nach Nation"), {}, report(TCmd::QuotenlisteNachNation));
    AddItem(druck, TCmd::Adressliste1, tr("&Adreßliste"), {}, report(TCmd::Adressliste1));
    m = AddMenu(druck, TCmd::Bewerbslisten1, tr("&Bewerbslisten"));
    AddItem(m, TCmd::Startliste1, tr("&Startliste ..."), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S),
            report(TCmd::Startliste1));
    AddItem(m, TCmd::Rangliste1, tr("&Ergebnisliste ..."), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_E),
            report(TCmd::Rangliste1));
    AddItem(m, TCmd::Zwischenergebnisliste1, tr("Teil-Erge&bnisliste ..."), {}, report(TCmd::Zwischenergebnisliste1));
    AddItem(m, TCmd::RanglisteFuerKlasse1, tr("Ergebnisliste für &Klasse ..."), {}, report(TCmd::RanglisteFuerKlasse1));
    AddItem(m, TCmd::ErgebnislisteFuerJahrgang1, tr("Ergebnisliste für &Jahrgang ..."), {},
            report(TCmd::ErgebnislisteFuerJahrgang1));
    AddItem(m, TCmd::Mannschaftswertung1, tr("&Mannschaftswertung ..."), {}, report(TCmd::Mannschaftswertung1));
    AddItem(m, TCmd::Kombinationswertung1, tr("K&ombinationswertung ..."), {}, report(TCmd::Kombinationswertung1));
    AddItem(m, TCmd::PerformanceAnalyse1, tr("&Zwischenzeit-Analyse nach Rang ..."), {},
            report(TCmd::PerformanceAnalyse1));
    m->addSeparator();
    AddItem(m, TCmd::Nenngeldbestaetigung1, tr("Nenngel&dbestätigung ..."), {}, report(TCmd::Nenngeldbestaetigung1));
    AddItem(m, TCmd::Startkarten1, tr("St&artkarten ..."), {}, report(TCmd::Startkarten1));
    AddItem(m, TCmd::Etiketten1, tr("Et&iketten ..."), {}, report(TCmd::Etiketten1));
    AddItem(m, TCmd::Urkunden1, tr("&Urkunden ..."), {}, report(TCmd::Urkunden1));
    m->addSeparator();
    AddItem(m, TCmd::GruppenKlassen1, tr("&Gruppen / Klassen"), {}, report(TCmd::GruppenKlassen1));
    AddItem(m, TCmd::GruppenMannschaften1, tr("Gruppen / Ma&nnschaften"), {}, report(TCmd::GruppenMannschaften1));
    druck->addSeparator();
    AddItem(druck, TCmd::Uebersicht1, tr("Übersicht Teilnehmer&daten ..."), QKeySequence(Qt::ALT | Qt::Key_F8),
            cmd(Uebersicht1));

    // &Optionen
    QMenu *opt = AddMenu(bar, TCmd::Optionen1, tr("&Optionen"));
    AddItem(opt, TCmd::Einstellungen1, tr("&Einstellungen ..."), {}, cmd(Einstellungen1));
    m = AddMenu(opt, TCmd::DBRepair, tr("&Datenbank komprimieren/reparieren"));
    AddItem(m, TCmd::Stammdaten1, tr("&Stammdaten"), {}, cmd(Stammdaten1));
    AddItem(m, TCmd::Andere1, tr("&Andere ..."), {}, cmd(Andere1));
    m = AddMenu(opt, TCmd::FWertMaximalpunkte1, tr("&F-Wert / Maximalpunkte"));
    AddItem(m, TCmd::RKB3, tr("&RKB"), {}, cmd(RKB3));
    AddItem(m, TCmd::FIS2, tr("&FIS"), {}, cmd(FIS2));
    opt->addSeparator();
    AddItem(opt, TCmd::TeilnehmernachIDNrdeaktivieren1, tr("Teilnehmer nach &IDNr deaktivieren"), {},
            cmd(TeilnehmernachIDNrdeaktivieren1));
    AddItem(opt, TCmd::AlleTeilnehmerOhneStartnummerDeaktivieren1, tr("Alle Teilnehmer ohne &Startnummer deaktivieren"),
            {}, cmd(AlleTeilnehmerOhneStartnummerDeaktivieren1));
    AddItem(opt, TCmd::AlleTeilnehmerAktivieren1, tr("&Alle Teilnehmer aktivieren"), {},
            cmd(AlleTeilnehmerAktivieren1));
    AddItem(opt, TCmd::Teilnehmer2, tr("Alle &Teilnehmer löschen"), {}, cmd(Teilnehmer2));
    opt->addSeparator();
    AddItem(opt, TCmd::Disziplinbenennungen1, tr("Disziplin&benennungen ..."), {}, cmd(Disziplinbenennungen1));
    opt->addSeparator();
    AddItem(opt, TCmd::DateiAnHotline1, tr("Diagnosedatei für Support&hotline erstellen ..."), {},
            cmd(DateiAnHotline1));

    // &?
    QMenu *help = AddMenu(bar, TCmd::N1, tr("&?"));
    AddItem(help, TCmd::Info1, tr("&Info"), QKeySequence(Qt::CTRL | Qt::Key_F1), cmd(Info1));
    AddItem(help, TCmd::HandbuchLesen1, tr("&Handbuch lesen ..."), QKeySequence(Qt::ALT | Qt::Key_F1),
            cmd(HandbuchLesen1));
}

// Unlike AddItem, the command runs without its TCmd and so without the read-only check. Buttons
// made with `via` trigger a menu item, whose own RunCommand makes that check; the discipline
// buttons go straight to ChooseDiscipline.
QAction *TMainForm::AddButton(TCmd cmd, const QString &caption, const QString &hint, std::function<void()> command)
{
    QAction *a = ToolBar1->addAction(caption);
    a->setObjectName(CmdName(cmd));
    a->setToolTip(hint);
    // The object name is given to the tool button as well as to the action, so that the widget too
    // can be found by the command's name.
    if (QWidget *w = ToolBar1->widgetForAction(a))
        w->setObjectName(CmdName(cmd));
    connect(a, &QAction::triggered, this, [command] { RunCommand(command); });
    m_actions[size_t(cmd)] = a;
    return a;
}

void TMainForm::BuildToolBar()
{
    // A button runs its menu command; that command acts only while it is enabled itself.
    auto via = [this](TCmd menuCmd) {
        // The menu action is looked up at the click and not when the button is built, so a command
        // without an action simply does nothing.
        return [this, menuCmd] {
            if (QAction *a = Action(menuCmd); a && a->isEnabled())
                a->trigger();
        };
    };
    AddButton(TCmd::btnEditBewerb, tr("Bewerb"), tr("Bewerbsparameter (F5)"), via(TCmd::Bewerb2));
    AddButton(TCmd::btnTeilnehmer, tr("Teilnehmer"), tr("Teilnehmer (F6)"), via(TCmd::Teilnehmer1));
    AddButton(TCmd::btnGrpKlass, tr("Klassen"), tr("Gruppen und Klassen (F7)"), via(TCmd::KlassenGruppen1));
    AddButton(TCmd::btnKateg, tr("Kategorien"), tr("Kategorien (Alt+F7)"), via(TCmd::Kategorien1));
    AddButton(TCmd::btnMannschaften, tr("Mannschaften"), tr("Mannschaften (F8)"), via(TCmd::Mannschaften1));
    ToolBar1->addSeparator();
    AddButton(TCmd::btnZeiterfassung, tr("Zeiterfassung"), tr("Zeiterfassung (Strg+F6)"), via(TCmd::Zeiterfassung1));
    AddButton(TCmd::btnAusscheidung, tr("Ausscheidung"), tr("Ausscheidung (Strg+F7)"), via(TCmd::Ausscheidung1));
    ToolBar1->addSeparator();
    AddButton(TCmd::btnStartliste, tr("Startliste"), tr("Startliste ... (Strg+Alt+S)"), via(TCmd::Startliste1));
    AddButton(TCmd::btnRangliste, tr("Ergebnisliste"), tr("Ergebnisliste ... (Strg+Alt+E)"), via(TCmd::Rangliste1));
    AddButton(TCmd::btnUebersicht, tr("Übersicht"), tr("Übersicht Teilnehmerdaten (Alt+F8)"), via(TCmd::Uebersicht1));
    ToolBar1->addSeparator();

    auto *group = new QActionGroup(this);
    // At most one discipline button is down, and none may be, so ApplyState can show a state
    // without a chosen discipline. A click on the pressed button releases it, and the ShowTitle
    // that follows sets it from the state again.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    const char *const captions[6] = {QT_TR_NOOP("ABF"), QT_TR_NOOP("SG"), QT_TR_NOOP("RSL"),
                                     QT_TR_NOOP("SL"),  QT_TR_NOOP("KO"), QT_TR_NOOP("NB")};
    const char *const hints[6] = {QT_TR_NOOP("Disziplin Abfahrt"),      QT_TR_NOOP("Disziplin Super-G"),
                                  QT_TR_NOOP("Disziplin Riesenslalom"), QT_TR_NOOP("Disziplin Slalom"),
                                  QT_TR_NOOP("Disziplin K.O.-Slalom"),  QT_TR_NOOP("Disziplin Nordic Blading")};
    // Same order as the discipline menu: button i and item i both choose discipline i.
    for (int i = 0; i < 6; ++i) {
        QAction *a =
            AddButton(DisziplinButtons[i], tr(captions[i]), tr(hints[i]), [this, i] { ChooseDiscipline(i, true); });
        a->setCheckable(true);
        a->setData(i);
        group->addAction(a);
    }
}

// A button may change the discipline only while the discipline menu is enabled; the menu items
// need no such test. ShowTitle runs in either case, because a click has already toggled the
// button: if discipline 3 is clicked while the menu is disabled, CurrentDiscipline keeps its value
// and the buttons are set back from the state.
void TMainForm::ChooseDiscipline(int index, bool fromButton)
{
    if (!fromButton || m_state.isEnabled(TCmd::Disziplin1))
        CurrentDiscipline = index;
    ShowTitle(Bewerb);
}

// Collects what the title and the commands depend on, most of it from globals, so that
// ComputeCommandState gets it as one value. `passed` is the competition a caller named, perhaps a
// frame's copy, while `bewerb` is the open one; the two may differ.
TTitleInput TMainForm::MakeInput(const TTitleCompetition &passed, bool readRunResults) const
{
    TTitleInput in;
    in.mode = FMode;
    in.passed = passed;
    in.bewerb = TTitleCompetition::From(Bewerb);
    in.currentDiscipline = CurrentDiscipline;
    in.alsoOpenOn = AlsoOpenOn();
    in.austrian = IsAustrian();
    in.nurLesen = CurrentBefehlsKontext().NurLesen();
    // The timing device counts as set only when both the device and its interface are filled in.
    in.timeDeviceSet = !Settings.TimeDevice.isEmpty() && !Settings.TimeInterface.isEmpty();
    // The manual is a PDF in the program directory named after the product; an empty file does not
    // count.
    in.manualPresent =
        !ProgramDir.isEmpty() && FileSizeOf(ProgramFile(LoadStr(Msg::ProduktName) + QStringLiteral(".pdf"))) > 0;
    if (readRunResults) {
        // Set before the query, and it stays set when no competition is open or the query fails.
        // The flags per run are only ever raised to true below.
        in.runResultsKnown = true;
        if (Bewerb && DM1) {
            try {
                // Gives one row for each run of the current discipline that has at least one time
                // with a result code.
                QSqlQuery q = DbExec(DM1->cxnBewerb(),
                                     QStringLiteral("SELECT durchgang, COUNT(*) FROM tblZeit WHERE (disziplin=?) AND "
                                                    "(ergcode IS NOT NULL) GROUP BY durchgang ORDER BY durchgang"),
                                     {CurrentDiscipline});
                while (DbNext(q)) {
                    const int run = q.value(0).toInt();
                    // Runs 1 to 3 map to entries 0 to 2: the rows (1, 40) and (2, 12) set entries
                    // 0 and 1. The range check keeps any other run number in the table from
                    // writing outside the array.
                    if (run >= 1 && run <= 3 && q.value(1).toInt() > 0)
                        in.runHasResult[size_t(run - 1)] = true;
                }
            } catch (const std::exception &e) {
                // An opening menu gets here without RunCommand around it, so the exception has to
                // end here: it is logged and the menu opens with what was read so far.
                LogLine(QStringLiteral("DB-Error (Main.RunResults): %s"), {MessageOf(e)});
            }
        }
    }
    return in;
}

// Null stands for no competition. What TTitleCompetition::From takes from the record is kept, not
// the pointer passed in, because a frame's copy may be freed before the timer or an opening menu
// computes the state again.
void TMainForm::ShowTitle(const TBewerb *bewerb)
{
    // The check that follows takes a record for the open competition if it is the same object, or
    // if it is loaded, not new and has the same file. A copy being edited passes; a new
    // competition that is still being entered does not, and AlsoOpenOn then names no hosts for it.
    m_lastPassed = TTitleCompetition::From(bewerb);
    // A frame's copy of the open competition stands for it.
    m_lastPassedOpen =
        bewerb && Bewerb && (bewerb == Bewerb || (bewerb->geladen && !bewerb->neu && bewerb->datei == Bewerb->datei));
    ShowLastTitle();
}

// Computes title and commands again for the competition passed last. The host list that was shown
// is remembered, so that the timer calls this again only when the list has changed.
void TMainForm::ShowLastTitle()
{
    const TTitleInput in = MakeInput(m_lastPassed, false);
    m_state = ComputeCommandState(in, m_state);
    m_alsoOpenOnShown = in.alsoOpenOn;
    // The computation may settle on another discipline than the one passed in, so its answer is
    // written back to the global that the commands and queries use.
    CurrentDiscipline = m_state.currentDiscipline;
    setWindowTitle(m_state.caption);
    ApplyState();
}

// Empty unless the competition shown is the open one and that one has a presence note. The timer
// calls this on each tick and compares the result with the list shown last.
QStringList TMainForm::AlsoOpenOn() const
{
    return m_lastPassedOpen && Bewerb && Bewerb->notiz ? Bewerb->notiz->LiveHosts() : QStringList();
}

// While a frame has a competition of its own, the title belongs to that one and must not be
// replaced by the open competition.
void TMainForm::BewerbNeuGelesen()
{
    if (!m_frameCompetition)
        ShowTitle(Bewerb);
}

// Like ShowLastTitle, but the window title and the remembered host list stay as they are; it
// serves the opening menus. With `readRunResults` the database is asked for the runs that have
// results.
void TMainForm::RefreshCommands(bool readRunResults)
{
    m_state = ComputeCommandState(MakeInput(m_lastPassed, readRunResults), m_state);
    CurrentDiscipline = m_state.currentDiscipline;
    ApplyState();
}

// Sets each registered action from the state; commands without an action have a null entry and are
// skipped. setChecked does not emit triggered, so setting a tick here runs no command. Whatever
// was changed on an action directly, as in FrameCommandDisabled, is overwritten.
void TMainForm::ApplyState()
{
    for (int i = 0; i < CmdCount; ++i) {
        QAction *a = m_actions[size_t(i)];
        if (!a)
            continue;
        a->setEnabled(m_state.enabled[size_t(i)]);
        a->setVisible(m_state.visible[size_t(i)]);
        if (a->isCheckable())
            a->setChecked(m_state.checked[size_t(i)]);
    }
}

// Commands start from Qt signals, and an exception must not travel through Qt's event loop. It
// ends here in a message. The wait cursor is reset first, since a command that threw may have left
// it on, and it would otherwise stay over the message.
void TMainForm::RunCommand(const std::function<void()> &command)
{
    try {
        command();
    } catch (const std::exception &e) {
        WaitCursor::resetAll();
        UserDialogs::showError(MessageOf(e));
    } catch (...) {
        WaitCursor::resetAll();
        UserDialogs::showError(LoadStr(Msg::UnbekannterFehler));
    }
}

// VerweigertNurLesen is asked only for commands that change the competition; the others run on a
// read-only one as well.
void TMainForm::RunCommand(TCmd cmd, const std::function<void()> &command)
{
    // Refused before it opens anything: nothing it would store could be stored.
    if (AendertBewerb(cmd) && VerweigertNurLesen(CurrentBefehlsKontext()))
        return;
    RunCommand(command);
}

// Frees the hosted frame without asking it; a caller that wants its question about unsaved input
// calls LeaveFrame first. `owned` is a competition just for the new frame: this window keeps it
// until the frame is freed, and the frame gets a plain pointer. Without one the frame works on the
// open Bewerb. The returned frame belongs to the window and is deleted by FreeFrame.
TKeyTarget *TMainForm::HostFrame(const FrameFactory &make, std::unique_ptr<TBewerb> owned)
{
    // Must come before `owned` is taken over, because FreeFrame also frees m_frameCompetition and
    // would destroy the new record.
    FreeFrame();
    m_frameCompetition = std::move(owned);
    TFrameContext context;
    context.owner = m_frameArea;
    context.host = this;
    context.bewerb = m_frameCompetition ? m_frameCompetition.get() : Bewerb;
    context.open = Bewerb;
    context.dm = DM1;
    context.discipline = CurrentDiscipline;
    context.settings = &Settings;
    TKeyTarget *frame = nullptr;
    try {
        frame = make(context);
    } catch (...) {
        // CurrentFrame is still null from FreeFrame, so only the record, the mode and the title
        // need to be put back. The exception goes on to the caller; when a command called,
        // RunCommand shows it.
        m_frameCompetition.reset();
        // A frame that failed to build must not leave its mode behind with nothing hosted.
        FMode = Bewerb ? ModeBewerb : ModeKeinBewerb;
        ShowTitle(Bewerb);
        throw;
    }
    // Set only once the frame is complete, so that no key is routed to it while it is being built.
    CurrentFrame = frame;
    if (frame) {
        if (frame->parentWidget() != m_frameArea)
            frame->setParent(m_frameArea);
        // The frame's size becomes the area's minimum, so a small window scrolls instead of
        // cutting the frame: with a frame of 900 x 650 in a visible part of 700 x 500, the area
        // stays 900 x 650.
        m_frameArea->setMinimumSize(frame->size());
        frame->show();
        frame->CenterInParent();
    }
    return frame;
}

// Only stores the mode. Title and commands follow at the next ShowTitle or when a menu opens.
void TMainForm::FrameModeChanged(quint8 mode) { FMode = mode; }

void TMainForm::FrameTitleChanged(const TBewerb *bewerb) { ShowTitle(bewerb); }

// The request comes from the frame's own code, which still has to return, so the frame cannot be
// deleted here. The flag waits for a timer tick without a modal window or input block, or for
// LeaveFrame.
void TMainForm::FrameCloseRequested() { FCloseFrameRequested = true; }

// Over the focused control's hint for a few seconds; the next refusal replaces it.
void TMainForm::FrameHint(const QString &text) { StatusBar1->showMessage(text, 6000); }

// Lasts only until the next ApplyState, which sets the action from the computed state again.
void TMainForm::FrameCommandDisabled(TCmd cmd)
{
    if (QAction *a = Action(cmd))
        a->setEnabled(false);
}

// CurrentFrame is cleared before the delete, so that events raised by the destruction find no
// frame to work on. The frame's competition goes after the frame, which may still use it while it
// is being destroyed. The minimum size falls back to 0, so the scroll bars go with the frame.
void TMainForm::FreeFrame()
{
    TKeyTarget *frame = CurrentFrame;
    CurrentFrame = nullptr;
    delete frame;
    m_frameCompetition.reset();
    if (m_frameArea)
        m_frameArea->setMinimumSize(0, 0);
}

// Ends the hosted frame: takes over what it edited, frees it, and returns mode and title to the
// open competition. An edited record that was never loaded, or that is Bewerb itself, is not
// copied.
void TMainForm::RunFrameCloseProtocol()
{
    if (TKeyTarget *frame = CurrentFrame) {
        TBewerb *edited = frame->EditedCompetition();
        if (edited && edited->geladen && edited != Bewerb) {
            // The copy is made before FreeFrame, since the edited record may be freed along with
            // the frame. Bewerb is deleted only after the copy and its presence note are done; if
            // either step throws, Bewerb is untouched and the unique_ptr frees the copy.
            std::unique_ptr<TBewerb> copy = TBewerb::CreateCopy(*edited);
            BewerbFileCommands::TakePresenceNote(*copy);
            delete Bewerb;
            Bewerb = copy.release();
        }
    }
    FreeFrame();
    // Cleared after the frame has gone, so that a request made during its destruction does not
    // close the next frame.
    FCloseFrameRequested = false;
    FMode = Bewerb ? ModeBewerb : ModeKeinBewerb;
    ShowTitle(Bewerb);
    if (FManualStartnrAfterClose) {
        // Cleared before the trigger, since that may open a frame whose own close comes through
        // here again. The action is triggered after ShowTitle, so its enabled flag already fits
        // the new state, and a disabled action does nothing.
        FManualStartnrAfterClose = false;
        if (Bewerb && IsFISArt(Bewerb->typ))
            Action(TCmd::manuelleVergabe1)->trigger();
    }
}

// Runs every 200 ms and does what must not happen in the middle of other code: it closes frames
// that asked for it, rereads a record changed elsewhere and carries out a postponed end of
// session. The last three steps wait until no modal window is open and input is not blocked.
void TMainForm::Timer1Timer()
{
    // The first panel shows the tool tip of the focused control. The text is set only when it
    // differs, which saves a redraw on each tick.
    if (!ModalDialogActive) {
        QString hint;
        try {
            if (QWidget *w = focusWidget())
                hint = w->toolTip();
        } catch (...) {
            hint.clear();
        }
        if (StatusPanel0->text() != hint)
            StatusPanel0->setText(hint);
    }
    // Five ticks of 200 ms make one second, so the clock is written once a second.
    FTimerTicks = (FTimerTicks + 1) % 5;
    if (FTimerTicks == 0)
        StatusPanel1->setText(StatusClockText(QDateTime::currentDateTime()));
    // The note's minute refresh reads the others' notes again.
    if (AlsoOpenOn() != m_alsoOpenOnShown)
        ShowLastTitle();
    // Never under a modal window: it may have been opened by the very frame that would go.
    const bool idle = !QApplication::activeModalWidget() && !IsInputBlocked();
    if (FCloseFrameRequested && idle)
        RunFrameCloseProtocol();
    // A hosted frame works on the record as it is; it is reread when the frame has gone.
    if (idle && !CurrentFrame && Bewerb && DM1 && DM1->Aenderungen().RecordStale()) {
        try {
            if (RefreshBewerbNachFremdAenderung(CurrentBefehlsKontext()))
                BewerbNeuGelesen();
        } catch (const std::exception &) {
            // Said by the read; tried again on the next change, not on every tick.
            DM1->Aenderungen().RecordRead();
        }
    }
    // Catches up on an end of session that came while a dialog was open or input was blocked.
    // m_closed keeps later ticks from closing again.
    if (m_sessionEnd && !m_closed && idle)
        close();
}

// The flag makes closeEvent skip its questions. If the window cannot close now, the flag stays set
// and Timer1Timer closes it on the first idle tick.
void TMainForm::EndSession()
{
    m_sessionEnd = true;
    if (!m_closed && !QApplication::activeModalWidget() && !IsInputBlocked())
        close();
}

// Does nothing when the driver is switched off or already exists. A failure to open it is logged
// and shown, and the program goes on without a driver; a line is added to the message when no
// factory for drivers is registered.
void TMainForm::StartZielanz()
{
    if (!Settings.ZielanzActive || m_zielanz)
        return;
    try {
        m_zielanz = CreateZielanzDriver(Settings.ZielanzInterface);
        // The global only points to the driver; m_zielanz owns it.
        ZielanzDriver = m_zielanz.get();
    } catch (const std::exception &e) {
        LogLine(QStringLiteral("Zielanz: %s"), {MessageOf(e)});
        QString text = Format(LoadStr(Msg::ZielanzNichtGeoeffnet), {Settings.ZielanzInterface});
        if (!HasZielanzFactory())
            text += QStringLiteral("\r\n") + MainCommands::NotAvailableText();
        UserDialogs::showInfo(text);
    }
}

// The global pointer is cleared before the driver is freed, so it never points to a deleted one,
// and only if it still names this window's driver. A second call finds nothing left to do.
void TMainForm::StopZielanz()
{
    if (ZielanzDriver == m_zielanz.get())
        ZielanzDriver = nullptr;
    m_zielanz.reset();
}

// A counter, because blocks may nest: two blocks give 2, and after the first ends the 1 that
// remains still blocks. It stops at 0, so that a surplus release does not swallow the next block.
void TMainForm::BlockInput(bool on) { m_inputBlocks = std::max(0, m_inputBlocks + (on ? 1 : -1)); }

// True means the program may end. In debug mode the question is skipped.
bool TMainForm::FormCloseQuery()
{
    if (DebugMode)
        return true;
    return UserDialogs::message(LoadStr(Msg::ProgrammBeenden), UserDialogs::Icon::Question,
                                UserDialogs::Ok | UserDialogs::Cancel, UserDialogs::Ok)
        == UserDialogs::Ok;
}

bool TMainForm::CloseFrameForExit() { return LeaveFrame(true); }

bool TMainForm::LeaveFrame() { return LeaveFrame(false); }

// True when no frame stands in the way any more, false when the hosted frame wants to stay. Called
// directly and not by the timer, it closes the frame at once, so the caller can go on to the next
// step.
bool TMainForm::LeaveFrame(bool forExit)
{
    TKeyTarget *frame = CurrentFrame;
    if (!frame)
        return true;
    // A frame that has already asked to close is waiting for the timer only and is not questioned
    // a second time.
    if (!FCloseFrameRequested) {
        // The frame's own Esc: its question about typed data comes first.
        int key = Qt::Key_Escape;
        frame->SetClosingForExit(forExit);
        // The handler answers through `key` and the close flag. Key 0 without a close request
        // means the frame kept the Esc and stays; key 0 with a request, or an Esc left as it was,
        // lets the frame be closed.
        frame->FrameKeyDown(key, Qt::NoModifier);
        // The handler may have led to the frame being replaced or freed, so the old pointer is
        // used only if it is still the current one.
        if (CurrentFrame == frame)
            frame->SetClosingForExit(false);
        // A frame that lets Esc pass has nothing of its own to keep.
        if (key == 0 && !FCloseFrameRequested)
            return false;
    }
    // The user goes elsewhere: the manual numbers a draw would open next stand in the way.
    FManualStartnrAfterClose = false;
    RunFrameCloseProtocol();
    return true;
}

// Called from closeEvent, once. A window position that cannot be saved is only logged, so it does
// not stop the program from ending. The destructor stops the driver and frees the frame again and
// then finds nothing left.
void TMainForm::FormClose()
{
    m_closeCursor = std::make_unique<WaitCursor>(); // stays on until the shutdown resets it
    LogLine(QStringLiteral("Application terminating..."));
    if (!IniFileName.isEmpty()) {
        try {
            SaveFormPos(this, IniFileName);
        } catch (const std::exception &e) {
            LogLine(QStringLiteral("SaveFormPos: %s"), {MessageOf(e)});
        }
    }
    StopZielanz();
    FreeFrame();
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only the first show: a restore from minimised must not start a second driver.
    if (m_shown)
        return;
    m_shown = true;
    StartZielanz();
}

// A block refuses the close even at the end of a session; the timer tries again later. Otherwise
// the frame is asked first and the program question comes second, so a Cancel at the second leaves
// the window open with the frame already closed. At the end of a session neither is asked, and
// FormClose frees the frame.
void TMainForm::closeEvent(QCloseEvent *event)
{
    if (m_closed) {
        event->accept();
        return;
    }
    if (IsInputBlocked() || (!m_sessionEnd && (!CloseFrameForExit() || !FormCloseQuery()))) {
        event->ignore();
        return;
    }
    // Set before the shutdown steps, so that a further close request is accepted at once and does
    // not run them twice.
    m_closed = true;
    FormClose();
    event->accept();
}

// Returns the file to import, or an empty string when the drop is to be ignored: there must be an
// open competition that is not an entry list, and the mode must be ModeBewerb. Only the first file
// counts, in any letter case: "liste.zip" is taken, while "a.txt" followed by "b.zip" gives
// nothing.
QString DroppedEntryListFile(const QStringList &files, int mode, const TBewerb *bewerb)
{
    if (files.isEmpty() || mode != ModeBewerb || !bewerb || bewerb->nennliste)
        return QString();
    const QString first = files.constFirst();
    if (!first.toUpper().endsWith(QLatin1String(".ZIP")))
        return QString();
    return first;
}

// Accepts whatever carries URLs; whether a file among them can be used is decided at the drop.
void TMainForm::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent *event)
{
    QStringList files;
    // Links that are not local files are left out, so the first local file is the one that is
    // judged.
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    const QString file = DroppedEntryListFile(files, FMode, Bewerb);
    if (file.isEmpty())
        return;
    event->acceptProposedAction();
    // The drag usually comes from another program's window, so this one is brought to the front
    // before the import starts.
    raise();
    activateWindow();
    // Runs under the command of the menu's file import, so a read-only competition refuses the
    // drop just as it refuses the menu item, and errors end in a message.
    RunCommand(TCmd::ausDatei1, [this, file] { MainCommands::ImportDroppedNennliste(*this, file); });
}

// Qt has already given the area its new size when the resize event arrives, so the picture and the
// frame can be placed from it directly.
void TMainForm::ScrollBox1Resize()
{
    bkgndimage->setGeometry(0, 0, m_frameArea->width(), m_frameArea->height());
    if (CurrentFrame)
        CurrentFrame->CenterInParent();
}

// Sees the events of the whole application. Returning true drops an event, false lets it go on to
// its target.
bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_frameArea && event->type() == QEvent::Resize) {
        ScrollBox1Resize();
        return false;
    }
    // Only widgets whose window is this one are blocked, so dialogs opened during a block can
    // still be used.
    if (m_inputBlocks > 0 && isInputEvent(event->type()) && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == this) {
        if (event->type() == QEvent::ShortcutOverride)
            event->accept(); // an accepted override keeps the shortcut from firing
        return true;
    }
    // Reached only when the event is not blocked, so a blocked key never gets to the hosted frame.
    if (m_router)
        return m_router->eventFilter(watched, event);
    return false;
}

// Month names are German whatever the system's language is. The day has no leading zero but the
// time does, as in 09:07:03. The six spaces at the end keep the right-aligned text off the
// window's edge.
QString StatusClockText(const QDateTime &now)
{
    return QLocale(QLocale::German, QLocale::Germany).toString(now, QStringLiteral("d. MMMM yyyy, hh:mm:ss"))
        + QStringLiteral("      ");
}

// Blocks the main window's input for the lifetime of the object. The form is remembered, so the
// destructor releases the same one that was blocked; an object made before MainForm is set does
// nothing at either end, and the counter stays even.
TMainInputBlock::TMainInputBlock() : m_form(MainForm)
{
    if (m_form)
        m_form->BlockInput(true);
}

TMainInputBlock::~TMainInputBlock()
{
    if (m_form)
        m_form->BlockInput(false);
}

namespace {

// Ties the life of the main window to the startup object: creating it builds the window, still
// hidden, and destroying it deletes the window. The pointer is kept only in MainForm, so each
// method checks that the window still exists.
class TMainWindowPart : public TStartupWindow {
public:
    TMainWindowPart() { MainForm = new TMainForm; }
    ~TMainWindowPart() override { delete MainForm; } // clears MainForm
    void Show() override
    {
        if (MainForm)
            MainForm->show();
    }
    // Without a window there is nothing to close and nobody to ask, so the application is told to
    // quit directly.
    void EndSession() override
    {
        if (MainForm)
            MainForm->EndSession();
        else
            QCoreApplication::quit();
    }
};

} // namespace

// The window exists as soon as this returns, but it appears only with Show. The caller owns the
// result and deletes the window along with it.
std::unique_ptr<TStartupWindow> MakeMainWindow() { return std::make_unique<TMainWindowPart>(); }
