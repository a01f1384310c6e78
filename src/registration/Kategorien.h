#pragma once
// The categories of the open competition file (tblKategorie: a one-character code, A to Z or 0 to
// 9, a name and the start order): the list the categories dialog edits in memory, its save, and
// the dialog. A participant's sex and a class's category hold the code; a changed code reaches
// both through the file's cascading keys when the dialog saves.
#include "core/DM1Unit.h"
#include "registration/GKReihenfolge.h"
#include "registration/StammAbgleich.h"

#include <QDialog>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

// Edit states of a category.
enum TKatStatus : quint8 { KatGespeichert = 0, KatNeu = 1, KatGeloescht = 2 };

struct _TKategorie {
    QString kat;     // the code as edited
    QString kat_alt; // the code in the file, which finds the row
    QString name;
    double sortpos = 0;
};

struct TKategorie : _TKategorie {
    quint8 status = KatGespeichert;
    // The row in the file: its rowid stays when either PC changes the code.
    qint64 rowid = 0;
    QVariantList geladen; // code, name and position as loaded
    TZeilenEntscheid entscheid;
};

struct TKatAntwort {
    enum Feld { Keins, Name, Kategorie };
    bool ok = true;
    QString message;
    Feld feld = Keins;
};

class TKategorienListe {
public:
    // The rows by position. Throws EDatabaseError.
    void Load(const QSqlDatabase &db);

    // Not deleted: by position, then by name without regard to case.
    std::vector<TKategorie *> InOrder() const;

    // The first free code, letters before digits, named "Kategorie N"; null when all 36 codes are
    // taken (deleted ones count).
    TKategorie *New();
    // Empty when done, else why not (participants or classes still use the stored code).
    QString Delete(const QSqlDatabase &db, TKategorie *kategorie);
    // Name first, then code; a refused name skips the code.
    TKatAntwort Apply(TKategorie *kategorie, const QString &name, const QString &code);

    std::vector<TGKEntry> Entries();

    // Writes back what this user changed, in one change of its own (no transaction may be open),
    // each row settled against the file as it is now (see TGruppenBaum::Save): deleted rows first,
    // then the changed fields of each row in list order; a changed code is carried into
    // participants and classes by the file's keys. False when nothing was written (the error
    // reported).
    bool Save(const QSqlDatabase &db, const DbChangeOptions &options = {});
    // The save's steps, for the tests.
    TStammStand Stand(const QSqlDatabase &db) const;
    void Abgleichen(const TStammStand &stand);
    void Schreiben(const QSqlDatabase &db) const;

    // Who uses the stored code: "Nachname Vorname" of participants, "Klasse name" of classes.
    static QStringList Usage(const QSqlDatabase &db, const QString &code);

    std::vector<std::unique_ptr<TKategorie>> FCategories;
    bool FChanged = false;
};

// The one character a code field accepts: a letter (made upper case) or a digit; null otherwise.
QChar KategorieZeichen(QChar typed);

class TFormKategorien : public QDialog {
    Q_OBJECT
public:
    // Works on the open competition's file.
    TFormKategorien(const QSqlDatabase &db, QWidget *parent = nullptr);

    TKategorienListe &Daten() { return m_daten; }

    // Leaving a field; false when the edit was refused (the field has the focus again).
    bool ApplyEdits();
    void btnNeueKategorieClick();
    void btnDeleteClick();
    void btnReihenfolgeKtClick();
    void btnSaveClick();
    void btnCancelClick();
    // F2: applies the field being left, then saves.
    void SaveIfValid();

    TKategorie *Selected() const;
    void Select(const TKategorie *kategorie);

    // The codes the save renamed in the file, old to new; empty when nothing was saved.
    QHash<QString, QString> Umbenannt() const { return m_umbenannt; }

    QListWidget *lv = nullptr;
    QLineEdit *edtKategorie = nullptr;
    QLineEdit *edtName = nullptr;
    QLabel *lblName = nullptr;
    QListWidget *lb = nullptr;
    QPushButton *btnNeueKategorie = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnReihenfolgeKt = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override;

private:
    void Refill(const TKategorie *select);
    void lvChange();
    void LoadUsage();

    QSqlDatabase m_db;
    TKategorienListe m_daten;
    const TKategorie *m_shown = nullptr;
    bool m_reverting = false;
    bool m_applying = false;
    bool m_inSelectionChange = false;
    QHash<QString, QString> m_umbenannt;
};
