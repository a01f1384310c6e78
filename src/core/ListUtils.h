#pragma once
// List headers and report pages: whether a discipline's list header is filled, copying one, making
// sure one exists before printing, and preparing a report page just before its run (logos,
// bottom margin, columns of switched-off fields, the free list header).
#include "core/Services.h"
#include "platform/report/ReportEngine.h"

#include <QString>

// The main window's report project and report system. Created on first use and pointed at the
// program's report project file.
Rpt::ReportProject &ravReport();
Rpt::ReportSystem &ReportSystem1();

class TBewerb;
struct TBefehlsKontext;
// The header of competition `b` is not filled; true also without a competition.
bool ListHeaderEmpty(const TBewerb *b, int disziplin);
// The header has nothing to print (items 2..58 without 55 and 56, or the free header text).
bool ListHeaderBlank(const TBewerb *b, int disziplin);
// Fills the empty items of the target from the source; filled items stay.
void CopyListHeader(TBewerb &b, int quelle, int ziel);
// Which list-header dialog the competition uses: entry list, free header, then by type; false for
// a type without one.
bool ListenkopfArtOf(const TBewerb &b, TListenkopfArt &art);
// True when the caller must not print: no competition, or the header dialog was cancelled (on a
// read-only file the list then prints without a header).
bool EnsureListHeader(const TBefehlsKontext &c);

// A list's date (`datum` of a discipline of the context's competition): stamped now at its first
// print and stored with the record; on a read-only file the print takes it without storing.
void StampListDate(const TBefehlsKontext &c, double &datum);
// Reads the record again before a print sets its header. A read-only file is left as it is in
// memory: what a print took there without storing (its date, a header typed for it) holds.
void RereadForPrint(TBewerb &b, const TBefehlsKontext &c);

// "Bewerbsnummer %s,  " with the number, or empty text for a blank number.
QString FormatBewerbsnummer(const QString &nummer);

// Adapts one page of the report project before its run for the context's competition (logos of
// its folder, its column switches) and settings (bottom margin); a missing page is left alone. A
// page is prepared at most once per opened copy, so its margins and logo widths never add up.
void PrepareReportPage(Rpt::ReportProject &project, const QString &pageName, const TBefehlsKontext &c);

// Blanks or relabels the columns tagged 1xxyy whose switch is off in competition `b`, for the
// component and everything below it; without a competition nothing changes.
void ApplyColumnVisibility(Rpt::Component *component, const TBewerb *b);

// Puts the free list header of the context's discipline into the band as a bold Arial 10 memo;
// the band's other components go except its horizontal lines, which move below the memo.
void PlaceFreierListenkopf(Rpt::ReportProject &project, const QString &reportName, const QString &pageName,
                           const QString &bandName, const TBefehlsKontext &c);
