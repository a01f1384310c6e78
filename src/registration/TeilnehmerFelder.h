#pragma once
// What the entry fields of a participant let the user type.
#include <QRegularExpression>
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
