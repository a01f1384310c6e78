#pragma once
// The start-number commands that work on a whole discipline: numbering in entry order, and
// clearing every number before the draw or the manual numbering. Each refuses once the discipline
// has run results, and asks before it replaces numbers.
#include "core/ResourceStrings.h"

#include <QSqlDatabase>
#include <QString>

class TMainForm;

inline QString LaufergebnisseText() { return LoadStr(Msg::LaufergebnisseVorhanden); }

// A stored run result (any result code) of discipline d.
bool LaufergebnisseVorhanden(const QSqlDatabase &db, int d);
// Whether participant `id` has a run result in discipline d.
bool HatLaufergebnis(const QSqlDatabase &db, int d, int id);

// In the caller's transaction; throw EDatabaseError.
// Numbers 1 ... n for the active participants in id order; returns n.
int NummernNachEingabe(const QSqlDatabase &db, int d);
// No number in discipline d for anybody of the file.
void StartnummernLoeschen(const QSqlDatabase &db, int d);

enum class TStartnrBefehl { NachEingabereihenfolge, Automatisch, Loeschen };
// Guards, question, the change in one transaction, and for the entry order its report. True when
// the change was made (the caller then opens the command's frame).
bool StartnrBefehl(const QSqlDatabase &db, int d, TStartnrBefehl befehl);

// The menu commands of "&Startnummern".
void StartnrManuelleVergabe(TMainForm &form);
void StartnrNachEingabereihenfolge(TMainForm &form);
void StartnrAutomatisch(TMainForm &form);
void StartnrLoeschen(TMainForm &form);
