#pragma once
// Taking participants out of the current discipline by their ID number (tblTeilnehmer.id): the
// look-up, the deactivation of one number or of a typed or pasted list of numbers, and the modal
// dialog "Teilnehmer deaktivieren nach IDNr".
//
// Only the discipline's takes-part column changes (AktivColumns); its name comes from that table,
// every id is bound.
#include <QDialog>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// A row of the dialog's list: what it shows of a participant. Registration's own small type
// rather than race timing's start-list entry, of which only these fields were ever used.
struct TDeaktivPerson {
    int id = 0;
    QString nation;
    QString code;
    QString nachname;
    QString vorname;
};

// Those who do not, ordered by nation, surname, first name and id.
std::vector<TDeaktivPerson> DeaktivierteTeilnehmer(const QSqlDatabase &db, int disziplin);

struct TIdSuche {
    bool gefunden = false;
    bool aktiv = false;
    TDeaktivPerson person;
};
TIdSuche SucheTeilnehmerNachId(const QSqlDatabase &db, int disziplin, int id);

// A list of ID numbers as typed or pasted: numbers separated by blanks, commas, semicolons or line
// ends; a repeated number counts once, in the place it first stands. Anything else (letters, a
// sign, a number of more than five digits, 0) lands in `ungueltig` as written.
struct TIdListe {
    QList<int> ids;
    QStringList ungueltig;
};
TIdListe ParseIdListe(const QString &text);

struct TDeaktivierung {
    QList<int> deaktiviert;    // were taking part, now not
    QList<int> bereitsInaktiv; // known, not taking part before
    QList<int> unbekannt;      // no such participant; nothing done for them
};
// Which of the ids are unknown, already out, or would be taken out; changes nothing.
TDeaktivierung PruefeIdListe(const QSqlDatabase &db, int disziplin, const QList<int> &ids);
// Takes every known id out of the discipline, in one transaction: all of them or, on an error,
// none. Throws EDatabaseError.
TDeaktivierung DeaktiviereIdListe(const QSqlDatabase &db, int disziplin, const QList<int> &ids);

class TDeaktivierenNachID : public QDialog {
    Q_OBJECT
public:
    // Refuses (Refused() true, the message shown) when nobody takes part in the discipline.
    TDeaktivierenNachID(const QSqlDatabase &db, int disziplin, QWidget *parent = nullptr);

    bool Refused() const { return m_refused; }
    const std::vector<TDeaktivPerson> &Personen() const { return FPersonen; }
    int IdNr() const { return FIdNr; }

    // Looks the ID field up (what leaving it does).
    void edtIDNrExit();
    // Deactivates the participant shown, or the list typed into the ID field.
    void btnLoeschenClick();

    QTableWidget *lvOnline;
    QLineEdit *edtIDNr;
    QLineEdit *edtNation;
    QLineEdit *edtCode;
    QLineEdit *edtName;
    QPushButton *btnLoeschen;
    QPushButton *btnCancel;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ClearFields();
    void AddRow(const TDeaktivPerson &p);
    bool DeaktiviereListe(const TIdListe &liste);
    void FocusList();

    QSqlDatabase m_db;
    int m_disziplin;
    bool m_refused = false;
    std::vector<TDeaktivPerson> FPersonen;
    int FIdNr = 0;
    TDeaktivPerson m_gefunden;
};
