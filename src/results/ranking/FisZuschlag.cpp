/*
 * Computes the FIS penalty and spells out its sum, each number formatted to two decimals.
 */
#include "results/ranking/FisZuschlag.h"

#include "core/DbValues.h"

#include <cmath>

namespace {

// -0.0 equals 0 and is replaced, so its sign cannot reach the text, where ZWertSummand looks for a
// minus.
QString zahl2(double x) { return FormatDecimal(x == 0 ? 0.0 : x, 2); }

} // namespace

double FisZuschlag(double basis, double adder, double zvalue) { return RoundTo(2, basis + adder - zvalue); }

QString AdderSummand(double adder)
{
    // The sign is already written in front, so the number follows without it.
    return (adder >= 0 ? QStringLiteral("+ ") : QStringLiteral("- ")) + zahl2(std::abs(adder));
}

QString ZWertSummand(double zvalue)
{
    // Folding a negative Z-value into "+" would hide that the typed value is subtracted.
    const QString wert = zahl2(zvalue);
    return QStringLiteral("- ") + (wert.startsWith(u'-') ? u'(' + wert + u')' : wert);
}

QString FisZuschlagFormel(double basis, double adder, double zvalue)
{
    return zahl2(basis) + u' ' + AdderSummand(adder) + u' ' + ZWertSummand(zvalue) + QStringLiteral(" = ")
        + zahl2(FisZuschlag(basis, adder, zvalue));
}
