#pragma once
// The work frame in which the parameters of a competition or entry list are edited (mode 2), and
// the rules behind its fields as plain functions, so that they can be checked without a window.
#include "core/BewerbUnit.h"
#include "core/ui/KeyTargetUnit.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace BewerbParameter {

// The blank of the masked edits; a typed blank becomes it, and it reads back as a blank.
inline constexpr QChar MaskBlank = u'_';

// Qt input mask of discipline d's competition number (with ";_"), empty for a free number:
// types 0 and 1 three letters in capitals, four digits, ".", three digits; types 2, 4 and 6 four
// digits followed by characters 5 to 8 of the stored number as fixed text.
QString NumberMask(const TBewerb &bewerb, int d);
// "???0000.000" for types 0 and 1 with a nation chosen, "0000" for types 2 to 7, empty otherwise.
QString EmptyNumberTemplate(int typ, bool nationChosen);
// The start of the number (blanks where nothing is filled in) matches the empty template.
bool NumberIsEmpty(int typ, bool nationChosen, const QString &number);
// The number on leaving its edit: FIS "GER  12. 5 " -> "GER0012.005", association
// "12 3DAHA" -> "1203DAHA"; other types unchanged.
QString NormalizeBewerbsnummer(int typ, const QString &number);
// The number on entering its edit; unchanged unless it matches the empty template. `nationLine`
// is the chosen line of the nation list (empty when none).
QString EnterBewerbsnummer(int typ, const QString &number, const QString &nationLine);

// Typed characters: the character to insert, or QChar() when it is refused.
QChar NameKey(QChar c);
QChar NumberKey(int typ, QChar c);
QChar DesignationKey(QChar c);
QChar DateKey(QChar c);
QChar DigitKey(QChar c);

// The name on leaving its edit: trimmed, and only the characters a name may hold.
QString CleanName(const QString &text);
// The season on leaving its edit: nothing valid gives the season of `today`, two digits get
// 2000 added; "%4d".
QString NormalizeSaison(const QString &text, double today);
// The footer-logo height on leaving its edit: at least 10; keepFocus when the typed value was
// empty or below 10.
QString NormalizeBildhoehe(const QString &text, bool &keepFocus);

// Which of the six discipline boxes may be used: K.O.-Slalom only alone, Nordic Blading only
// beside Slalom; a ticked box is always enabled.
std::array<bool, DisziplinCount> EnabledDisciplines(const std::array<bool, DisziplinCount> &ticked);

// The type the points box makes of `typ`: on turns 3, 5, 7 into 2, 4, 6, off the reverse.
int TypeByPoints(int typ, bool points);

// Types 2, 4 and 6: every number shorter than 8 characters gets the default number of a new
// record of the type, blanks as zeros. True when a number was replaced.
bool RepairBewerbsnummern(TBewerb &bewerb);

// What the save button depends on.
struct SaveInput {
    QString name;
    int typ = 0;
    bool nationChosen = false;
    std::array<bool, DisziplinCount> ticked{};
    std::array<QString, DisziplinCount> designation; // first line
    std::array<QString, DisziplinCount> number;      // as shown, blanks for unfilled positions
};
bool SaveAllowed(const SaveInput &in);

// The lines of the nation list (UTF-8, or Windows-1252 when it is none), empty lines dropped.
QStringList ReadCountries(const QString &fileName);

} // namespace BewerbParameter

class TFrameBewerb : public TKeyTarget {
    Q_OBJECT
public:
    // `bewerb` is the record edited; it is not owned and changes only by a successful save.
    // Edits context.bewerb: a new record or the open competition.
    explicit TFrameBewerb(const TFrameContext &context);
    ~TFrameBewerb() override;

    void FrameKeyDown(int &key, Qt::KeyboardModifiers shift) override;

    TBewerb *Record() const { return m_bewerb; }
    // Set after a successful save and a confirmed discard (also without a main window).
    bool CloseRequested() const { return m_closeRequested; }

    void FrameEnter();
    void LoadControls();
    void ReadControls(TBewerb &into) const;
    void SetNumberMasks(const TBewerb &from);
    void UpdateDisciplineChecks();
    void UpdateSaveButton();
    void SaveIfValid();
    void btnSaveClick();
    void btnCancelClick();
    void chkDisziplinClick(int d);
    void chkPunkteAktivClick();
    void chkFussLogoClick();

    // The text of an edit as the rules read it: a masked edit with blanks for unfilled positions.
    static QString EditText(const QLineEdit *edit);
    static void SetEditText(QLineEdit *edit, const QString &text);

    QLineEdit *edtBewerbsname = nullptr;
    QLineEdit *edtOrt = nullptr;
    QComboBox *cbbNation = nullptr;
    QLineEdit *edtSaison = nullptr;
    std::array<QCheckBox *, DisziplinCount> chkDisziplin{};
    std::array<QComboBox *, DisziplinCount> cbbDurchgaenge{};
    std::array<QLineEdit *, DisziplinCount> edtBewerbsnummer{};
    std::array<QLineEdit *, DisziplinCount> edtBewerbsbezeichnung{};
    std::array<QLineEdit *, DisziplinCount> edtBewerbsbezeichnungA{};
    std::array<QLineEdit *, DisziplinCount> edtDatumStart{};
    std::array<QLineEdit *, DisziplinCount> edtDatumRang{};
    std::array<QLabel *, DisziplinCount> lblDatum{};
    QGroupBox *grpListendatum = nullptr;
    QLabel *lblStartliste = nullptr;
    QLabel *lblErgebnisliste = nullptr;
    QLabel *lblTdNummer = nullptr; // FIS: the TD's number is part of the competition number
    QGroupBox *grpEinteilung = nullptr;
    QCheckBox *chkKlassenwertung = nullptr;
    QCheckBox *chkMannschaftswertung = nullptr;
    QCheckBox *chkZwischenzeiterfassung = nullptr;
    QGroupBox *grpEingabefelder = nullptr;
    QCheckBox *chkJahrgangAktiv = nullptr;
    QCheckBox *chkVereinAktiv = nullptr;
    QCheckBox *chkNationAktiv = nullptr;
    QCheckBox *chkCodeAktiv = nullptr;
    QCheckBox *chkPunkteAktiv = nullptr;
    QCheckBox *chkFreierLK = nullptr;
    QCheckBox *chkFussLogo = nullptr;
    QLineEdit *edtBildhoehe = nullptr;
    QCheckBox *chkPage_1st_15 = nullptr;
    QCheckBox *chkSuperCombi = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildControls();
    void Watch(QLineEdit *edit);
    bool NationChosen() const;
    QString NationLine() const;
    // The rule of the edit being left; false when the focus must stay in it.
    bool LeaveControl(QWidget *w);
    void EnterControl(QWidget *w);
    QChar KeyFor(QWidget *w, QChar c) const;
    void RequestClose();
    void ShowTitleFor(const TBewerb &bewerb);
    void RestoreConnection();
    void OnFocusChanged(QWidget *old, QWidget *now);

    TBewerb *m_bewerb;
    bool m_loaded = false;
    bool m_closeRequested = false;
    bool m_destroying = false;
    const QObject *m_passThrough = nullptr;
    QMetaObject::Connection m_focusConnection;
};
