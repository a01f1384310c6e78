/*
 * Asks how the certificates are to be printed or exported, stores the choice and starts the
 * output. TUrkunden opens only if LoadUrkundenWahl reports it ready; otherwise its result goes
 * straight back to the caller. Weiter is the one way to a Yes: it checks the fields, fills
 * m_auswahl, stores it through StoreUrkundenWahl and only then closes. Exportieren picks a file
 * first and then takes the same way. RunUrkundenCommand repeats the dialog for as long as the
 * answer is Retry.
 */
#include "results/output/UrkundenDialog.h"

#include "core/BewerbUnit.h"
#include "core/BefehlsKontext.h"
#include "core/ErrorText.h"
#include "core/GlobalVars.h"
#include "core/ListUtils.h"
#include "core/Services.h"
#include "core/ResourceStrings.h"
#include "core/Settings.h"
#include "core/ui/DialogKeys.h"
#include "core/ui/GruppierungCombo.h"
#include "platform/UserDialogs.h"
#include "results/output/Listenkopf.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include <algorithm>

// Stores the number and offsets in the settings file first, then the signer and function in the
// competition. Returns false as soon as one part fails; settings already written stay so if the
// second part then fails.
bool StoreUrkundenWahl(const TUrkundenAuswahl &a, TSettings *settings, const QString &iniFile, TBewerb *b, TDM1 *dm,
                       int disziplin, const QString &unterzeichnet, const QString &funktion)
{
    // Each change is made on a copy and taken only once its file holds it: a value kept in memory
    // after a failed write would be printed, and saved unasked by the next save of anything.
    if (settings) {
        TSettings neu = *settings;
        neu.CertificateCount = a.anzahl;
        neu.CertificateXOffset = a.xOffset;
        neu.CertificateYOffset = a.yOffset;
        try {
            IniFile ini(iniFile);
            WriteSettings(neu, ini, QStringLiteral("CERTIFICATE"));
            ini.UpdateFile();
        } catch (const std::exception &e) {
            UserDialogs::showError(MessageOf(e));
            return false;
        }
        *settings = neu;
    }
    // Without a competition there is no place for the signer and function, and that counts as
    // success.
    if (!b)
        return true;
    const TDisziplin &dz = b->disziplin[DisziplinSlot(disziplin)];
    const QString u = unterzeichnet.trimmed(), f = funktion.trimmed();
    // Items 55 and 56 hold the signer and the function. The comparison uses the trimmed texts, so
    // a blank typed at the end does not cause the competition to be saved.
    if (u == dz.ListenkopfItem(55) && f == dz.ListenkopfItem(56))
        return true;
    return SpeichereAufKopie(*b, TBefehlsKontext{b, dm}, [&](TBewerb &neu) {
        // The discipline is looked up again in neu, because dz refers to the competition in memory
        // and not to the copy being saved.
        TDisziplin &nd = neu.disziplin[DisziplinSlot(disziplin)];
        nd.SetListenkopfItem(55, u);
        nd.SetListenkopfItem(56, f);
    });
}

