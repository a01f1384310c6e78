#pragma once
// The settings dialog over Torvana.ini. The dialog shows the shared settings, keeps a few held
// values that the exit checks of its fields maintain, and on "Speichern (F2)" hands what it shows
// to Einstellungen::Speichern, which changes the shared settings and writes the whole file; a
// failure of that leaves settings and file as they were.
#include "core/Settings.h"
#include "core/TimeUtils.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QValidator;
class TDeviceTypeList;

namespace Einstellungen {

// The number fields with an exit check.
enum class TZahlFeld {
    UntererAbstand,    // edtUntererAbstand: >= 0
    Hervorhebungszeit, // edtHervorhebungszeit: > 0, a 0 silently replaced
    Port,              // edtPort: empty is 0
    StaticDelay,       // edtZielanzStaticAnzeigedauer: > 0, else the setting
    FinishDelay,       // edtZielanzZielAnzeigedauer: >= 0, else the setting
    RunTimeDelay,      // edtZielanzZielLaufzeit: >= 0, else the setting
    Strecke,           // edtZielanzStrecke: >= 0, else the setting; checked on every change
};

struct TPruefung {
    int wert = 0;       // the held value afterwards (the value to show for the scoreboard fields)
    QString anzeige;    // what the field shows afterwards
    bool fokus = false; // the focus stays in the field
};

// The exit check of a field: `text` as typed, `held` the held value or, for the scoreboard
// fields, the current setting.
TPruefung PruefeZahl(TZahlFeld feld, const QString &text, int held);

// The maximum time typed as hhmmss: true and `held` set when valid (0 means no maximum).
bool PruefeMaxZeit(const QString &ziffern, double &held, TZeitGenauigkeit genauigkeit);
QString MaxZeitText(double zeit);                                  // "hh:mm:ss"
QString MaxZeitZiffern(double zeit, TZeitGenauigkeit genauigkeit); // the digits hhmmss for typing

// A character the scoreboard's information text may hold: what Windows-1252 encodes as 32 to
// 255 except 127, 159 and 239 (the scoreboard's own separators); line breaks are kept apart.
bool ZielanzZeichenErlaubt(QChar c);
// The memo's text as stored: each line followed by CR LF, characters not allowed dropped.
QString ZielanzTextAusMemo(const QString &memo);
QString MemoAusZielanzText(const QString &text);

// What the dialog shows when saving.
struct TWerte {
    QString datenverzeichnis;
    QString zeitmessgeraet;
    QString schnittstelle;
    bool anzeigetafel = false;
    int nachkommaIndex = 3; // cbbTimePrecision's item, -1 for none
    double maxZeit = 0;
    int untererAbstand = 0;
    int hervorhebungszeit = 0;
    QString proxy;
    int port = 0;
    // HTTP/URL, the online entry service's address; nullopt leaves the file's value alone.
    std::optional<QString> onlineAdresse;
    QString nennVerein;   // the sending club of entry lists, where the list header names none
    QString nennSerialNr; // its number, digits

    bool alternativeListe = false;
    bool hideLocalList = false;
    bool useZielanz = false;
    QString comZielanz;
    bool zielAnzeige = false;
    QString zielAnzeigedauer;
    QString zielLaufzeit;
    bool speedAnzeige = false;
    QString strecke;
    bool zielAlternierend = false;
    bool laufAnzeige = false;
    bool statischeAnzeige = false;
    QString staticAnzeigedauer;
    QString statischeAnzeigeMemo;
};

// The dialog's fields as the settings fill them.
TWerte Anzeige(const TSettings &settings);

enum class TErgebnis {
    Gespeichert,
    GleicheSchnittstelle, // refused before anything changed
    Fehler,               // *fehler says why; settings and file as before
};

// The data folder a typed text names: trimmed, without trailing separators.
QString GetippterOrdner(const QString &text);

// Saving: the same-port check, the three data folders, the settings taken over, the running-time
// display cleared for a device that does not support it (*laufzeitAus), the whole file written.
TErgebnis Speichern(const TWerte &werte, TSettings &settings, const TDeviceTypeList *devices,
                    const QString &iniFileName, QString *fehler, bool *laufzeitAus);

// The device information of the memo for a device name; empty when the registry does not know it.
QString GeraeteInfo(const TDeviceTypeList *devices, const QString &name, bool *known = nullptr);

} // namespace Einstellungen

class TEinstellungenForm : public QDialog {
    Q_OBJECT
public:
    // Filled from the shared settings, the device registry and the machine's serial ports.
    explicit TEinstellungenForm(QWidget *parent = nullptr);

    // What the fields show, for Einstellungen::Speichern.
    Einstellungen::TWerte Werte() const;
    // "Speichern (F2)": the question, then Einstellungen::Speichern and its messages.
    void OKClick();
    // The enabling rules of the scoreboard page.
    void ApplyEnabling();

    QTabWidget *PageControl1 = nullptr;
    QWidget *Zeiterfassung = nullptr, *Datenverzeichnis = nullptr, *Anzeige = nullptr, *Druckausgabe = nullptr,
            *ProxySettings = nullptr, *Nennliste = nullptr, *Zielanz = nullptr;
    QComboBox *cbbZeitmessgeraet = nullptr, *cbbSchnittstelle = nullptr, *cbbTimePrecision = nullptr;
    QCheckBox *chkAnzeigetafel = nullptr;
    QLineEdit *edtMaxZeit = nullptr;
    QPlainTextEdit *memoInfo = nullptr;
    QLineEdit *edtDatenverzeichnis = nullptr;
    QLineEdit *edtHervorhebungszeit = nullptr;
    QCheckBox *chkAlternativeListe = nullptr, *chkHideLocalList = nullptr;
    QLineEdit *edtUntererAbstand = nullptr;
    QComboBox *cbbEtikettenformat = nullptr;
    QLineEdit *edtProxy = nullptr, *edtPort = nullptr;
    QLineEdit *edtOnlineAdresse = nullptr;
    QLineEdit *edtNennVerein = nullptr, *edtNennSerialNr = nullptr;
    QPushButton *btnSystemSettings = nullptr;
    QCheckBox *chkUseZielanz = nullptr;
    QComboBox *cbbCOMZielanz = nullptr;
    QCheckBox *chkZielanzZielAnzeige = nullptr, *chkZielanzSpeedAnzeige = nullptr,
              *chkZielanzZielAlternierend = nullptr, *chkZielanzLaufAnzeige = nullptr, *chkStatischeAnzeige = nullptr;
    QLineEdit *edtZielanzZielAnzeigedauer = nullptr, *edtZielanzZielLaufzeit = nullptr, *edtZielanzStrecke = nullptr,
              *edtZielanzStaticAnzeigedauer = nullptr;
    QPlainTextEdit *memoStatischeAnzeige = nullptr;
    QPushButton *OK = nullptr, *Abbrechen = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void cbbZeitmessgeraetChange();
    void chkAnzeigetafelClick();
    void ExitCheck(QLineEdit *field);
    void MaxZeitExit();
    void SystemSettingsClick();

    bool m_filling = true;
    QValidator *m_maxZeitValidator = nullptr;
    double m_maxZeit = 0;
    int m_untererAbstand = 0;
    int m_hervorhebungszeit = 0;
    int m_port = 0;
    QList<QWidget *> m_staticControls, m_finishControls, m_speedControls, m_zielanzControls;
};
