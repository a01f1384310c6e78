#pragma once
// The FIS penalty of a points group beyond its formula: the category adder is added and the
// Z-value subtracted. The dialog that asks for them and the penalty page write the sum alike.
#include <QString>

// The rounded formula value plus the adder minus the Z-value, to hundredths.
double FisZuschlag(double basis, double adder, double zvalue);
// The two terms as the sum writes them: the adder with its own sign ("+ 5,00", "- 1,50"); the
// Z-value after the minus it is taken with, as typed ("- 2,00", "- (-3,50)").
QString AdderSummand(double adder);
QString ZWertSummand(double zvalue);
// "13,60 + 5,00 - (-3,50) = 22,10"
QString FisZuschlagFormel(double basis, double adder, double zvalue);