TUrkunden::TUrkunden(const TUrkundenKontext &k, QWidget *parent)
    : QDialog(parent), m_k(k), m_anzahl(k.anzahl), m_xOffset(k.xOffset), m_yOffset(k.yOffset)
{
    setWindowTitle(UrkundenCaption());
    m_wahl = LoadUrkundenWahl(k);
    // A ready dialog starts with Cancel, so closing it by the title bar counts as cancelled.
    // Otherwise the loaded result is kept for RunUrkundenDialog.
    m_result = m_wahl.ready ? TModalResult::Cancel : m_wahl.result;

    auto *grid = new QGridLayout(this);
    auto label = [this](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    // The pattern only limits the characters that can be typed: "1,,2" passes it. Whether the text
    // is a number is decided when the field is left.
    auto edit = [this](const QString &pattern) {
        auto *e = new QLineEdit(this);
        e->setMaxLength(5);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), e));
        return e;
    };
    cbbGruppierung = new QComboBox(this);
    cbbSortierung = new QComboBox(this);
    edtAnzahl = edit(QStringLiteral("[0-9]*"));
    edtUnterzeichnet = new QLineEdit(this);
    edtFunktion = new QLineEdit(this);
    edtHoriz = edit(QStringLiteral("[0-9.,]*"));
    edtVert = edit(QStringLiteral("[0-9.,]*"));
    lblAnzahl = label(tr("&Anzahl Ränge:"), edtAnzahl);
    lblAnzahl2 = new QLabel(tr("(pro Gruppierung)"), this);
    lblVonStartliste =
        new QLabel(tr("Achtung: Die Ausgabe erfolgt mit Startlistendaten\n(ohne Ränge und Resultate)"), this);
    QPalette rot = lblVonStartliste->palette();
    rot.setColor(QPalette::WindowText, Qt::red);
    lblVonStartliste->setPalette(rot);

    // Only the last widget of a line raises row, so those before it share the same grid row.
    int row = 0;
    grid->addWidget(label(tr("&Gruppierung nach:"), cbbGruppierung), row, 0);
    grid->addWidget(cbbGruppierung, row++, 1, 1, 2);
    grid->addWidget(label(tr("&Sortierung nach:"), cbbSortierung), row, 0);
    grid->addWidget(cbbSortierung, row++, 1, 1, 2);
    grid->addWidget(lblAnzahl, row, 0);
    grid->addWidget(edtAnzahl, row, 1);
    grid->addWidget(lblAnzahl2, row++, 2);
    grid->addWidget(lblVonStartliste, row++, 0, 1, 3);
    grid->addWidget(label(tr("&Unterzeichnet:"), edtUnterzeichnet), row, 0);
    grid->addWidget(edtUnterzeichnet, row++, 1, 1, 2);
    grid->addWidget(label(tr("&Funktion:"), edtFunktion), row, 0);
    grid->addWidget(edtFunktion, row++, 1, 1, 2);
    grid->addWidget(label(tr("Versatz &horizontal:"), edtHoriz), row, 0);
    grid->addWidget(edtHoriz, row++, 1);
    grid->addWidget(label(tr("Versatz &vertikal:"), edtVert), row, 0);
    grid->addWidget(edtVert, row++, 1);

    btnSave = new QPushButton(tr("Weiter (F2)"), this);
    QFont bold = btnSave->font();
    bold.setBold(true);
    btnSave->setFont(bold);
    btnExport = new QPushButton(tr("Export... (F10)"), this);
    btnCancel = new QPushButton(tr("Abbrechen (Esc)"), this);
    for (QPushButton *b : {btnSave, btnExport, btnCancel})
        b->setAutoDefault(false);
    grid->addWidget(btnSave, row, 0);
    grid->addWidget(btnExport, row, 1);
    grid->addWidget(btnCancel, row, 2);

    FillGruppierungCombo(cbbGruppierung, m_wahl.gruppierungen, m_wahl.gruppierung);
    // A preset grouping that is not on offer leaves the combo without a selection; the first entry
    // is taken then.
    if (cbbGruppierung->currentIndex() < 0 && cbbGruppierung->count() > 0)
        cbbGruppierung->setCurrentIndex(0);
    int sortierung = 0;
    for (const std::optional<TGruppierung> &s : m_wahl.sortierungen) {
        // Before addItem, count() is the index the new item will get: with two items present, the
        // third becomes index 2. If nothing matches, index 0 stays selected.
        if (s == m_wahl.sortierung)
            sortierung = cbbSortierung->count();
        // An empty value means sorting as grouped and is kept as -1 in the item data; Weiter turns
        // it back.
        cbbSortierung->addItem(s ? GruppierungText(*s) : WieGruppierungText, s ? int(*s) : -1);
    }
    cbbSortierung->setCurrentIndex(cbbSortierung->count() > 0 ? sortierung : -1);
    edtAnzahl->setText(QString::number(m_anzahl));
    edtUnterzeichnet->setText(k.unterzeichnet);
    edtFunktion->setText(k.funktion);
    edtHoriz->setText(UrkundenVersatzText(m_xOffset));
    edtVert->setText(UrkundenVersatzText(m_yOffset));

    // A start list has no ranks, so their number is hidden and the red note shown. FelderPruefen
    // skips the hidden field for the same reason.
    lblAnzahl->setVisible(!m_wahl.vonStartliste);
    lblAnzahl2->setVisible(!m_wahl.vonStartliste);
    edtAnzahl->setVisible(!m_wahl.vonStartliste);
    lblVonStartliste->setVisible(m_wahl.vonStartliste);

    // Connected only after the combos are filled, so filling them does not call Aktualisieren; the
    // call at the end sets the first state.
    connect(cbbGruppierung, &QComboBox::currentIndexChanged, this, [this] { Aktualisieren(); });
    connect(cbbSortierung, &QComboBox::currentIndexChanged, this, [this] { Aktualisieren(); });
    connect(edtAnzahl, &QLineEdit::editingFinished, this, [this] { AnzahlVerlassen(); });
    connect(edtHoriz, &QLineEdit::editingFinished, this, [this] { VersatzVerlassen(edtHoriz, m_xOffset); });
    connect(edtVert, &QLineEdit::editingFinished, this, [this] { VersatzVerlassen(edtVert, m_yOffset); });
    connect(btnSave, &QPushButton::clicked, this, &TUrkunden::Weiter);
    connect(btnExport, &QPushButton::clicked, this, &TUrkunden::Exportieren);
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        m_result = TModalResult::Cancel;
        reject();
    });
    Aktualisieren();
}

