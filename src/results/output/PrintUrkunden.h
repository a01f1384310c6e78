#pragma once
// Certificates: one page per ranked participant of the current discipline, up to a number of
// ranks per group, on preprinted paper; or the same rows as a tab-separated file. With runs not
// yet complete they come from the start list (names without ranks). The dialog's checks and
// field rules are plain functions; the dialog (UrkundenDialog.h) only shows them.
#include "core/ResourceStrings.h"
#include "core/Services.h"
#include "platform/report/ReportConnection.h"
#include "results/output/PrintRangliste.h"
#include "results/output/RanglisteDialog.h"
#include "timing/Startliste.h"

#include <QSqlDatabase>
#include <QStringList>

#include <optional>

class TBewerb;

inline QString UrkundenCaption() { return LoadStr(Msg::DlgUrkunden); }
inline const QString WieGruppierungText = QStringLiteral("wie Gruppierung");

// What the certificate dialog reads of the command's competition.
struct TUrkundenKontext {
    TRanglisteKontext rangliste; // its checks run in certificate mode
    int anzahl = 10;             // CertificateCount
    double xOffset = 0;          // CertificateXOffset, cm
    double yOffset = 2;          // CertificateYOffset, cm
    QString unterzeichnet;       // list-header items 55 and 56
    QString funktion;
    TBewerb *bewerb = nullptr; // takes a changed signer; none: nothing is stored there
    QString datenVerzeichnis;  // where the export's file dialog opens
    // Take count and offsets after Yes, written to `iniFile`; none: they are not stored.
    TSettings *settings = nullptr;
    QString iniFile;
};

// Of the context's competition and discipline (the competition must be there).
TUrkundenKontext UrkundenKontextAus(const TBefehlsKontext &c);

// The last run (1-based) found complete, -1 when none: run n is complete when it has a result
// row for every active participant not out before it (in the best-run types: not a non-starter
// of run 1 from run 2 on).
int LetzterKompletterLauf(const QSqlDatabase &db, int typ, int disziplin, int durchgaenge, int aktive);

// The creation of the dialog: its checks (messages and the question shown) and what it opens with.
struct TUrkundenWahl {
    bool ready = false;
    TModalResult result = TModalResult::None; // No or Retry when not ready
    bool vonStartliste = false;
    int letzterKompletterLauf = -1;
    std::vector<TGruppierung> gruppierungen; // without "Verein"
    TGruppierung gruppierung = TGruppierung::Keine;
    // None ("wie Gruppierung") in place of the first grouping.
    std::vector<std::optional<TGruppierung>> sortierungen;
    std::optional<TGruppierung> sortierung;
};

TUrkundenWahl LoadUrkundenWahl(const TUrkundenKontext &k);

// "Weiter (F2)" is offered for every grouping but teams.
bool UrkundenWeiterMoeglich(std::optional<TGruppierung> gruppierung);
// The count field on leaving: the integer, or nothing (the previous value is shown again).
std::optional<int> UrkundenAnzahlAus(const QString &text);
// An offset field on leaving: "." or "," as decimal separator, rounded to hundredths (halves to
// the even one); nothing for a text that is no number.
std::optional<double> UrkundenVersatzAus(const QString &text);
QString UrkundenVersatzText(double cm);
// The export's proposed file: the discipline's name (or the competition file's without extension)
// as a safe file name, with ".txt".
QString UrkundenExportDateiname(const QString &bewerbsbezeichnung, const QString &bewerbsdatei);

// HDR1, HDR3 of the grouping ("Klasse:  ", seven blanks; "Gruppe:  "; nothing).
std::pair<QString, QString> UrkundenGruppenKopf(TGruppierung gruppierung);

// What the dialog answered with Yes.
struct TUrkundenAuswahl {
    bool vonStartliste = false;
    TGruppierung gruppierung = TGruppierung::Keine;
    std::optional<TGruppierung> sortierung; // none: in the order of the grouping
    int anzahl = 10;
    double xOffset = 0;
    double yOffset = 2;
    QString exportDatei; // set: write the file instead of printing
};

// "rvcxnUrkunden" over a ranking or a start list (neither owned). A ranking's rows stop at the
// first unclassified entry; an entry gets a certificate when its rank after ties is within the
// count, so both racers tied on the last counted rank get one.
class TUrkundenVerbindung : public Rpt::ReportConnection {
public:
    TUrkundenVerbindung(const TRanglisteErgebnis &r, TRanglisteDruck d, int anzahl);
    explicit TUrkundenVerbindung(const TStartlisteList &list);

    int Zeile = 0;

private:
    const TRanglisteErgebnis *m_r = nullptr;
    const TStartlisteList *m_list = nullptr;
    TRanglisteDruck m_d;
    int m_anzahl = 0;
    int m_teamAnker = 0;
};

// The certificates' ranking: built with the sort grouping, then with the grouping, ties filled,
// re-sorted by the first list's groups.
TRanglisteErgebnis BuildUrkundenRangliste(const TBefehlsKontext &c, const TUrkundenAuswahl &a,
                                          const TRanglisteBuilder &build);
// The certificates' start list, built the same two ways.
std::unique_ptr<TStartlisteList> BuildUrkundenStartliste(const TBefehlsKontext &c, const TUrkundenAuswahl &a);

// Builds the rows for the context's discipline and prints them through "rptUrkunden" or writes
// the export file. false when nothing came out (set-up cancelled, file not written: the error
// shown); database and report errors are thrown.
bool PrintUrkunden(const TBefehlsKontext &c, const TUrkundenAuswahl &a, const TRanglisteBuilder &build,
                   Rpt::ReportProject &project = ravReport());
