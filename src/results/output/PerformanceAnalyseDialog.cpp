/*
 * Asks for the run, the grouping and the course lengths and hands them back as the choices for the
 * analysis. PerformanceKontextAus gathers the input, LoadPerformanceWahl runs the opening checks
 * and collects what can be chosen, and the constructor fills the widgets from both. Weiter checks
 * the lengths, stores them in the competition and only then looks at the run, so they are kept
 * even when the run is refused. The answer is in m_result and not in the code of exec, because
 * Cancel and Retry both close the dialog as rejected.
 */
#include "results/output/PerformanceAnalyseDialog.h"

#include "core/BefehlsKontext.h"
#include "core/BewerbUnit.h"
#include "core/ui/DialogKeys.h"
#include "core/ui/GruppierungCombo.h"
#include "platform/UserDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

TPerformanceKontext PerformanceKontextAus(const TBefehlsKontext &c)
{
    // c.bewerb must be set. The context keeps the bare pointer, so the competition has to outlive
    // the dialog.
    TBewerb &b = *c.bewerb;
    const int disziplin = c.disziplin;
    TPerformanceKontext k;
    k.rangliste = RanglisteKontextAus(c);
    k.bewerb = &b;
    k.zwischenzeiten = b.zwischenzeiterfassung;
    const TDisziplin &dz = b.disziplin[DisziplinSlot(disziplin)];
    k.s1 = dz.ListenkopfItem(LkStreckeS1);
    k.s2 = dz.ListenkopfItem(LkStreckeS2);
    k.sz = dz.ListenkopfItem(LkStreckeSZ);
    return k;
}

TPerformanceWahl LoadPerformanceWahl(const TPerformanceKontext &k)
{
    TPerformanceWahl w;
    TListenPruefKontext pruef = k.rangliste.pruef;
    // Only a local copy is changed, so the caller's context keeps its setting. The same copy goes
    // into rk below, which lets the checks and the groupings work from the same conditions.
    pruef.fuerUrkunden = false;
    w.pruefung = ListenPruefung(pruef);
    if (!w.pruefung.checksPassed)
        return w;
    TRanglisteKontext rk = k.rangliste;
    rk.pruef = pruef;
    TRanglisteWahl rw;
    LoadRanglisteGruppierungen(rk, rw);
    w.gruppierungen = rw.gruppierungen;
    w.gruppierung = rw.gruppierung;
    // Three finished runs give "1", "2" and "3"; with none the list stays empty.
    for (int n = 1; n <= w.pruefung.maxFinishedRun; ++n)
        w.durchgaenge << QString::number(n);
    return w;
}

TPerformanceAnalyse::TPerformanceAnalyse(const TPerformanceKontext &k, QWidget *parent) : QDialog(parent), m_k(k)
{
    setWindowTitle(PerformanceCaption());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_wahl = LoadPerformanceWahl(k);

    auto *grid = new QGridLayout(this);
    // The dialog keeps to the size its layout asks for, so it shrinks when the split rows are
    // hidden below.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    auto combo = [this](const QString &label, QLabel *&lbl, QComboBox *&cbb) {
        cbb = new QComboBox(this);
        lbl = new QLabel(label, this);
        lbl->setBuddy(cbb);
    };
    combo(tr("&Durchgang:"), lblDurchgang, cbbDurchgang);
    combo(tr("&Gruppierung nach:"), lblGruppierung, cbbGruppierung);
    // Digits only, and at most six of them, so a typed length fits an int. The empty text stays
    // allowed and means unknown.
    auto *digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    auto edit = [this, digits](const QString &label, QLabel *&lbl, QLineEdit *&edt, QLabel *&einheit) {
        edt = new QLineEdit(this);
        edt->setValidator(digits);
        edt->setMaxLength(6);
        lbl = new QLabel(label, this);
        lbl->setBuddy(edt);
        einheit = new QLabel(QStringLiteral("m"), this);
        // The text is rewritten in its stored form as soon as editing ends: "007" becomes "7" and
        // "0" becomes empty.
        connect(edt, &QLineEdit::editingFinished, edt, [edt] { edt->setText(NormalizeLength(edt->text())); });
    };
    edit(tr("Strecke Start-Zw&1:"), lblS1, edtS1, lblS1m);
    edit(tr("Strecke Start-Zw&2:"), lblS2, edtS2, lblS2m);
    edit(tr("Strecke Start-&Ziel:"), lblSZ, edtSZ, lblSZm);
    chkSetzeZw2 = new QCheckBox(tr("Zw1 als Zw2 &werten"), this);
    btnSave = new QPushButton(tr("Weiter (F2)"), this);
    QFont bold = btnSave->font();
    bold.setBold(true);
    btnSave->setFont(bold);
    // Without autoDefault, Enter in a field does not press a button by itself; the keys are left
    // to keyPressEvent.
    btnSave->setAutoDefault(false);
    btnCancel = new QPushButton(tr("Abbrechen (Esc)"), this);
    btnCancel->setAutoDefault(false);

    grid->addWidget(lblDurchgang, 0, 0);
    grid->addWidget(cbbDurchgang, 0, 1, 1, 3);
    grid->addWidget(lblGruppierung, 1, 0);
    grid->addWidget(cbbGruppierung, 1, 1, 1, 3);
    int row = 2;
    for (auto [l, e, m] : {std::tuple<QLabel *, QLineEdit *, QLabel *>{lblS1, edtS1, lblS1m},
                           {lblS2, edtS2, lblS2m},
                           {lblSZ, edtSZ, lblSZm}}) {
        grid->addWidget(l, row, 0);
        grid->addWidget(e, row, 1, 1, 2);
        grid->addWidget(m, row, 3);
        ++row;
    }
    grid->addWidget(chkSetzeZw2, row++, 1, 1, 3);
    grid->addWidget(btnSave, row, 1);
    grid->addWidget(btnCancel, row, 2, 1, 2);

    cbbDurchgang->addItems(m_wahl.durchgaenge);
    cbbDurchgang->setCurrentIndex(m_wahl.durchgaenge.isEmpty() ? -1 : 0);
    FillGruppierungCombo(cbbGruppierung, m_wahl.gruppierungen, m_wahl.gruppierung);
    for (QWidget *w : {static_cast<QWidget *>(lblS1), static_cast<QWidget *>(edtS1), static_cast<QWidget *>(lblS1m),
                       static_cast<QWidget *>(lblS2), static_cast<QWidget *>(edtS2), static_cast<QWidget *>(lblS2m),
                       static_cast<QWidget *>(chkSetzeZw2)})
        w->setVisible(k.zwischenzeiten);
    // setText does not ask the validator, so stored text that is no length has to be turned into
    // an empty one first.
    edtS1->setText(NormalizeLength(k.s1));
    edtS2->setText(NormalizeLength(k.s2));
    edtSZ->setText(NormalizeLength(k.sz));

    connect(btnSave, &QPushButton::clicked, this, &TPerformanceAnalyse::Weiter);
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        m_result = TModalResult::Cancel;
        reject();
    });
    // The widgets are built even after failed checks; the answer is set here so that
    // RunPerformanceAnalyseDialog can return it without showing them.
    if (!m_wahl.pruefung.checksPassed)
        m_result = m_wahl.pruefung.result;
}

