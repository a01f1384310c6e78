/*
 * Reads, edits and stores the two penalty values of a points group. RunZuschlagVormaske gives the
 * dialog the caller's values, LoadValues merges them with the stored ones by ZuschlagStartwerte,
 * and showEvent writes the result into the fields. From there ZuschlagTaste filters typed keys,
 * and LeaveControl parses the text back into Feld1Wert and Feld2Wert. Save stores these two
 * members, not the field texts. AdderModus, set in the constructor, decides the pair of columns,
 * the labels and whether the first field can be edited.
 */
#include "results/points/ZuschlagVormaske.h"

#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/ResourceStrings.h"
#include "results/ranking/FisZuschlag.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString Berechnet = QStringLiteral("berechnet");
const QString Angewandt = QStringLiteral("angewandt");
const QString Katadder = QStringLiteral("katadder");
const QString Zvalue = QStringLiteral("zvalue");

// The column goes into the statement's text, so only the four names ever get there.
const QString &CheckedColumn(const QString &column)
{
    if (!IsZuschlagSpalte(column))
        throw EDatabaseError(QStringLiteral("tblZuschlag hat keine Spalte \"%1\"").arg(column));
    return column;
}

} // namespace

// The comparison is exact and case-sensitive: "Berechnet" is refused.
bool IsZuschlagSpalte(const QString &column)
{
    return column == Berechnet || column == Angewandt || column == Katadder || column == Zvalue;
}

double ZuschlagGetValue(const QSqlDatabase &db, int disziplin, const QString &gruppe, const QString &column, double def)
{
    const QVariant v = DbScalar(db,
                                QStringLiteral("SELECT ") + CheckedColumn(column)
                                    + QStringLiteral(" FROM tblZuschlag WHERE disziplin=? AND gruppierung=?"),
                                {disziplin, gruppe});
    // A row created by ZuschlagSetValue for another column holds NULL here, so an existing row can
    // still give `def`.
    return v.isNull() ? def : v.toDouble();
}

void ZuschlagSetValue(const QSqlDatabase &db, int disziplin, const QString &gruppe, const QString &column, double value)
{
    // Checked before the first statement, so a wrong name throws before a row is inserted.
    const QString &col = CheckedColumn(column);
    // An UPDATE that matches no row changes nothing and raises no error, so the row has to exist
    // first.
    if (DbScalar(db, QStringLiteral("SELECT COUNT(*) FROM tblZuschlag WHERE disziplin=? AND gruppierung=?"),
                 {disziplin, gruppe})
            .toInt()
        == 0)
        DbExec(db, QStringLiteral("INSERT INTO tblZuschlag (disziplin,gruppierung) VALUES (?,?)"), {disziplin, gruppe});
    DbExec(db,
           QStringLiteral("UPDATE tblZuschlag SET ") + col + QStringLiteral("=? WHERE disziplin=? AND gruppierung=?"),
           {value, disziplin, gruppe});
}

double AngewandterZuschlag(double neuBerechnet, double neuAngewandt, double gespBerechnet, double gespAngewandt)
{
    // Stored 10,00 and 12,00 differ, so the applied value was set by hand and 12,00 stays even if
    // the calculation now gives 11,00. Stored 10,00 and 10,00 with a new 11,00 fail both tests,
    // and the new applied value is taken. The tolerance lies below a hundredth: binary noise
    // counts as equal, a change of 0,01 does not.
    if (std::abs(gespBerechnet - neuBerechnet) < 0.001 || std::abs(gespAngewandt - gespBerechnet) > 0.001)
        return gespAngewandt;
    return neuAngewandt;
}