// The enabled state of btnSave is also the condition that Weiter, Exportieren and the save key
// test, so it must be renewed whenever the grouping changes.
void TUrkunden::Aktualisieren() { btnSave->setEnabled(UrkundenWeiterMoeglich(GewaehlteGruppierung(cbbGruppierung))); }

bool TUrkunden::AnzahlVerlassen()
{
    if (const std::optional<int> n = UrkundenAnzahlAus(edtAnzahl->text())) {
        m_anzahl = *n;
        return true;
    }
    // A refused text is replaced by the last accepted number: with m_anzahl at 3, the field shows
    // 3 again.
    edtAnzahl->setText(QString::number(m_anzahl));
    edtAnzahl->setFocus();
    return false;
}

// Unlike the number of ranks, a refused offset stays in the field to be corrected, and wert keeps
// its value. An accepted one is written back in the usual form. wert is m_xOffset or m_yOffset
// itself.
bool TUrkunden::VersatzVerlassen(QLineEdit *edit, double &wert)
{
    const std::optional<double> v = UrkundenVersatzAus(edit->text());
    if (!v) {
        edit->setFocus();
        return false;
    }
    wert = *v;
    edit->setText(UrkundenVersatzText(wert));
    return true;
}

bool TUrkunden::FelderPruefen()
{
    // Every field is read as if it were being left, so that a refused text stops the button.
    if (!m_wahl.vonStartliste && !AnzahlVerlassen())
        return false;
    // The vertical offset is read only if the horizontal one was accepted, so the focus stays on
    // the first refused field.
    return VersatzVerlassen(edtHoriz, m_xOffset) && VersatzVerlassen(edtVert, m_yOffset);
}

void TUrkunden::Weiter()
{
    if (!btnSave->isEnabled() || !FelderPruefen())
        return;
    m_auswahl.vonStartliste = m_wahl.vonStartliste;
    m_auswahl.gruppierung = GewaehlteGruppierung(cbbGruppierung).value_or(TGruppierung::Keine);
    // Without a selected item the data is invalid, and toInt() would make it 0, which is a
    // grouping value and not "none". So -1 is used, and the next line makes that an empty value.
    const int sortierung = cbbSortierung->currentData().isValid() ? cbbSortierung->currentData().toInt() : -1;
    m_auswahl.sortierung = sortierung >= 0 ? std::optional(TGruppierung(sortierung)) : std::nullopt;
    m_auswahl.anzahl = m_anzahl;
    m_auswahl.xOffset = m_xOffset;
    m_auswahl.yOffset = m_yOffset;
    // Empty means printing; Exportieren sets the path just before it calls Weiter.
    m_auswahl.exportDatei = m_exportDatei;
    // A failed save keeps the dialog open with the fields as typed.
    if (!StoreUrkundenWahl(m_auswahl, m_k.settings, m_k.iniFile, m_k.bewerb, m_k.rangliste.dm,
                           m_k.rangliste.pruef.disziplin, edtUnterzeichnet->text(), edtFunktion->text()))
        return;
    // Set only after the save, so Result() cannot be Yes with a choice that was not stored.
    m_result = TModalResult::Yes;
    accept();
}

