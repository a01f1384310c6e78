#pragma once
// Field expressions of data texts and group keys: a column ("nachname"), a column of a named view
// ("dvTeilnehmer.nachname"), a parameter ("Param.BEWERBSBEZEICHNUNG"), an engine value
// ("Report.PageNum", "Report.TotalPages"), a quoted literal ("\"...\"" or '...'), joined by "&"
// or "+". A part in brackets, ["Schnee: " & Param.SCHNEE], prints only where a field or
// parameter in it is not blank, so that a caption never stands without its value; the blanks a
// left-out part leaves at the start of the text go with it.
#include <QString>
#include <QVector>

namespace Rpt {

struct ExprTerm {
    enum Type { Literal, Param, Column, Engine } type = Literal;
    QString text; // literal text, parameter name, engine value name or column name
    QString view; // Column: the view named before the dot, or empty
    int part = 0; // the bracketed part it belongs to, from 1; 0: none
};

class FieldResolver {
public:
    virtual ~FieldResolver() = default;
    virtual QString param(const QString &name) const = 0;
    // A dotted "a.b" is offered as view "a", column "b"; when no view of that name exists the
    // resolver may try the whole text as a column of the default view.
    virtual QString column(const QString &view, const QString &name) const = 0;
    virtual QString engineValue(const QString &name) const = 0;
};

// Throws EReportError for an unterminated literal or part, a nested part or a stray character.
QVector<ExprTerm> ParseExpression(const QString &expr);

QString EvaluateExpression(const QVector<ExprTerm> &terms, const FieldResolver &resolver);

} // namespace Rpt