std::pair<double, double> ZuschlagStartwerte(const QSqlDatabase &db, int disziplin, const QString &gruppe,
                                             bool adderModus, double feld1, double feld2)
{
    if (adderModus)
        return {ZuschlagGetValue(db, disziplin, gruppe, Katadder, feld1),
                ZuschlagGetValue(db, disziplin, gruppe, Zvalue, feld2)};
    // Without a stored row both defaults come back. The calculation then equals itself in
    // AngewandterZuschlag, and the result is `feld2`.
    const double c = ZuschlagGetValue(db, disziplin, gruppe, Berechnet, feld1);
    const double a = ZuschlagGetValue(db, disziplin, gruppe, Angewandt, feld2);
    return {feld1, AngewandterZuschlag(feld1, feld2, c, a)};
}

void ZuschlagSpeichern(const QSqlDatabase &db, int disziplin, const QString &gruppe, bool adderModus, double feld1,
                       double feld2)
{
    // Each mode has its own two columns in the same row, so storing one pair leaves the other as
    // it was.
    ZuschlagSetValue(db, disziplin, gruppe, adderModus ? Katadder : Berechnet, feld1);
    ZuschlagSetValue(db, disziplin, gruppe, adderModus ? Zvalue : Angewandt, feld2);
}

double RundeHundertstel(double value)
{
    const double x = value * 100;
    // floor, unlike truncation, keeps `frac` between 0 and 1 for negative values too. 1,005 gives
    // r = 100, which is even and stays: 1,00. 1,015 gives r = 101, which is odd and goes up: 1,02.
    // -1,005 gives r = -101 and goes up to -100: -1,00.
    double r = std::floor(x);
    const double frac = x - r;
    // A typed "1,005" is 100.4999… in binary: within a hair of the half it counts as the half.
    if (std::abs(frac - 0.5) < 1e-7)
        r = std::fmod(r, 2.0) == 0 ? r : r + 1;
    else
        r = std::round(x);
    const double result = r / 100;
    return result == 0 ? 0.0 : result; // no "-0,00"
}

QString ZuschlagText(double value, bool plus)
{
    if (value == 0)
        value = 0; // -0.0 shows as 0
    QString text = QString::number(value, 'f', 2).replace(u'.', u',');
    if (plus && value >= 0)
        text.prepend(u'+');
    return text;
}

bool ParseZuschlagText(const QString &text, double &value)
{
    QString t = text.trimmed();
    t.replace(u',', u'.');
    if (t.isEmpty())
        return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = RundeHundertstel(v);
    return true;
}

QChar ZuschlagTaste(QChar c, bool vorzeichen)
{
    if (c == u'.' || c == u',')
        return u',';
    // isDigit is true for the digits of other scripts as well; the bound leaves 0 to 9.
    if (c.isDigit() && c.unicode() < 128)
        return c;
    if (vorzeichen && (c == u'+' || c == u'-'))
        return c;
    return {};
}

// --- the dialog ---------------------------------------------------------------------------------

