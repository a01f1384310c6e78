/*
 * Decides whether a discipline can be timed and which choices to offer, then asks for grouping,
 * run and maximum time in a modal dialog. PruefeZeitParameter gathers the choices from the
 * database, Create builds the dialog from them, and Weiter turns the fields into the public result
 * members, which RunZeiterfassungVormaske copies into the caller's choice. The time field holds
 * its value as a fraction of a day and switches between two texts, clock format at rest and bare
 * digits while it has the focus. Mouse and keyboard both reach Weiter through a click of the same
 * button.
 */
#include "timing/ZeitParameter.h"

#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/ErrorText.h"
#include "core/ResourceStrings.h"
#include "core/TimeUtils.h"
#include "core/ui/GruppierungCombo.h"
#include "platform/UserDialogs.h"
#include "timing/TimingStore.h"
#include "timing/ZeiterfassungRangliste.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

int parameterCount(const QSqlDatabase &db, const QString &sql) { return VarToIntNull(DbScalar(db, sql)); }

} // namespace

// The order of the tests sets the priority: a FIS type starts with Keine even when
// Mannschaftsgruppe is offered, and a type with points starts with Kategorie before team groups
// are considered.
TGruppierung VorgewaehlteGruppierung(int typ, const std::vector<TGruppierung> &gruppierungen)
{
    // The first entry where the one asked for is not offered.
    auto at = [&](TGruppierung g) {
        // The conditional covers the whole "||", so front() is not reached with an empty list; g
        // comes back instead. With {Keine, Klasse} offered and Kategorie asked for, the result is
        // Keine.
        return IsGruppierungIn(gruppierungen, g) || gruppierungen.empty() ? g : gruppierungen.front();
    };
    if (IsFISArt(typ))
        return at(TGruppierung::Keine);
    if (IsVerbandsartMitPunkten(typ))
        return at(TGruppierung::Kategorie);
    // Tested directly and not through at(): a missing team grouping has to go on to Klasse, not to
    // the first entry.
    if (IsGruppierungIn(gruppierungen, TGruppierung::Mannschaftsgruppe))
        return TGruppierung::Mannschaftsgruppe;
    return at(TGruppierung::Klasse);
}