void TPerformanceAnalyse::Weiter()
{
    // F2 can arrive while an edit still has the focus; taking it away ends the editing there. The
    // loop then normalises all three, whichever had the focus.
    btnSave->setFocus();
    for (QLineEdit *e : {edtS1, edtS2, edtSZ})
        e->setText(NormalizeLength(e->text()));
    const int s1 = LengthValue(edtS1->text());
    const int s2 = LengthValue(edtS2->text());
    const int sz = LengthValue(edtSZ->text());
    // Hidden edits still count: their stored lengths belong to the course.
    if (!LengthsPlausible(s1, s2, sz)) {
        UserDialogs::message(LaengenNichtPlausibel(), UserDialogs::Icon::Warning, UserDialogs::Ok);
        edtSZ->setFocus();
        return;
    }
    if (m_k.bewerb) {
        TDisziplin &dz = m_k.bewerb->disziplin[DisziplinSlot(m_k.rangliste.pruef.disziplin)];
        // The items are set before the write so that it finds the new values.
        dz.SetListenkopfItem(LkStreckeS1, edtS1->text());
        dz.SetListenkopfItem(LkStreckeS2, edtS2->text());
        dz.SetListenkopfItem(LkStreckeSZ, edtSZ->text());
        const TBefehlsKontext schreiben{m_k.bewerb, m_k.rangliste.dm};
        try {
            // A read-only file keeps the lengths for this print, in memory.
            if (!schreiben.NurLesen())
                m_k.bewerb->WriteData(schreiben);
        } catch (const std::exception &) {
            // Shown by the write; the dialog stays for another try or a cancel.
            return;
        }
    }
    m_auswahl.laengen = SectionLengths(s1, s2, sz);
    // An empty combo gives an empty text and so 0, which is the case when no run is finished.
    const int durchgang = cbbDurchgang->currentText().trimmed().toInt();
    if (durchgang == 0 || durchgang > MaxFinishedRun()) {
        // With no finished run the question is about run 1; max keeps the number from falling
        // below that.
        if (FrageAusscheidung(std::max(1, MaxFinishedRun() + 1))) {
            m_result = TModalResult::Retry;
            done(QDialog::Rejected);
        } else {
            cbbDurchgang->setFocus();
        }
        return;
    }
    // Earlier returns can leave m_auswahl partly filled, which is why it counts only after Yes.
    m_auswahl.durchgang = durchgang;
    m_auswahl.gruppierung = GewaehlteGruppierung(cbbGruppierung).value_or(TGruppierung::Keine);
    m_auswahl.setzeZw2 = chkSetzeZw2->isChecked();
    m_result = TModalResult::Yes;
    accept();
}

void TPerformanceAnalyse::keyPressEvent(QKeyEvent *event)
{
    // Keys not handled here go on to QDialog, where Esc rejects; m_result then still holds the
    // Cancel it started with.
    if (!HandleDialogKey(this, event, focusWidget(), SaveOrCancelKeys(this, btnSave, m_result)))
        QDialog::keyPressEvent(event);
}

TModalResult RunPerformanceAnalyseDialog(const TPerformanceKontext &k, TPerformanceAuswahl &a, QWidget *parent)
{
    TPerformanceAnalyse dlg(k, parent);
    if (!dlg.ChecksPassed())
        return dlg.Result();
    dlg.exec();
    // On any other answer `a` stays untouched, so the caller's earlier choices survive a cancel.
    if (dlg.Result() == TModalResult::Yes)
        a = dlg.Auswahl();
    return dlg.Result();
}
