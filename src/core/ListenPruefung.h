#pragma once
// The checks a start list and a result list open with, on the participants of one discipline.
// One function, so that both lists refuse the same field with the same words.
#include <QSqlDatabase>

#include <optional>

// Every active participant of discipline `disziplin` has a start number (not asked when
// `startnummernPruefen` is off: certificates are printed before the numbers are complete), and
// there is at least one. A failing check shows its message from the message table (information)
// and gives none; otherwise the number of active participants. Errors of the database are thrown.
std::optional<int> PruefeListenTeilnehmer(const QSqlDatabase &db, int disziplin, bool startnummernPruefen);