std::optional<TZeitParameterWahl> PruefeZeitParameter(const QSqlDatabase &db, const TBewerb &bewerb, int disziplin)
{
    // One slot selects both the column names and the entry in the competition's discipline array,
    // so the two stay in step.
    const size_t d = DisziplinSlot(disziplin);
    const QString aktiv = AktivColumns[d] + QStringLiteral(" <> 0");
    // With no active participants this count is 0 as well, and the next check gives the message
    // for that case.
    if (parameterCount(db,
                       QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE ") + aktiv + QStringLiteral(" AND ")
                           + StartnrColumns[d] + QStringLiteral(" IS NULL"))
        >= 1) {
        UserDialogs::showInfo(LoadStr(Msg::StartnummernvergabeNichtKomplett));
        return std::nullopt;
    }
    if (parameterCount(db, QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE ") + aktiv) == 0) {
        UserDialogs::showInfo(LoadStr(Msg::KeineAktivenTeilnehmer));
        return std::nullopt;
    }

    TZeitParameterWahl w;
    // Added without a query, so the list is never empty and its first entry, the fallback of
    // VorgewaehlteGruppierung, is Keine.
    w.gruppierungen.push_back(TGruppierung::Keine);
    if (bewerb.klassenwertung) {
        if (parameterCount(db, QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE klasse <> 0")) >= 1)
            w.gruppierungen.push_back(TGruppierung::Klasse);
        // The inner join leaves out participants whose class has no row in tblKlasse. One
        // participant in a class with a nonzero group is enough.
        if (parameterCount(db,
                           QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer AS t INNER JOIN tblKlasse AS k "
                                          "ON t.klasse = k.id WHERE k.gruppe <> 0"))
            > 0)
            w.gruppierungen.push_back(TGruppierung::Gruppe);
    }
    if (parameterCount(db, QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE sex IS NOT NULL")) >= 1)
        w.gruppierungen.push_back(TGruppierung::Kategorie);
    // The short circuit saves both queries when the competition has no team scoring.
    if (bewerb.mannschaftswertung
        && parameterCount(db, QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE mannschaft <> 0")) >= 1
        && parameterCount(db,
                          QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer AS t INNER JOIN tblMannschaft AS m "
                                         "ON t.mannschaft = m.id WHERE m.gruppe <> 0"))
            >= 1)
        w.gruppierungen.push_back(TGruppierung::Mannschaftsgruppe);
    w.gruppierung = VorgewaehlteGruppierung(bewerb.typ, w.gruppierungen);

    TLaufZaehlung lauf;
    lauf.typ = bewerb.typ;
    lauf.disziplin = int(d);
    // A stored count of 0 is raised to 1, so the dialog has at least one run to list.
    lauf.durchgaenge = std::max(1, int(bewerb.disziplin[d].durchgaenge));
    lauf.aktivColumn = AktivColumns[d];
    w.durchgaenge = lauf.durchgaenge;
    w.completedRuns = CompletedRuns(db, lauf);
    // With two runs, none complete proposes 1, one complete proposes 2, and both complete give
    // min(3, 2) = 2.
    w.vorschlag = std::min(w.completedRuns + 1, w.durchgaenge);
    return w;
}

std::optional<double> ParseMaxZeit(const QString &text, TZeitGenauigkeit genauigkeit)
{
    // A text that fails the test and one that makes the parse throw end the same way, so the
    // caller has a single kind of refusal to handle.
    if (!IsValidTimeInput(text))
        return std::nullopt;
    try {
        return ParseTimeInput(text, genauigkeit);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

QString MaxZeitText(double t)
{
    // Rounding to whole seconds comes before the split into fields: 59.6 seconds become 60 and
    // show as 00:01:00, not as a 60 in the last field. Negative times count as 0.
    const qint64 s = std::llround(std::max(0.0, t) * 86400.0);
    // The hours wrap at 24, so a full day, 86400 seconds, shows as 00:00:00.
    return QString::asprintf("%02lld:%02lld:%02lld", (s / 3600) % 24, (s / 60) % 60, s % 60);
}

QString MaxZeitEingabe(double t, TZeitGenauigkeit genauigkeit)
{
    const QString digits = TimeToHHMMSS(t, genauigkeit);
    // Anything from the decimal separator on is cut off, because the edit accepts no separator
    // key.
    const int sep = int(digits.indexOf(TimeDecimalSeparator));
    return sep >= 0 ? digits.left(sep) : digits;
}

// --- the maximum-time edit ----------------------------------------------------------------------

TMaxZeitEdit::TMaxZeitEdit(TZeitGenauigkeit genauigkeit, QWidget *parent)
    : QLineEdit(parent), m_genauigkeit(genauigkeit)
{ }

void TMaxZeitEdit::SetValue(double t)
{
    m_value = t;
    // setText also resets the modified flag, so a Commit outside typing sees nothing to read.
    setText(m_editing ? MaxZeitEingabe(t, m_genauigkeit) : MaxZeitText(t));
}

bool TMaxZeitEdit::Commit()
{
    // Outside typing, an untouched text is only the display form of m_value and is not parsed
    // back.
    if (!m_editing && !isModified())
        return true;
    const std::optional<double> v = ParseMaxZeit(text(), m_genauigkeit);
    if (v)
        m_value = *v;
    // After a refusal m_value is still the old time, so the same line that tidies an accepted text
    // also restores the former one.
    setText(m_editing ? MaxZeitEingabe(m_value, m_genauigkeit) : MaxZeitText(m_value));
    setModified(false);
    if (m_editing)
        selectAll();
    return v.has_value();
}

void TMaxZeitEdit::focusInEvent(QFocusEvent *event)
{
    m_editing = true;
    // The digits go in before the base class runs, and the selection is made after it, so the
    // first digit typed replaces the whole value.
    setText(MaxZeitEingabe(m_value, m_genauigkeit));
    QLineEdit::focusInEvent(event);
    selectAll();
}

void TMaxZeitEdit::focusOutEvent(QFocusEvent *event)
{
    // Commit has to run while m_editing is still true; otherwise it would skip a text that does
    // not count as modified.
    const bool ok = Commit();
    m_editing = false;
    setText(MaxZeitText(m_value));
    // The refocus that may follow is queued because this focus change is still being handled.
    QLineEdit::focusOutEvent(event);
    // The old value is back; the user stays here to type a valid one.
    if (!ok)
        QMetaObject::invokeMethod(
            this, [this] { setFocus(); }, Qt::QueuedConnection);
}

void TMaxZeitEdit::keyPressEvent(QKeyEvent *event)
{
    const QString t = event->text();
    const bool digit = t.size() == 1 && t[0].isDigit();
    const bool editKey = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete
        || event->key() == Qt::Key_Left || event->key() == Qt::Key_Right || event->key() == Qt::Key_Home
        || event->key() == Qt::Key_End;
    if (!t.isEmpty() && t[0].isPrint() && !digit)
        return; // only digits are typed here, six at most
    // A seventh digit is dropped unless it replaces a selection, so a full field can be retyped
    // straight after it gets the focus.
    if (digit && text().size() >= 6 && !hasSelectedText())
        return;
    // Keys without printable text go to the base class, which keeps its cursor keys and shortcuts
    // working. Whatever they put into the field is judged by ParseMaxZeit in Commit.
    if (digit || editKey || t.isEmpty() || !t[0].isPrint())
        QLineEdit::keyPressEvent(event);
}

// --- the dialog ---------------------------------------------------------------------------------

std::unique_ptr<TZeiterfassungVormaske> TZeiterfassungVormaske::Create(const QSqlDatabase &db, const TBewerb &bewerb,
                                                                       int disziplin, TMaxZeitEinstellung maxZeit,
                                                                       QWidget *parent)
{
    const std::optional<TZeitParameterWahl> wahl = PruefeZeitParameter(db, bewerb, disziplin);
    if (!wahl)
        return nullptr;
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<TZeiterfassungVormaske>(new TZeiterfassungVormaske(*wahl, std::move(maxZeit), parent));
}

TZeiterfassungVormaske::TZeiterfassungVormaske(const TZeitParameterWahl &wahl, TMaxZeitEinstellung maxZeit,
                                               QWidget *parent)
    : QDialog(parent), CompletedRuns(wahl.completedRuns), m_durchgaenge(wahl.durchgaenge), m_maxZeit(std::move(maxZeit))
{
    setObjectName(QStringLiteral("ZeiterfassungVormaske"));
    setWindowTitle(LoadStr(Msg::DlgZeiterfassungParameter));
    // The title bar shows the whole title beside its buttons.
    setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle()) + 140);

    cbbGruppierung = new QComboBox(this);
    cbbGruppierung->setObjectName(QStringLiteral("cbbGruppierung"));
    FillGruppierungCombo(cbbGruppierung, wahl.gruppierungen, wahl.gruppierung);

    cbbDurchgang = new QComboBox(this);
    cbbDurchgang->setObjectName(QStringLiteral("cbbDurchgang"));
    for (int r = 1; r <= wahl.durchgaenge; ++r)
        cbbDurchgang->addItem(QString::number(r));
    // Runs count from 1 and list indexes from 0: a proposed run 2 selects index 1.
    cbbDurchgang->setCurrentIndex(wahl.vorschlag - 1);

    edtMaxZeit = new TMaxZeitEdit(m_maxZeit.genauigkeit, this);
    edtMaxZeit->setObjectName(QStringLiteral("edtMaxZeit"));
    MaxTime = m_maxZeit.wert;
    edtMaxZeit->SetValue(MaxTime);

    btnSave = new QPushButton(tr("Weiter (F2)"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnCancel = new QPushButton(tr("Abbrechen (Esc)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *grid = new QGridLayout;
    auto buddy = [this](const QString &text, QWidget *w) {
        auto *l = new QLabel(text, this);
        // The letter after "&" in a label moves the focus to its buddy, here the field beside it.
        l->setBuddy(w);
        return l;
    };
    grid->addWidget(buddy(tr("Reihungs-&Gruppierung:"), cbbGruppierung), 0, 0);
    grid->addWidget(cbbGruppierung, 0, 1);
    grid->addWidget(buddy(tr("&Durchgang:"), cbbDurchgang), 1, 0);
    grid->addWidget(cbbDurchgang, 1, 1);
    grid->addWidget(buddy(tr("&Automatisch ausscheiden\nnach max. hhmmss:\n(0 = keine Maximalzeit)"), edtMaxZeit), 2,
                    0);
    grid->addWidget(edtMaxZeit, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto *main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(buttons);

    // Retry and Yes both close by accept(), so the outcome has to be read from `result` and not
    // from the return value of exec().
    connect(btnSave, &QPushButton::clicked, this, [this] {
        const TModalResult r = Weiter();
        if (r != TModalResult::None) {
            result = r;
            accept();
        }
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        result = TModalResult::Cancel;
        reject();
    });
    for (QWidget *w : {static_cast<QWidget *>(cbbGruppierung), static_cast<QWidget *>(cbbDurchgang),
                       static_cast<QWidget *>(edtMaxZeit)})
        w->installEventFilter(this);
    if (parent)
        move(parent->geometry().center() - rect().center());
}

TModalResult TZeiterfassungVormaske::Weiter()
{
    // The field being left is read first; a refused text keeps the dialog open.
    if (!edtMaxZeit->Commit()) {
        edtMaxZeit->setFocus();
        return TModalResult::None;
    }
    MaxTime = edtMaxZeit->Value();
    // The same formula as the proposal. With one of three runs complete it gives 2: choosing 1 or
    // 2 passes, choosing 3 asks first.
    const int erster = std::min(CompletedRuns + 1, m_durchgaenge);
    const int gewaehlt = cbbDurchgang->currentText().toInt();
    if (gewaehlt > erster) {
        const bool zurAusscheidung =
            UserDialogs::message(LoadStrFmt(Msg::DurchgangNichtAbgeschlossen, {erster}), UserDialogs::Icon::Question,
                                 UserDialogs::Yes | UserDialogs::No)
            == UserDialogs::Yes;
        // Leaves before GroupingName and Run are set and before the maximum time is stored.
        if (zurAusscheidung)
            return TModalResult::Retry;
        cbbDurchgang->setFocus();
        return TModalResult::None;
    }
    GroupingName = GewaehlteGruppierung(cbbGruppierung).value_or(TGruppierung::Keine);
    Run = gewaehlt;
    // An empty function is skipped, so a dialog made with the default argument only hands the time
    // back in MaxTime.
    if (MaxTime != m_maxZeit.wert && m_maxZeit.speichern) {
        m_maxZeit.wert = MaxTime;
        try {
            m_maxZeit.speichern(MaxTime);
        } catch (const std::exception &e) {
            UserDialogs::showError(MessageOf(e));
        }
    }
    return TModalResult::Yes;
}

TDialogKeys TZeiterfassungVormaske::Keys()
{
    return {.save =
                [this] {
                    btnSave->setFocus();
                    btnSave->click();
                },
            .cancel = [this] { btnCancel->click(); }};
}

void TZeiterfassungVormaske::keyPressEvent(QKeyEvent *event)
{
    // QDialog would close on Esc by itself without setting `result`, so it gets only the keys that
    // were not handled.
    if (!HandleDialogKey(this, event, focusWidget(), Keys()))
        QDialog::keyPressEvent(event);
}

bool TZeiterfassungVormaske::eventFilter(QObject *watched, QEvent *event)
{
    // The lists and the time field would take Enter before the dialog.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && HandleDialogKey(this, static_cast<QKeyEvent *>(event), static_cast<QWidget *>(watched), Keys()))
        return true;
    return QDialog::eventFilter(watched, event);
}

TModalResult RunZeiterfassungVormaske(const QSqlDatabase &db, const TBewerb &bewerb, int disziplin,
                                      TMaxZeitEinstellung maxZeit, TTimingServices::TZeiterfassungWahl &choice,
                                      QWidget *parent)
{
    std::unique_ptr<TZeiterfassungVormaske> d =
        TZeiterfassungVormaske::Create(db, bewerb, disziplin, std::move(maxZeit), parent);
    if (!d)
        return TModalResult::No;
    d->exec();
    // On any other outcome `choice` keeps the values it came with.
    if (d->result == TModalResult::Yes) {
        choice.gruppierung = d->GroupingName;
        choice.durchgang = d->Run;
    }
    // Closing the window by its title bar runs neither button handler and leaves None, which
    // counts as Cancel here.
    return d->result == TModalResult::None ? TModalResult::Cancel : d->result;
}