void TUrkunden::Exportieren()
{
    if (!btnSave->isEnabled())
        return;
    UserDialogs::FileRequest req;
    req.kind = UserDialogs::FileRequest::Save;
    req.caption = LoadStr(Msg::DlgExportierenAls);
    req.directory = m_k.datenVerzeichnis;
    const TBewerb *b = m_k.bewerb;
    // Without a competition the suggested name is made from empty texts instead.
    const TDisziplin *dz = b ? &b->disziplin[DisziplinSlot(m_k.rangliste.pruef.disziplin)] : nullptr;
    req.fileName = UrkundenExportDateiname(dz ? dz->bewerbsbezeichnung : QString(), b ? b->datei : QString());
    req.filter = LoadStr(Msg::FilterUrkundenexport);
    req.defaultSuffix = QStringLiteral("txt");
    req.confirmOverwrite = true;
    const QString datei = UserDialogs::getSaveFileName(req);
    if (datei.isEmpty())
        return;
    // The path has to be set before Weiter, which copies it into the choice. If Weiter stops at a
    // field or a failed save, it is cleared again; otherwise a later "Weiter" would export instead
    // of print.
    m_exportDatei = datei;
    Weiter();
    if (m_result != TModalResult::Yes)
        m_exportDatei.clear();
}

void TUrkunden::keyPressEvent(QKeyEvent *event)
{
    const TDialogKeys keys{.save =
                               [this] {
                                   // The save key goes through the button, so it does nothing
                                   // while the grouping does not allow going on.
                                   if (btnSave->isEnabled())
                                       btnSave->click();
                               },
                           .cancel =
                               [this] {
                                   m_result = TModalResult::Cancel;
                                   reject();
                               }};
    if (HandleDialogKey(this, event, focusWidget(), keys))
        return;
    const bool plain = (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
    if (event->key() == Qt::Key_F10 && plain) {
        btnExport->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The caller's choice is changed only on Yes. A dialog that is not ready is never shown, and its
// result tells the caller why.
TModalResult RunUrkundenDialog(const TUrkundenKontext &k, TUrkundenAuswahl &a, QWidget *parent)
{
    TUrkunden dlg(k, parent);
    if (!dlg.Ready())
        return dlg.Result();
    dlg.exec();
    if (dlg.Result() == TModalResult::Yes)
        a = dlg.Auswahl();
    return dlg.Result();
}

void RunUrkundenCommand(const TRanglisteBuilder &build, QWidget *parent, Rpt::ReportProject &project)
{
    const TBefehlsKontext c = CurrentBefehlsKontext();
    if (!c.bewerb || !c.dm || !build)
        return;
    try {
        for (;;) {
            TUrkundenAuswahl a;
            // The context and the choice are built anew in each round, so after a Retry the dialog
            // works with what the eliminations have changed.
            TUrkundenKontext k = UrkundenKontextAus(c);
            // The global settings are passed by address because StoreUrkundenWahl writes the
            // accepted values back to them.
            k.settings = &Settings;
            k.iniFile = IniFileName;
            const TModalResult res = RunUrkundenDialog(k, a, parent);
            // Retry sends the user to the eliminations first and then asks again.
            if (res == TModalResult::Retry) {
                if (TTimingServices *timing = TimingServices())
                    timing->ShowAusscheidung();
                continue;
            }
            // EnsureListHeader is called only after a Yes, and a true result from it ends the
            // command before anything is printed.
            if (res != TModalResult::Yes || EnsureListHeader(c))
                return;
            PrintUrkunden(c, a, build, project);
            return;
        }
    } catch (const std::exception &e) {
        // Errors from loading, from the dialog and from printing all end up here and end the loop
        // as well.
        UserDialogs::showError(MessageOf(e));
    }
}
