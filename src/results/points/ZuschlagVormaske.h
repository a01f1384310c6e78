#pragma once
// The penalty dialog of one points group: category adder and Z-value (first pass of a FIS group)
// or the calculated and the applied penalty, kept per discipline and group in tblZuschlag of the
// competition file, so that a penalty changed by hand survives the next calculation.
#include "results/output/ListenkopfDialog.h"

#include <QChar>
#include <QSqlDatabase>
#include <QString>

#include <exception>
#include <optional>
#include <utility>

class QLabel;
class QLineEdit;

// --- tblZuschlag ------------------------------------------------------------------------------

// The columns the dialog reads and writes: "berechnet", "angewandt", "katadder", "zvalue".
bool IsZuschlagSpalte(const QString &column);

// One stored value of (disziplin, gruppe); `def` when there is no row or the value is NULL.
// Throws EDatabaseError, also for a column outside the four.
double ZuschlagGetValue(const QSqlDatabase &db, int disziplin, const QString &gruppe, const QString &column,
                        double def);
// Stores one value, creating the row (other columns NULL) on the first store of its key.
// No transaction of its own; throws EDatabaseError as above.
void ZuschlagSetValue(const QSqlDatabase &db, int disziplin, const QString &gruppe, const QString &column,
                      double value);

// --- the rules of the dialog --------------------------------------------------------------------

// The applied penalty to start with: the stored one while the calculation gives what it gave
// before, or when it had been changed by hand; else the new calculation's.
double AngewandterZuschlag(double neuBerechnet, double neuAngewandt, double gespBerechnet, double gespAngewandt);

// The two values the dialog opens with: with `adderModus` the stored adder and Z-value (the
// caller's as defaults), otherwise the caller's calculated penalty and the applied one by
// AngewandterZuschlag. Throws EDatabaseError.
std::pair<double, double> ZuschlagStartwerte(const QSqlDatabase &db, int disziplin, const QString &gruppe,
                                             bool adderModus, double feld1, double feld2);
// Stores both values in the columns of the mode.
void ZuschlagSpeichern(const QSqlDatabase &db, int disziplin, const QString &gruppe, bool adderModus, double feld1,
                       double feld2);

// Hundredths, a half to the even hundredth.
double RundeHundertstel(double value);
// "%.2f" with the decimal comma; `plus` puts "+" before a value of 0 or more.
QString ZuschlagText(double value, bool plus);
// A typed value: trimmed, "," or "." as decimal point, an optional sign; rounded to hundredths.
// false when the text is not a number.
bool ParseZuschlagText(const QString &text, double &value);
// The character a key types in a field: the decimal comma for "." and ",", digits as they are,
// "+" and "-" only where `vorzeichen`; a null QChar drops the key.
QChar ZuschlagTaste(QChar c, bool vorzeichen);

// --- the dialog ---------------------------------------------------------------------------------

class TZuschlagVormaske : public TListenkopfBase {
    Q_OBJECT
public:
    // `typ` is the competition type (0 and 1 are FIS); `durchlauf` false for the first dialog of
    // a points group.
    TZuschlagVormaske(const QSqlDatabase &db, int disziplin, int typ, bool durchlauf, QWidget *parent = nullptr);

    bool AdderModus = false;
    double Feld1Wert = 0;
    double Feld2Wert = 0;
    QString GruppenName;
    // False on a read-only file: the values hold for this ranking and are not stored.
    bool Speichern = true;

    QLabel *lbl1 = nullptr;
    QLabel *lbl2 = nullptr;
    QLabel *lblHinweis = nullptr; // why no penalty was calculated; hidden when empty
    // With the adder and Z-value: the formula value they go with, and the penalty they give.
    std::optional<double> Basis;
    QLabel *lblAbzug = nullptr;
    QLabel *lblErgebnis = nullptr;
    void SetHinweis(const QString &text);
    QLineEdit *edtFeld1 = nullptr;
    QLineEdit *edtFeld2 = nullptr;
    QPushButton *btnSave = nullptr;

    // Reads the stored values into Feld1Wert and Feld2Wert (what the dialog does as it is shown).
    // Throws EDatabaseError.
    void LoadValues();
    // The error of the store on "Weiter", if any; the dialog closed nevertheless.
    std::exception_ptr SaveError() const { return m_saveError; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool LeaveControl(QWidget *w) override;
    bool Save() override;
    void CancelRequested() override { } // the calculation needs both values: no way out but "Weiter"

private:
    void ShowValues();
    void ShowErgebnis();

    QSqlDatabase m_db;
    int m_disziplin;
    bool m_saved = false;
    std::exception_ptr m_saveError;
};

// The calling protocol of the calculation: the dialog made for the group, its stored values read,
// shown modally, both values stored; gives the two values it was left with. Throws
// EDatabaseError from reading or storing.
// `basis`: with the adder and Z-value, the formula value the penalty is built on. `speichern`
// false (a read-only file): the values are given back, not stored.
std::pair<double, double> RunZuschlagVormaske(const QSqlDatabase &db, int disziplin, int typ, bool durchlauf,
                                              const QString &gruppe, double feld1, double feld2,
                                              QWidget *parent = nullptr, const QString &hinweis = QString(),
                                              std::optional<double> basis = std::nullopt, bool speichern = true);