TZuschlagVormaske::TZuschlagVormaske(const QSqlDatabase &db, int disziplin, int typ, bool durchlauf, QWidget *parent)
    : TListenkopfBase(parent), m_db(db), m_disziplin(disziplin)
{
    setObjectName(QStringLiteral("ZuschlagVormaske"));
    // No close box: the calculation goes on only with both values.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    GruppenName = QStringLiteral("N.N.");
    // Has to be known before the widgets are set up: labels, the read-only state and the signal
    // connections are chosen from it once, here.
    AdderModus = IsFISArt(typ) && !durchlauf;

    lbl1 = new QLabel(this);
    lbl2 = new QLabel(this);
    edtFeld1 = new QLineEdit(this);
    edtFeld1->setObjectName(QStringLiteral("edtFeld1"));
    edtFeld2 = new QLineEdit(this);
    edtFeld2->setObjectName(QStringLiteral("edtFeld2"));
    lbl1->setBuddy(edtFeld1);
    lbl2->setBuddy(edtFeld2);
    if (AdderModus) {
        lbl1->setText(tr("Kategorie-&Adder:"));
        lbl2->setText(tr("&Korrekturwert (Z-Value):"));
    } else {
        lbl1->setText(tr("&berechneter Zuschlag:"));
        lbl2->setText(tr("&angewandter Zuschlag:"));
        edtFeld1->setReadOnly(true);
        edtFeld1->setFocusPolicy(Qt::NoFocus);
        QPalette pal = edtFeld1->palette();
        pal.setColor(QPalette::Base, pal.color(QPalette::Button));
        edtFeld1->setPalette(pal);
    }
    for (QLineEdit *e : {edtFeld1, edtFeld2}) {
        e->setAlignment(Qt::AlignRight);
        // A pasted "5.00" shows with the comma of its neighbour's "+2,00", as a typed one does.
        connect(e, &QLineEdit::textChanged, e, [e](const QString &t) {
            // setText sends textChanged again; the nested call finds no point and ends. The
            // replacement keeps the length, so the old cursor position still fits.
            if (t.contains(u'.')) {
                const int pos = e->cursorPosition();
                e->setText(QString(t).replace(u'.', u','));
                e->setCursorPosition(pos);
            }
        });
    }

    btnSave = new QPushButton(tr("Weiter (F2)"), this);
    btnSave->setAutoDefault(false);
    btnSpeichern = btnSave;

    auto *grid = new QGridLayout;
    grid->addWidget(lbl1, 0, 0);
    grid->addWidget(edtFeld1, 0, 1);
    grid->addWidget(lbl2, 1, 0);
    grid->addWidget(edtFeld2, 1, 1);
    lblAbzug = new QLabel(tr("wird abgezogen"), this);
    lblAbzug->setVisible(AdderModus);
    grid->addWidget(lblAbzug, 1, 2);
    lblErgebnis = new QLabel(this);
    lblErgebnis->setObjectName(QStringLiteral("lblErgebnis"));
    lblErgebnis->hide();
    grid->addWidget(lblErgebnis, 2, 0, 1, 3);
    if (AdderModus)
        for (QLineEdit *e : {edtFeld1, edtFeld2})
            connect(e, &QLineEdit::textChanged, this, &TZuschlagVormaske::ShowErgebnis);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    lblHinweis = new QLabel(this);
    lblHinweis->setObjectName(QStringLiteral("lblHinweis"));
    lblHinweis->setWordWrap(true);
    lblHinweis->setMaximumWidth(420);
    lblHinweis->hide();
    auto *top = new QVBoxLayout(this);
    top->addWidget(lblHinweis);
    top->addLayout(grid);
    top->addLayout(buttons);

    connect(btnSave, &QPushButton::clicked, this, &TListenkopfBase::SaveIfValid);
    WatchChildren();
}

void TZuschlagVormaske::SetHinweis(const QString &text)
{
    lblHinweis->setText(text);
    lblHinweis->setVisible(!text.isEmpty());
}

void TZuschlagVormaske::LoadValues()
{
    // The members are input as well as output: the group name and the caller's two values must be
    // set before this call.
    const auto [f1, f2] = ZuschlagStartwerte(m_db, m_disziplin, GruppenName, AdderModus, Feld1Wert, Feld2Wert);
    Feld1Wert = f1;
    Feld2Wert = f2;
}

void TZuschlagVormaske::ShowValues()
{
    edtFeld1->setText(ZuschlagText(Feld1Wert, false));
    edtFeld2->setText(ZuschlagText(Feld2Wert, AdderModus));
    // Called directly, because setText sends no textChanged when the text stays the same.
    ShowErgebnis();
}

void TZuschlagVormaske::ShowErgebnis()
{
    if (!AdderModus || !Basis) {
        lblErgebnis->hide();
        return;
    }
    // What the fields hold as typed, so the penalty is seen before "Weiter" takes it.
    double adder = Feld1Wert;
    double zvalue = Feld2Wert;
    // While a field is empty or holds just a sign, the label stays visible with no text.
    const bool ok = ParseZuschlagText(edtFeld1->text(), adder) && ParseZuschlagText(edtFeld2->text(), zvalue);
    lblErgebnis->setText(ok ? tr("Zuschlag: %1").arg(FisZuschlagFormel(*Basis, adder, zvalue)) : QString());
    lblErgebnis->show();
}

