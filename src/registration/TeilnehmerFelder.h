#pragma once
// What the entry fields of a participant let the user type.
#include <QRegularExpression>
#include <QList>
#include <QString>
#include <QValidator>

// Every character turns into its capital as it is typed (surname, nation).
class TGrossValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};

// Points: digits, and ",", ".", ":" or ";" as the decimal comma; nothing else.
class TPunkteValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};

// A fixed pattern of digits and letters (the code and number fields), letters in capitals when
// `upper`. Text the pattern cannot become is refused.
class TMaskValidator : public QValidator {
public:
    TMaskValidator(const QString &pattern, bool upper, QObject *parent = nullptr);
    State validate(QString &input, int &pos) const override;

private:
    QRegularExpression m_re;
    bool m_upper;
};

// The patterns by competition type.
QString CodePattern(int typ); // empty: any text
int CodeMaxLength(int typ);   // 7, 8 or 9

// Whether a line edit holding `text` (caret at `cursor`, `selLength` characters selected from
// `selStart`) would refuse `typed`: too long for `maxLength` or against `validator` (may be null).
bool EingabeAbgewiesen(const QString &text, int cursor, int selStart, int selLength, int maxLength,
                       const QValidator *validator, const QString &typed);

// A category as the category field offers it.
struct TKategorieEintrag {
    QString code; // " " for the blank item
    QString name; // empty for the blank item and the fixed items of an entry list
};

// The item shown for a category: "W – Damen", the bare code without a name.
QString KategorieAnzeige(const TKategorieEintrag &k);

// The item that typed text chooses: the category whose code is the text, else the one whose name
// it is, else the first whose name begins with it (all ignoring case); -1 when the text is no
// category's code or name.
int KategorieZuEingabe(const QList<TKategorieEintrag> &items, const QString &typed);

// True for a non-empty text of digits and blanks only (a birth year typed into the club field).
bool NurZiffern(const QString &text);