void TZuschlagVormaske::showEvent(QShowEvent *event)
{
    // The title waits until here because GruppenName is set after construction.
    setWindowTitle(LoadStrFmt(Msg::DlgZuschlagsberechnung, {GruppenName}));
    // The title bar shows the whole title beside its buttons.
    setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle()) + 140);
    ShowValues();
    TListenkopfBase::showEvent(event);
    (AdderModus ? edtFeld1 : edtFeld2)->setFocus();
}

void TZuschlagVormaske::closeEvent(QCloseEvent *event)
{
    // A close request can come from the keyboard or the window system even without a close box. It
    // is refused until Save has run.
    if (!m_saved)
        event->ignore();
    else
        TListenkopfBase::closeEvent(event);
}

bool TZuschlagVormaske::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == edtFeld1 || watched == edtFeld2)) {
        auto *ke = static_cast<QKeyEvent *>(event);
        const QString text = ke->text();
        // Backspace, arrows and shortcuts such as Ctrl+V carry no printable character and go on to
        // the base class. Pasted text therefore misses this filter and is first checked by
        // ParseZuschlagText.
        if (text.size() == 1 && text[0].isPrint()) {
            const QChar typed = ZuschlagTaste(text[0], AdderModus && watched == edtFeld2);
            if (!typed.isNull())
                static_cast<QLineEdit *>(watched)->insert(QString(typed));
            // Swallowed even when ZuschlagTaste dropped the key, or the field would insert the
            // original character itself.
            return true;
        }
    }
    return TListenkopfBase::eventFilter(watched, event);
}

bool TZuschlagVormaske::LeaveControl(QWidget *w)
{
    // The read-only first field is not parsed back, so Feld1Wert keeps the calculated value
    // unrounded, not the hundredths shown.
    if (w != edtFeld2 && !(w == edtFeld1 && AdderModus))
        return true;
    auto *e = static_cast<QLineEdit *>(w);
    double v = 0;
    if (!ParseZuschlagText(e->text(), v))
        return false;
    const bool erstes = e == edtFeld1;
    (erstes ? Feld1Wert : Feld2Wert) = v;
    // Shows the value as it was taken: a Z-value typed as "2" becomes "+2,00".
    e->setText(ZuschlagText(v, AdderModus && !erstes));
    return true;
}

bool TZuschlagVormaske::Save()
{
    try {
        if (Speichern)
            ZuschlagSpeichern(m_db, m_disziplin, GruppenName, AdderModus, Feld1Wert, Feld2Wert);
    } catch (...) {
        // Not to be thrown through the event loop: the caller rethrows it after the dialog.
        m_saveError = std::current_exception();
    }
    // Set after a failed store too; otherwise closeEvent would hold the dialog open and the error
    // would never reach the caller.
    m_saved = true;
    return true;
}

std::pair<double, double> RunZuschlagVormaske(const QSqlDatabase &db, int disziplin, int typ, bool durchlauf,
                                              const QString &gruppe, double feld1, double feld2, QWidget *parent,
                                              const QString &hinweis, std::optional<double> basis, bool speichern)
{
    TZuschlagVormaske dlg(db, disziplin, typ, durchlauf, parent);
    dlg.GruppenName = gruppe;
    dlg.Speichern = speichern;
    dlg.Basis = basis;
    dlg.SetHinweis(hinweis);
    dlg.Feld1Wert = feld1;
    dlg.Feld2Wert = feld2;
    // Needs the name and values set above. It runs before exec, so a read error goes straight to
    // the caller and no dialog appears.
    dlg.LoadValues();
    dlg.exec();
    if (dlg.SaveError())
        std::rethrow_exception(dlg.SaveError());
    return {dlg.Feld1Wert, dlg.Feld2Wert};
}
