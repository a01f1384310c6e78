/*
 * Defines the message texts once, as two macro lists, and derives from them the enum Msg here and
 * the lookup table in the source file. The caller of a list passes a macro X, which is applied to
 * each line and picks the name, the text or a count from it. Because each expansion runs through
 * the fixed texts first and the messages second, the value of an identifier is also its table
 * index, and a comparison with the number of fixed texts tells the two kinds apart. Code passes
 * Msg values around and turns them into text with LoadStr or LoadStrFmt when it needs them.
 */
#pragma once
// The message table: the texts the program shows that are not the fixed texts of a widget built once
// (messages, questions, captions set at run time, column heads, dialog titles and filters), each
// under a stable identifier and loaded at the moment it is used, so that a language file can
// replace it. The fixed texts of a widget take tr("literal") where it is made (docs/ARCHITECTURE.md,
// "Texts").
//
// Adding a text is one line in one of the two lists below: X(Identifier, "German text").
//
// Language files: a Qt translation file Torvana_<languageId>.qm beside the program (see
// LoadLanguageFile). A message-table entry is looked up in it with the context "ResourceStrings"
// and the identifier's name as source text, e.g. context "ResourceStrings", source
// "KeinBewerbGeoeffnet". Any QTranslator installed on the application counts, so the same file
// also translates the windows. An empty or missing translation leaves the German text.
//
// The fixed entries (TORVANA_FIXED_TEXTS) are data: folder and file names, the product name, the
// default nation, the row of dots. A language file cannot replace them, so that a translation never
// moves where competitions, the master database or the templates are stored.
#include <QString>
#include <QVariantList>

// X stands for a macro of two parameters that the expanding code supplies. Each name becomes an
// enumerator and must therefore be a valid C++ identifier, unique across both lists; a duplicate
// does not compile. This list is expanded first everywhere, and its 13 lines take the values 0 to
// 12. A line added here moves the values of the later entries, and the count behind IsFixedText
// follows by itself. Changing a text here changes the name under which the program looks for a
// folder or file. Each line but the last ends in a backslash.
#define TORVANA_FIXED_TEXTS(X)                                                                                         \
    X(ProduktName, "Torvana")                                                                                          \
    X(OrdnerFIS, "FIS")                                                                                                \
    X(OrdnerRKB, "RKB")                                                                                                \
    X(OrdnerVerein, "VEREIN")                                                                                          \
    X(DateiStammdaten, "STAMMDAT.db")                                                                                  \
    X(VorlageFIS, "TFISGEN.db")                                                                                        \
    X(VorlageRKB, "TRKBGEN.db")                                                                                        \
    X(VorlageVerein, "TELSGEN.db")                                                                                     \
    X(DateiLaender, "countries.txt")                                                                                   \
    X(DateiVerbaende, "verbaende.txt")                                                                                 \
    X(DateiReportProjekt, "Torvana.rav")                                                                               \
    X(StandardNation, "GER")                                                                                           \
    X(Punktreihe, "..................................................")

#define TORVANA_MESSAGES(X)                                                                                               \
    /* main window caption and command state */                                                                           \
    X(ProduktSuffix, "")                                                                                                  \
    X(KeinBewerbGeoeffnet, "(kein Bewerb/Nennliste geöffnet)")                                                            \
    X(TitelAuchGeoeffnet, "auch geöffnet auf %s")                                                                         \
    X(TitelNeu, "Neu")                                                                                                    \
    X(TitelNurLesen, "nur zum Lesen")                                                                                     \
    X(NurZumLesenGeoeffnet,                                                                                               \
      "Nur zum Lesen geöffnet: die Bewerbsdatei \"%s\" kann auf diesem Datenträger nicht geändert werden. Mit "        \
      "\"Speichern unter\" kann der Bewerb an einem beschreibbaren Ort weitergeführt werden.")                            \
    X(TitelNennliste, "Nennliste")                                                                                        \
    X(TitelBewerb, "Bewerb")                                                                                              \
    X(TypFISDamen, "FIS Damen")                                                                                           \
    X(TypFISHerren, "FIS Herren")                                                                                         \
    X(TypRKBAllgemeinMitPunkten, "RKB Allgemein, mit Punkten")                                                            \
    X(TypRKBAllgemeinOhnePunkte, "RKB Allgemein, ohne Punkte")                                                            \
    X(TypRKBSchuelerMitPunkten, "RKB Schüler, mit Punkten")                                                               \
    X(TypRKBSchuelerOhnePunkte, "RKB Schüler, ohne Punkte")                                                               \
    X(TypRKBBesterDGMitPunkten, "RKB Bester Durchgang, mit Punkten")                                                      \
    X(TypRKBBesterDGOhnePunkte, "RKB Bester Durchgang, ohne Punkte")                                                      \
    X(TypVereinsBewerb, "Vereins-Bewerb")                                                                                 \
    X(TypRodelnMitPunkten, "Rodeln, mit Punkten")                                                                         \
    X(TypRodelnOhnePunkte, "Rodeln, ohne Punkte")                                                                         \
    X(TypUnbekannt, "???")                                                                                                \
    X(ZielanzNichtGeoeffnet, "Zielanz-Schnittstelle \"%s\" konnte nicht geöffnet werden.")                                \
    X(ProgrammBeenden, "Wirklich Programm beenden?")                                                                      \
    /* start-up and commands */                                                                                           \
    X(DateiHinweis, "Datei \"%s\":\r\n%s")                                                                                \
    X(UnbekannterFehler, "Unbekannter Fehler")                                                                            \
    X(ProgrammNichtGestartet, "Das Programm konnte nicht gestartet werden:\r\n%s")                                        \
    X(FunktionNichtVerfuegbar, "Diese Funktion ist in dieser Version noch nicht verfügbar.")                              \
    X(DlgEinstellungen, "Einstellungen")                                                                                  \
    X(UebertragungLaeuft, "Übertragung läuft ...")                                                                        \
    X(OnlineAdresseUngueltig,                                                                                             \
      "Die Adresse des Online-Meldedienstes ist nicht eingestellt oder ungültig (Torvana.ini, Abschnitt "                \
      "[HTTP], Schlüssel URL: \"%s\").")                                                                                  \
    X(LeereAntwort, "Leere Antwort des Online-Meldedienstes")                                                             \
    X(HandbuchFehlt, "Das Handbuch \"%s\" ist nicht vorhanden oder kann nicht angezeigt werden.")                         \
    X(RettungKopie, "Was noch lesbar war, steht in der Kopie \"%s\":")                                                    \
    X(RettungUnbekannteZahl, "eine unbekannte Zahl")                                                                      \
    X(RettungTabelle, "\r\n%s: %d Zeilen gerettet, %s nicht lesbar")                                                      \
    X(RettungFehlgeschlagen, "Eine gerettete Kopie konnte nicht angelegt werden: %s")                                     \
    X(RettungNeuEingeben, "\r\n\r\nNicht lesbar waren %s; geben Sie sie in der Kopie neu ein.")                           \
    X(RettungBewerbsart,                                                                                                  \
      "\r\n\r\nDie Bewerbsart war nicht lesbar; die Kopie ist ein Bewerb der Art \"%s\" und wird so gewertet. Ist "       \
      "der "                                                                                                              \
      "Bewerb von anderer Art (%s), muss sie gewählt werden: legen Sie einen neuen Bewerb der richtigen Art an und "     \
      "übernehmen Sie die Teilnehmer aus der Kopie.")                                                                     \
    X(RettungBewerbsdaten, "die Bewerbsparameter (Name, Ort, Nation, Saison, Wertungen, Nenngeld)")                       \
    X(RettungDisziplinen, "die Disziplinen (aktiv, Bezeichnung, Durchgänge, Listendaten)")                                \
    X(RettungListenkoepfe, "die Listenköpfe")                                                                             \
    X(RettungBewerbOeffnen,                                                                                               \
      "\r\n\r\nDie beschädigte Datei bleibt, wie sie ist. Öffnen Sie die Kopie mit \"Datei › Öffnen\" und arbeiten " \
      "Sie mit ihr weiter.")                                                                                              \
    X(RettungStammdaten,                                                                                                  \
      "\r\n\r\nDie Stammdatenbank bleibt, wie sie ist. Beenden Sie das Programm und setzen Sie die Kopie unter dem "      \
      "Namen \"%s\" an ihre Stelle, oder lesen Sie die Punktelisten neu ein.")                                            \
    X(UnbekannterDatenbankfehler, "Unbekannter Datenbankfehler")                                                          \
    X(SortierfolgeNichtAngemeldet, "Sortierfolge konnte nicht angemeldet werden")                                         \
    X(DatenbankdateiFehlt, "Die Datenbankdatei \"%s\" existiert nicht")                                                   \
    X(DatenbankdateiIstOrdner, "\"%s\" ist ein Ordner, keine Datenbankdatei")                                             \
    X(DatenbankdateiExistiert, "Die Datenbankdatei \"%s\" existiert bereits")                                             \
    X(OrdnerFehlt, "Der Ordner \"%s\" existiert nicht")                                                                   \
    X(JournalBleibt,                                                                                                      \
      "Neben \"%s\" liegt das Journal \"%s\" eines abgebrochenen Schreibvorgangs; es lässt sich nicht entfernen "        \
      "(%s). "                                                                                                            \
      "Die Datei wird nicht an diese Stelle gesetzt.")                                                                    \
    X(KeinDatenmodul, "Kein Datenmodul")                                                                                  \
    X(KeinBewerbOffen, "Kein Bewerb geöffnet")                                                                            \
    X(DatenbankverbindungNichtOffen, "Die Datenbankverbindung ist nicht geöffnet")                                        \
    X(StammdatenbankNichtOffen, "Die Stammdatenbank ist nicht geöffnet.")                                                 \
    X(DatenbankNichtOffen, "Die Datenbank ist nicht geöffnet.")                                                           \
    X(KeinGleitkommawert, "'%s' ist kein gültiger Gleitkommawert")                                                        \
    X(KeinGueltigerWert, "'%s' ist kein gültiger %s")                                                                     \
    X(Integerwert, "Integerwert")                                                                                         \
    X(Gleitkommawert, "Gleitkommawert")                                                                                   \
    X(KeineOffeneTransaktion, "Keine offene Transaktion")                                                                 \
    X(DateiNichtErsetzt, "Die Datei \"%s\" kann nicht ersetzt werden")                                                    \
    X(DateiNichtAngelegt, "Die Datei \"%s\" kann nicht angelegt werden")                                                  \
    /* database errors */                                                                                                 \
    X(DBFehlerCaption, "DB-Fehler")                                                                                       \
    X(DBFehler, "DB-Fehler [%s]: %s")                                                                                     \
    X(KonfliktFrage,                                                                                                      \
      "%s wurde inzwischen auf einem anderen Rechner geändert:\r\n%s\r\n\r\nIhre Werte speichern? (Nein: die Werte "     \
      "des anderen Rechners bleiben)")                                                                                    \
    X(KonfliktZeile, "%s: hier %s, auf dem anderen Rechner %s")                                                           \
    X(FeldLeer, "(leer)")                                                                                                 \
    X(FeldJa, "ja")                                                                                                       \
    X(FeldNein, "nein")                                                                                                   \
    X(KonfliktTeilnehmer, "Teilnehmer %s")                                                                                \
    X(KonfliktBewerb, "Der Bewerb %s")                                                                                    \
    X(LaufendGeaendert, "%s wird auf einem anderen Rechner laufend geändert: bitte noch einmal speichern.")               \
    X(FeldStartnummer, "Startnummer")                                                                                     \
    X(FeldCode, "Code")                                                                                                   \
    X(FeldKategorie, "Kategorie")                                                                                         \
    X(FeldNachname, "Nachname")                                                                                           \
    X(FeldVorname, "Vorname")                                                                                             \
    X(FeldVerein, "Verein")                                                                                               \
    X(FeldNation, "Nation")                                                                                               \
    X(FeldJahrgang, "Jahrgang")                                                                                           \
    X(FeldKlasse, "Klasse")                                                                                               \
    X(FeldMannschaft, "Mannschaft")                                                                                       \
    X(FeldPunkte, "Punkte %s")                                                                                            \
    X(FeldNimmtTeil, "Nimmt teil %s")                                                                                     \
    X(FeldStrasse, "Straße")                                                                                              \
    X(FeldPlz, "Plz")                                                                                                     \
    X(FeldOrt, "Ort")                                                                                                     \
    X(FeldNummer, "%s (Nr. %d)")                                                                                          \
    X(FeldDateiname, "Dateiname")                                                                                         \
    X(FeldNennliste, "Nennliste")                                                                                         \
    X(FeldBewerbsart, "Bewerbsart")                                                                                       \
    X(FeldPunktewertung, "Punkte")                                                                                        \
    X(FeldAustragungsort, "Austragungsort")                                                                               \
    X(FeldSaison, "Saison")                                                                                               \
    X(FeldKlassenwertung, "Klassenwertung")                                                                               \
    X(FeldMannschaftswertung, "Mannschaftswertung")                                                                       \
    X(FeldZwischenzeiterfassung, "Zwischenzeiterfassung")                                                                 \
    X(FeldJahrgangAktiv, "Eingabefeld Jahrgang")                                                                          \
    X(FeldVereinAktiv, "Eingabefeld Verein")                                                                              \
    X(FeldNationAktiv, "Eingabefeld Nation/Verband")                                                                      \
    X(FeldCodeAktiv, "Eingabefeld Code")                                                                                  \
    X(FeldNenngeld, "Nenngeld")                                                                                           \
    X(FeldFreierLK, "Freier Listenkopf")                                                                                  \
    X(FeldSuperCombi, "FIS SuperCombi")                                                                                   \
    X(FeldDisziplin, "%s: %s")                                                                                            \
    X(FeldDurchgaenge, "DG")                                                                                              \
    X(FeldDisziplinAktiv, "aktiv")                                                                                        \
    X(FeldDatumStartliste, "Listendatum Startliste")                                                                      \
    X(FeldDatumRangliste, "Listendatum Ergebnisliste")                                                                    \
    X(FeldBewerbsnummer, "Bewerbsnummer")                                                                                 \
    X(FeldBewerbsbezeichnung, "Bewerbsbezeichnung")                                                                       \
    X(FeldFinalisten, "Finalisten")                                                                                       \
    X(FeldSeitenwechsel15, "Seitenwechsel nach ersten 15")                                                                \
    X(FeldFussLogo, "Bild auf jedem Seitenfuß")                                                                           \
    X(FeldDisziplinName, "Name der Disziplin")                                                                            \
    X(FeldListenkopfZeile, "Listenkopf Zeile %d")                                                                         \
    X(DbDateiBeschaedigt, "Die Datei ist beschädigt oder keine Datenbankdatei: %s")                                       \
    X(BeschaedigtAusweg,                                                                                                  \
      "\r\nWas noch lesbar ist, rettet \"Optionen › Datenbank komprimieren/reparieren\" in eine Kopie neben der "       \
      "Datei.")                                                                                                           \
    X(BewerbsdateiBeschaedigt, "Die Datei ist beschädigt oder keine Bewerbsdatei: %s")                                    \
    X(DatentraegerVoll, "Der Datenträger ist voll: %s")                                                                   \
    X(DateiSchreibgeschuetzt, "Die Datei ist schreibgeschützt: %s")                                                       \
    X(DateiNichtZugaenglich, "Die Datei kann nicht geöffnet werden: %s")                                                  \
    X(DateiInBenutzung, "Die Datei wird gerade von einem anderen Programm benutzt: %s")                                   \
    X(DateiEinAusgabeFehler, "Die Datei kann nicht gelesen oder geschrieben werden: %s")                                  \
    X(DatentraegerNichtErreichbar,                                                                                        \
      "Der Datenträger der Datei \"%s\" ist nicht erreichbar (Datenträger abgezogen?). Stecken Sie ihn wieder ein; "    \
      "die "                                                                                                              \
      "Datei wird dann von selbst wieder geöffnet.")                                                                      \
    X(DbRegelVerletzt, "Der Eintrag widerspricht einer Regel der Datenbank: %s")                                          \
    X(DbZugriffVerweigert, "Der Zugriff auf die Datei wurde verweigert: %s")                                              \
    X(UnbekanntesSchema,                                                                                                  \
      "Unbekanntes Datenbankschema \"%d\" vorgefunden.\r\nWahrscheinlich verwenden Sie eine zu alte Programmversion.")    \
    /* competition record: loading and saving */                                                                          \
    X(UnbekannterBewerbstyp, "Unbekannter Bewerbstyp \"%d\" in der Bewerbsdatei \"%s\".")                                 \
    X(BewerbsdatensatzFehlt, "In der Bewerbsdatei \"%s\" fehlt der Datensatz %s.")                                        \
    X(BewerbsdateiGeoeffnet,                                                                                              \
      "Die Datei \"%s\" gehört zum geöffneten Bewerb und kann nicht durch eine neue Bewerbsdatei ersetzt werden.")        \
    /* competition-file commands */                                                                                       \
    X(DlgBewerbOeffnen, "Bewerb öffnen")                                                                                  \
    X(DlgBewerbSpeichernUnter, "Bewerb speichern unter")                                                                  \
    X(DlgBewerbKopierenNach, "Bewerb kopieren nach")                                                                      \
    X(DlgBewerbLoeschen, "Bewerb löschen")                                                                                \
    X(DlgDatenbankKomprimieren, "Datenbank komprimieren/reparieren")                                                      \
    X(FilterBewerbsdatei, "Bewerbsdatei (*.db)")                                                                          \
    X(FilterBewerbsdateien, "Bewerbsdateien (*.db)")                                                                      \
    X(FilterDatenbank, "Datenbank (*.db)")                                                                                \
    X(KnopfLoeschen, "Löschen")                                                                                           \
    X(FehlerKopieren, "Fehler beim Kopieren: %s")                                                                         \
    X(FehlerSpeichern, "Fehler beim Speichern: %s")                                                                       \
    X(BewerbWirklichLoeschen, "Wirklich den Bewerb \"%s\" löschen?")                                                      \
    X(BewerbNichtGeloescht, "Bewerb \"%s\" konnte nicht gelöscht werden.")                                                \
    X(OffenerBewerbNichtLoeschbar,                                                                                        \
      "Der Bewerb \"%s\" ist geöffnet und kann nicht gelöscht werden. Bitte schließen Sie ihn zuerst.")                   \
    X(BewerbsdateiOhneNamen, "Der Bewerb hat keinen Namen; seine Datei kann nicht angelegt werden.")                      \
    X(BewerbsdateiSchreibgeschuetzt,                                                                                      \
      "Die Bewerbsdatei \"%s\" ist schreibgeschützt. Änderungen können nicht gespeichert werden.")                        \
    X(DatentraegerVollKurz, "Der Datenträger ist voll.")                                                                  \
    X(BewerbsdateiAuchGeoeffnet, "Die Bewerbsdatei ist auch auf Rechner %s geöffnet (%s).")                               \
    X(DateiAufRechnerGeoeffnet, "Die Datei \"%s\" ist auf Rechner %s geöffnet (%s).")                                     \
    X(DateiZuerstSchliessen, "Bitte die Datei zuerst auf Rechner %s schließen.")                                          \
    X(NotizBenutzerSeit, "Benutzer %s, seit %s")                                                                          \
    X(NotizSeit, "seit %s")                                                                                               \
    X(NotizVeraltet,                                                                                                      \
      "Die Datei \"%s\" war auf Rechner %s geöffnet (%s); das Programm dort hat sie nicht mehr offen. Der Vermerk "      \
      "darüber wird nicht beachtet und entfernt.")                                                                        \
    X(NotizUnlesbar, "Der Vermerk \"%s\" ist nicht lesbar. Er wird nicht beachtet und entfernt.")                         \
    X(BewerbsdateiAltUmschreiben,                                                                                         \
      "Die Bewerbsdatei \"%s\" hat ein älteres Format und muss beim Öffnen umgeschrieben werden.\r\n%s")                  \
    X(BewerbsdateiVerschoben,                                                                                             \
      "Die Bewerbsdatei wurde verschoben oder gelöscht: %s\r\nSichern Sie den Bewerb mit \"Speichern unter\".")           \
    X(BewerbWirklichSchliessen, "Wirklich Bewerb schließen?")                                                             \
    X(DateiExistiertUeberschreiben, "Die Datei \"%s\" existiert bereits. Wirklich überschreiben?")                        \
    X(ProgrammDateiGeschuetzt, "Die Datei \"%s\" gehört zum Programm und kann nicht ersetzt werden.")                     \
    X(DatenbankBeschaedigt, "Die Datenbank \"%s\" ist beschädigt und wurde nicht verändert:\r\n%s")                       \
    X(DatenbankNichtKomprimiert,                                                                                          \
      "Die Datenbank \"%s\" konnte nicht komprimiert werden und wurde nicht verändert:\r\n%s")                            \
    X(KeineBewerbsdatei, "Die Datei \"%s\" ist keine Bewerbsdatei.")                                                      \
    X(BewerbsdateiLeer, "Die Datei \"%s\" ist leer (0 Byte) und enthält keinen Bewerb.")                                  \
    X(AccessDatei,                                                                                                        \
      "Die Datei \"%s\" ist eine Access-Datenbank (%s-Format) einer früheren Programmversion. Diese Version liest "      \
      "nur Bewerbsdateien im SQLite-Format.")                                                                             \
    X(BewerbsdateiAltSchreibgeschuetzt,                                                                                   \
      "Die Bewerbsdatei \"%s\" ist schreibgeschützt und hat ein älteres Format, das erst aktualisiert werden muss. "    \
      "Sie wird aus einer aktualisierten Kopie in \"%s\" nur zum Lesen geöffnet; Änderungen können nicht "             \
      "gespeichert werden. Mit \"Speichern unter\" kann der Bewerb an einem beschreibbaren Ort weitergeführt werden.")    \
    X(StammdatenBeschaedigt,                                                                                              \
      "Die Stammdatenbank \"%s\" ist beschädigt:\r\n%s\r\n\r\nPunktelisten, Namensliste und Verbände können "          \
      "unvollständig sein. Abhilfe: eine Sicherung der Datei zurückspielen, oder mit \"Optionen › Datenbank "         \
      "komprimieren/reparieren › Stammdaten\" die lesbaren Zeilen in eine Kopie retten und diese bei beendetem "        \
      "Programm an die Stelle der Stammdatenbank setzen.")                                                                \
    X(KopieNichtAngelegt,                                                                                                 \
      "Die Bewerbsdatei \"%s\" ist schreibgeschützt; eine aktualisierte Kopie konnte nicht "                             \
      "angelegt werden: %s")                                                                                              \
    /* online exchange and support file */                                                                                \
    X(DlgDiagnosedatei, "Diagnosedatei für Supporthotline erstellen")                                                     \
    X(FilterErgebnisdateien, "Ergebnisdateien (*.zip)")                                                                   \
    X(UebertragungFehler, "ERROR: ")                                                                                      \
    X(Ergebnismeldung, "Ergebnismeldung:\r\n")                                                                            \
    X(NennlisteImportHinweis,                                                                                             \
      "Achtung: Das Importieren der Nennliste löscht keine bereits früher importierten oder eingegebenen Teilnehmer.")    \
    X(OnlineDatenHinweis, "Online-Daten sollen daher erst nach Ablauf der Meldefrist abgerufen werden.")                  \
    /* progress and About dialogs */                                                                                      \
    X(ImportLaeuft, "Import läuft...")                                                                                    \
    X(KnopfAbbrechenEsc, "Abbrechen (Esc)")                                                                               \
    X(UeberTorvana, "Über Torvana ...")                                                                                   \
    X(KnopfOK, "OK")                                                                                                      \
    X(Version, "Version")                                                                                                 \
    X(VersionFormat, "%d.%d.%d  (Build %d)")                                                                              \
    /* imports, exports and bulk changes */                                                                               \
    X(DlgRKBPunkteliste, "RKB-Punkteliste importieren")                                                                   \
    X(DlgAlternativePunkteliste, " alternative Punkteliste importieren")                                                  \
    X(FilterPunkteliste, "Punkteliste (*.txt)")                                                                           \
    X(DlgFISPunkteliste, "FIS-Punkteliste importieren")                                                                   \
    X(FilterFISPunkteliste, "FIS-Punkteliste (ZIP) (*.zip);;FIS-Punkteliste (Einzeln) (*.dbf)")                           \
    X(DlgDOSLindra, "DOS-Lindra Teilnehmer importieren")                                                                  \
    X(FilterDOSLindra, "DOS-Lindra Teilnehmer (DBF) (*.dbf)")                                                             \
    X(DlgTeilnehmerAusBewerbsdatei, "Teilnehmer aus Bewerbsdatei importieren")                                            \
    X(FilterTorvanaBewerbsdatei, "Torvana Bewerbsdatei (*.db)")                                                           \
    X(DlgNennlisteImportieren, "Nennliste importieren")                                                                   \
    X(FilterNennliste, "Nennliste (*.zip)")                                                                               \
    X(DlgErgebnisSpeichernUnter, "Ergebnis speichern unter")                                                              \
    X(DlgNennlisteSpeichernUnter, "Nennliste speichern unter")                                                            \
    X(NennlisteStandardname, "Nennliste")                                                                                 \
    X(ZeitenWirklichLoeschen, "Wirklich Zeiten für %s löschen?")                                                          \
    X(AlleDurchgaenge, "alle Durchgänge")                                                                                 \
    X(Durchgang2, "2. Durchgang")                                                                                         \
    X(Durchgang3, "3. Durchgang")                                                                                         \
    X(OhneStartnummerDeaktivieren,                                                                                        \
      "Sollen wirklich die Teilnehmer ohne Startnummer für diese Disziplin deaktiviert werden?")                          \
    X(AlleTeilnehmerAktivieren, "Sollen wirklich alle Teilnehmer für diese Disziplin aktiviert werden?")                  \
    X(AlleTeilnehmerLoeschen, "Achtung: Wirklich alle Teilnehmer löschen?")                                               \
    X(AlleTeilnehmerLoeschenSicher, "Ganz sicher alle Teilnehmer löschen?")                                               \
    X(AlleTeilnehmerGeloescht, "Alle Teilnehmer wurden gelöscht")                                                         \
    X(SonderzeitGeraetNichtUnterstuetzt,                                                                                  \
      "Das eingestellte Zeitmeßgerät \"%s\" wird für die Sonderzeiterfassung nicht unterstützt.")                         \
    /* points-list imports */                                                                                             \
    X(ImportLaeuftSchritt, "Import läuft (%s) ...")                                                                       \
    X(ImportLese, "lese ")                                                                                                \
    X(ImportSchreibe, "schreibe ")                                                                                        \
    X(ImportFISListenkopf, "FIS Listenkopf")                                                                              \
    X(ImportFISWettkaempfer, "FIS Wettkämpfer")                                                                           \
    X(ImportFISPunktestaende, "FIS Punktestände")                                                                         \
    X(ImportFISDamen, "FIS Damen")                                                                                        \
    X(ImportFISHerren, "FIS Herren")                                                                                      \
    X(ImportFISSpezialwerte, "FIS Spezialwerte")                                                                          \
    X(FISKeineImportierbarenDaten,                                                                                        \
      "\"%s\" enthält keine importierbaren Daten. \r\nHinweis: \tZum FIS-Import wird entweder das neue "                 \
      "ALFP-Listenformat oder das alte ALFIA-Format erwartet\r\n\t(siehe auch die Hinweise im Handbuch zum Download "     \
      "der FIS-Punkteliste).")                                                                                            \
    X(FISEntpackFehler, "Fehler beim Entpacken der Datei \"%s\" aus der ZIP-Datei \"%s\".")                               \
    X(FISListeUnvollstaendig,                                                                                             \
      "Die FIS-Liste enthält nicht alle Läuferdatensätze. \r\nHinweis: \tBeim Listenimport wird die Komplettliste "    \
      "(\"ALFP...F.zip\") erwartet.\r\n\t(Update-Listen wie \"ALFP...P.zip\" enthalten nur die veränderten "             \
      "Datensätze)")                                                                                                      \
    X(FISLaeuferzeileBeschaedigt,                                                                                         \
      "Die FIS-Liste enthält eine beschädigte Läuferzeile: %s\r\nEs wurde nichts importiert.")                            \
    X(FISKeineGueltigeZIPDatei, "\"%s\" ist keine gültige ZIP-Datei.")                                                    \
    X(DateiUnvollstaendig, "Die Datei \"%s\" ist unvollständig oder beschädigt: %s.\r\nEs wurde nichts importiert.")      \
    X(FISDateienPassenNicht,                                                                                              \
      "Die Dateien der FIS-Liste in \"%s\" gehören nicht zur selben Liste:\r\n%s\r\nEs wurde nichts importiert.")         \
    X(ImportSpalteFehlt, "Spalte \"%s\" fehlt")                                                                           \
    X(ImportKeineGanzzahl, "\"%s\" ist keine gültige Ganzzahl")                                                           \
    X(ImportKeinGleitkommawert, "\"%s\" ist kein gültiger Gleitkommawert")                                                \
    X(ImportKeinDatum, "\"%s\" ist kein gültiges Datum")                                                                  \
    X(ImportZeilenfehler, "%s (%s, Zeile %d)")                                                                            \
    X(ImportZuWenigeWerte, "%d Werte statt mindestens %d, Zeile übersprungen")                                            \
    X(ImportFalscheWerteanzahl, "%d Werte statt %d, Zeile übersprungen")                                                  \
    X(ImportDatumUngueltig, "\"%s\" ist kein gültiges Datum, Zeile übersprungen")                                         \
    X(ImportWertAusserhalb, "\"%s\" liegt nicht zwischen %s und %s, Zeile übersprungen")                                  \
    X(ImportWertVerworfen, "\"%s\" liegt nicht zwischen %s und %s, Wert verworfen")                                       \
    X(ImportWertZuLang, "Wert der Spalte \"%s\" ist länger als %d Zeichen, Zeile übersprungen")                           \
    X(ImportWertGekuerzt, "Wert der Spalte \"%s\" auf %d Zeichen gekürzt")                                                \
    X(ImportWertLeer, "Wert der Spalte \"%s\" ist leer, Zeile übersprungen")                                              \
    X(FISImportErgebnis, "FIS-Punkteliste %s importiert: %d Damen, %d Herren, %d Zeilen übersprungen.")                   \
    X(FISImportErgebnisEineZeile, "FIS-Punkteliste %s importiert: %d Damen, %d Herren, 1 Zeile übersprungen.")            \
    X(ImportWerteGeaendert, "%d Werte gekürzt oder verworfen.")                                                           \
    X(ImportEinWertGeaendert, "1 Wert gekürzt oder verworfen.")                                                           \
    X(ImportWeitereMeldungen, "... und %d weitere")                                                                       \
    X(ImportKategorieUnbekannt, "Kategorie \"%s\" ist unbekannt, Zeile übersprungen")                                     \
    X(FISGeschlechtUnbekannt, "Geschlecht \"%s\" ist weder L noch M, Zeile übersprungen")                                 \
    X(ImportZeileMeldung, "Zeile %d: %s")                                                                                 \
    X(ImportWenigerWerte, "%d Werte statt mindestens %d")                                                                 \
    X(RKBZeilenNachListenende, "%d Zeilen nach dem Listenende wurden nicht importiert (Zeile %s).")                       \
    X(RKBZeileNachListenende, "1 Zeile nach dem Listenende wurde nicht importiert (Zeile %s).")                           \
    X(ImportAndereCodepage,                                                                                               \
      "Die Sonderzeichen der Datei sehen nach der Codepage Windows-1250 (Mitteleuropa) aus, gelesen wurde sie als "       \
      "Windows-1252: \"%s\" wäre dort \"%s\".\r\nBitte die Namen prüfen oder die Datei als UTF-8 speichern und "        \
      "neu importieren.")                                                                                                 \
    X(NennlisteCodeNichtInListe, "Code %s nicht in der %s, Zeile übersprungen")                                           \
    X(NennlisteFahrerNichtInListe, "%s nicht in der %s, Zeile übersprungen")                                              \
    X(ListeFIS, "FIS-Liste")                                                                                              \
    X(ListeRKBAllgemein, "RKB-Liste")                                                                                     \
    X(ListeRKBSchueler, "RKB-Schülerliste")                                                                               \
    X(RKBKeineGueltigePunkteliste, "Die Datei \"%s\" ist keine gültige RKB-Punkteliste.")                                 \
    X(ImportRKBAllgemein, "RKB Allgemein")                                                                                \
    X(ImportRKBSchueler, "RKB Schüler")                                                                                   \
    X(ImportAlternativliste, "Alternativliste")                                                                           \
    /* participant imports */                                                                                             \
    X(DOSLindraTeilnehmer, "DOS-Lindra Teilnehmer")                                                                       \
    X(TorvanaTeilnehmer, "Torvana Teilnehmer")                                                                            \
    X(TeilnehmerWirklichImportieren, "Wirklich Teilnehmer importieren?\r\nBestehende Teilnehmer werden ersetzt!")         \
    X(ImportLoeschtZeiten, "Die Laufzeiten und Sonderzeiten des Bewerbs werden dabei ebenfalls gelöscht.")                \
    X(KeineDOSLindraDatei,                                                                                                \
      "Die Datei \"%s\" ist keine DOS-Lindra-Teilnehmerdatei: %s.\r\nEs wurde nichts importiert.")                        \
    X(KeineImportierbareBewerbsdatei,                                                                                     \
      "Aus der Datei \"%s\" können keine Teilnehmer importiert werden:\r\n%s\r\nEs wurde nichts importiert.")             \
    X(GeoeffneteBewerbsdatei, "Die Datei ist die Datei des geöffneten Bewerbs.")                                          \
    X(TeilnehmerImportiert, "%d Teilnehmer importiert.")                                                                  \
    /* disciplines: default names, column heads, points-column heads */                                                   \
    X(DisziplinAbfahrt, "Abfahrt")                                                                                        \
    X(DisziplinSuperG, "Super-G")                                                                                         \
    X(DisziplinRiesenslalom, "Riesenslalom")                                                                              \
    X(DisziplinSlalom, "Slalom")                                                                                          \
    X(DisziplinKOSlalom, "K.O.-Slalom")                                                                                   \
    X(DisziplinNordicBlading, "Nordic Blading")                                                                           \
    X(SpaltenkopfAbfahrt, "--ABF--")                                                                                      \
    X(SpaltenkopfSuperG, "--SG--")                                                                                        \
    X(SpaltenkopfRiesenslalom, "--RSL--")                                                                                 \
    X(SpaltenkopfSlalom, "--SL--")                                                                                        \
    X(SpaltenkopfKOSlalom, "-KOSL-")                                                                                      \
    X(SpaltenkopfNordicBlading, "--NB--")                                                                                 \
    X(PunktekopfAbfahrt, "ABF-Pkt")                                                                                       \
    X(PunktekopfSuperG, "SG-Pkt")                                                                                         \
    X(PunktekopfRiesenslalom, "RSL-Pkt")                                                                                  \
    X(PunktekopfSlalom, "SLA-Pkt")                                                                                        \
    X(PunktekopfKOSlalom, "")                                                                                             \
    X(PunktekopfNordicBlading, "")                                                                                        \
    /* timing devices */                                                                                                  \
    X(KeinZeitmessgeraet, "Funktion nicht möglich: Kein Zeitmeßgerät konfiguriert.")                                      \
    X(SchnittstelleNichtGeoeffnet, "Schnittstelle \"%s\" konnte nicht geöffnet werden.")                                  \
    X(KeinTreiberFuerGeraet, "Für das Zeitmeßgerät \"%s\" ist in dieser Version noch kein Treiber enthalten.")            \
    X(VerbindungZeitmessgeraetUnterbrochen,                                                                               \
      "Die Verbindung zum Zeitmeßgerät an der Schnittstelle \"%s\" ist unterbrochen (%s).\r\nBis sie wieder "           \
      "besteht, werden keine Zeiten empfangen; die Schnittstelle wird alle paar Sekunden neu geöffnet.")                  \
    /* time capture, eliminations, classement reception */                                                                \
    X(UngueltigeStartnummer, "Ungültige Startnummer")                                                                     \
    X(AusscheidungWirdGeloescht,                                                                                          \
      "Dieser Teilnehmer wurde ausgeschieden.\r\nMit der Speicherung einer Laufzeit würde die Ausscheidung "             \
      "gelöscht.\r\nSind sie sicher?")                                                                                    \
    X(ZeitenNichtPlausibel, "Die Zeitangaben sind nicht plausibel")                                                       \
    X(ZielAlsTageszeit,                                                                                                   \
      "Die Zielzeit liegt vor der Startzeit und ist als Laufzeit nicht eindeutig.\r\nBitte die Zielzeit als "             \
      "Tageszeit eingeben.")                                                                                              \
    X(ZeitEingabeAbgelehnt, "\"%s\" ist keine gültige Zeit: %s. Weiter mit Esc.")                                         \
    X(ZeitEingabeZeichen, "nur Ziffern, ein Komma und Doppelpunkte")                                                      \
    X(ZeitEingabeSekunden, "Sekunden über 59")                                                                            \
    X(ZeitEingabeMinuten, "Minuten über 59")                                                                              \
    X(ZeitEingabeStunden, "Stunden über 23")                                                                              \
    X(ZeitEingabeHinweisTageszeit, "Tageszeit als hhmmss,0000 oder hh:mm:ss,0000")                                        \
    X(ZeitEingabeHinweisSeitStart,                                                                                        \
      "Tageszeit als hhmmss,0000 oder hh:mm:ss,0000; ohne Stunden die Laufzeit seit dem Start, Sekunden auch "            \
      "über 59 (61,23 = 1:01,23)")                                                                                        \
    X(ZeitEingabeHinweisLaufzeit,                                                                                         \
      "Laufzeit als mmss,00 oder m:ss,00, Sekunden auch über 59 (63,16 = 1:03,16); vier Ziffern ohne Komma sind "        \
      "Sekunden und Hundertstel (6316 = 1:03,16, 4512 = 45,12)")                                                          \
    X(LaufzeitUeberMaximalzeit,                                                                                           \
      "Die Laufzeit %s von Startnummer %d ist länger als die Maximalzeit %s.\r\nTrotzdem speichern?")                     \
    X(ZeitWirklichLoeschen, "Wirklich Zeit für Startnummer %d löschen?")                                                  \
    X(DisqualifikationsgrundFehlt, "Funktion nicht möglich: Disqualifikationsgrund fehlt.")                               \
    X(DlgAusscheidung, "Teilnehmer-Ausscheidung")                                                                         \
    X(ClassementGespeichert, "bereits gespeichert")                                                                       \
    X(ClassementUnbekannt, "Startnummer unbekannt")                                                                       \
    X(ClassementOhneDurchgang, "ohne Durchgang")                                                                          \
    X(ClassementOhneZeit, "ohne gültige Zeit")                                                                            \
    X(ClassementOhneStartberechtigung, "hat keine Startberechtigung")                                                     \
    X(ClassementZwischenzeit, "Zwischenzeit, keine Laufzeit")                                                             \
    X(ClassementOhneLaufzeit, "ohne Laufzeit im Durchgang")                                                               \
    X(ClassementKonflikt, "mehrere Zeiten für diesen Teilnehmer")                                                         \
    X(ClassementVorhanden, "Ergebnis bereits gespeichert")                                                                \
    X(ClassementDoppelt, "doppelt empfangen")                                                                             \
    X(ClassementUnlesbar, "unlesbar empfangen")                                                                           \
    X(ClassementOhneStart, "Zielzeit ohne Startzeit")                                                                     \
    X(ClassementMehrereLaeufe, "Gerätespeicher enthält mehrere Läufe, die sich nicht unterscheiden lassen.")              \
    X(StartnummernvergabeNichtKomplett,                                                                                   \
      "Startnummernvergabe in dieser Disziplin nicht komplett,\r\nFunktion nicht möglich.")                               \
    X(KeinClassementEmpfang, "Kein Classement-Empfang für dieses Gerät verfügbar.\r\nFunktion nicht möglich.")            \
    X(ClassementEineZwischenzeit, "eine Zwischenzeit")                                                                    \
    X(ClassementEinErgebnis, "ein Ergebnis")                                                                              \
    X(ClassementErsetzen,                                                                                                 \
      "Für %d Teilnehmer ist bereits %s gespeichert (Stnr. %s).\r\nSollen die empfangenen Zeiten die "                   \
      "gespeicherten ersetzen?")                                                                                          \
    X(ClassementZielzeitAlsLaufzeit,                                                                                      \
      "Für %d Teilnehmer hat das Zeitmeßgerät eine Zielzeit ohne Startzeit gespeichert (Stnr. %s).\r\nSoll die "       \
      "Zielzeit als Laufzeit gespeichert werden?")                                                                        \
    X(ClassementVerschiedeneZeiten,                                                                                       \
      "Für Stnr. %s wurden verschiedene Zeiten empfangen; sie sind nicht gespeichert.\r\nBitte die nicht "               \
      "zutreffenden Datensätze mit \"Löschen (F4)\" entfernen und erneut speichern.")                                     \
    X(DlgClassement, "Classement-Empfang")                                                                                \
    X(ClassementAbsenden, "Classement bitte jetzt vom Zeitmeßgerät absenden.")                                            \
    X(ZwischenzeitOhneLaufzeit,                                                                                           \
      "Hinweis: Der Zwischenzeit-Empfang bleibt für Teilnehmer ohne Laufzeit wirkungslos.\r\nGegebenenfalls "            \
      "führen Sie bitte zuerst die Übertragung/Eingabe der Laufzeit durch.")                                              \
    X(ZeitenInGewaehltenDurchgang, "Hinweis: Alle empfangenen Zeiten werden in den gewählten Durchgang eingetragen.")     \
    X(ZeitwertInDurchgang, "Funktion nicht möglich: Zeitwert existiert in Durchgang %d")                                  \
    X(DlgDurchgangswahl, "Durchgangswahl")                                                                                \
    X(DlgZeiterfassungParameter, "Zeiterfassung (Parameterabfrage)")                                                      \
    X(DurchgangNichtAbgeschlossen,                                                                                        \
      "Funktion nicht möglich: Durchgang %d wurde noch nicht abgeschlossen.\r\nWeiter zur Ausscheidung?")                 \
    X(LabelMaedchen, "Mädchen")                                                                                           \
    X(LabelDamen, "Damen")                                                                                                \
    X(LabelBuben, "Buben")                                                                                                \
    X(LabelHerren, "Herren")                                                                                              \
    X(DlgStartliste, "Startliste (Parameterabfrage)")                                                                     \
    X(Reihungsanzeige, "(F11)  Reihungsanzeige DG#%d / ")                                                                 \
    X(ZeiterfassungLaeuferAufStrecke,                                                                                     \
      "Achtung: %d Läufer ohne Zielzeit auf der Strecke. Ihre Startzeiten bleiben in der Bewerbsdatei;\r\ndie "          \
      "nächste Online-Erfassung dieses Durchgangs übernimmt sie.\r\n\r\n")                                                \
    X(ZeiterfassungWirklichVerlassen, "Wirklich Zeiterfassung verlassen?")                                                \
    X(VerbindungZeitmessgeraetWieder, "Die Verbindung zum Zeitmeßgerät an der Schnittstelle \"%s\" besteht wieder.")      \
    X(FISOhneUmkehrung,                                                                                                   \
      "Für Durchgang %d des FIS-Bewerbs ist keine Umkehrung der ersten (ab 2) angegeben:\r\ndie Startliste folgt "       \
      "dann der Laufzeit des Vordurchgangs.\r\nWirklich ohne Umkehrung weiter?")                                          \
    X(QualifikationBegrenzen,                                                                                             \
      "Wirklich im Durchgang %d auf %d qualifizierte Teilnehmer pro Gruppierung begrenzen?\r\n(Überzählige "            \
      "würden als \"nicht qualifiziert\" ausgeschieden.)")                                                                \
    X(QualifikationBegrenzenDamenHerren,                                                                                  \
      "Wirklich im Durchgang %d auf %d/%d qualifizierte Teilnehmer pro Gruppierung begrenzen?\r\n(Überzählige "         \
      "würden als \"nicht qualifiziert\" ausgeschieden.)")                                                                \
    X(QualifikationAufgehoben,                                                                                            \
      "Die Markierungen \"nicht qualifiziert\" des früheren Qualifikationslimits im %d. Durchgang wurden "               \
      "aufgehoben; diese Teilnehmer stehen wieder in der Startliste (Anzahl: %d).")                                       \
    X(StartlisteNichtGeschrieben, "Datei %s kann nicht geschrieben werden:\r\n%s")                                        \
    /* special timing */                                                                                                  \
    X(StartnummerUmsetzen,                                                                                                \
      "Achtung: Ein Eintrag mit dieser Startnummer existiert bereits.\r\nStartnummer wirklich nach hier "                 \
      "umsetzen?")                                                                                                        \
    X(AlleZielzeitenLoeschen, "Wirklich alle ZIELZEITEN LÖSCHEN ?")                                                       \
    X(AlleStartzeitenLoeschen, "Wirklich alle STARTZEITEN LÖSCHEN ?")                                                     \
    X(GruppierungWirklichAendern, "Wirklich Gruppierung ändern? Alle Startzeiten gehen bei Moduswechsel verloren!")       \
    X(ModusWirklichAendern, "Wirklich Modus ändern? Alle Startzeiten gehen bei Moduswechsel verloren!")                   \
    X(AenderungenGehenVerloren, "Wirklich abbrechen? Alle Änderungen gehen verloren!")                                    \
    X(StartzeitUeberschritten, "Hinweis: Startzeit der nächsten Gruppierung wird überschritten!")                         \
    X(SZEUnlesbarEmpfangen, "Vom Zeitmeßgerät unlesbar empfangen und nicht übernommen (%d):\r\n%s")                       \
    X(WerteGespeichert, "Die Werte wurden gespeichert.")                                                                  \
    X(StartnummerOhneGruppierung, "Funktion nicht möglich: Startnummer %d entspricht keiner Gruppierung.")                \
    X(UngueltigeNettozeit, "Funktion nicht möglich: Startnummer %d hat ungültige Nettozeit.")                             \
    X(KeineZielzeitMitStartnummer, "Funktion nicht möglich: Keine Zielzeit hat eine Startnummer.")                        \
    X(KeineStartlisteFuerDurchgang, "Funktion nicht möglich: Keine Startliste für Durchgang %d.")                         \
    X(StartnummerOhneStartzeit, "Funktion nicht möglich: Startnummer %d hat keine Startzeit.")                            \
    X(StartnummerOhneStartberechtigung, "Funktion nicht möglich: Startnummer %d hat keine Startberechtigung.")            \
    X(VorUebernahmeSpeichern, "Bitte die veränderten Daten vor der Übernahme mit F2 speichern.")                          \
    X(ZeitenWirklichUebernehmen, "Wirklich Zeiten übernehmen?\r\nAlle Ergebnisse aus Durchgang %d würden ersetzt!")       \
    X(BereitsNichtQualifiziert,                                                                                           \
      "tblZeit: Teilnehmer %d hat in Durchgang %d bereits ein Ergebnis (nicht qualifiziert).")                            \
    X(ErgebniswertNichtGespeichert,                                                                                       \
      "Fehler beim Abspeichern des Ergebniswertes für Startnummer %d.\r\nBitte überprüfen, diese Startnummer "         \
      "evtl. nicht qualifiziert ist.\r\n(detaillierter Datenbankfehlertext folgt).")                                      \
    X(ZeitenUebernommenOhneNummer,                                                                                        \
      "%d Zeiten übernommen.\r\nNicht übernommen, ohne Startnummer (LfdNr: Zielzeit):\r\n%s")                             \
    X(Speicherempfang, "Speicherempfang (F12)")                                                                           \
    X(StartzeitEmpfangStop, "Startzeit-Empfang Stop (F12)")                                                               \
    X(ZielzeitEmpfangStop, "Zielzeit-Empfang Stop (F12)")                                                                 \
    /* online capture */                                                                                                  \
    X(GeraeteuhrWeichtAb,                                                                                                 \
      "Die Uhr des Zeitmeßgeräts weicht um mehr als 5 Minuten von der PC-Uhr ab.\r\nDie PC-Uhr wird nicht "             \
      "gestellt; bitte die Uhrzeit des Geräts prüfen.")                                                                   \
    X(PcUhrNichtGestellt,                                                                                                 \
      "Die PC-Uhr konnte nicht nach dem Zeitmeßgerät gestellt werden (%s).\r\nDie Zeiterfassung läuft weiter; "        \
      "angezeigte Laufzeiten können um die Abweichung der Uhren abweichen.")                                              \
    X(ZeitStorniert,                                                                                                      \
      "Das Zeitmeßgerät hat die gespeicherte Zeit %s von Startnummer %d storniert.\r\nDer Lauf zählt nicht "           \
      "mehr in der Rangliste und wurde ohne Ergebnis gespeichert; bitte prüfen.")                                         \
    X(PruefenOhneStartzeit, "Startnummer %d: Zielzeit %s ohne Startzeit, ohne Ergebnis gespeichert")                      \
    X(ZielzeitOhneStartzeit,                                                                                              \
      "Startnummer %d hat eine Zielzeit, aber keine Startzeit.\r\nDer Lauf wurde ohne Ergebnis gespeichert; "             \
      "bitte Startzeit prüfen und nachtragen.")                                                                           \
    X(ZielzeitenOhneStartzeit,                                                                                            \
      "%d Läufer haben eine Zielzeit, aber keine Startzeit (Startnummern %s).\r\nIhre Läufe wurden ohne "               \
      "Ergebnis gespeichert; die Liste \"Zu prüfen\" der Online-Erfassung nennt sie.")                                    \
    X(GespeicherterLaufBleibtZiel,                                                                                        \
      "Startnummer %d hat eine Zielzeit (%s), aber keine Startzeit.\r\nSein gespeicherter Lauf %s bleibt "                \
      "gültig; die Zielzeit wurde nicht gespeichert.")                                                                    \
    X(GespeicherterLaufBleibtMaximalzeit,                                                                                 \
      "Startnummer %d ist über der Maximalzeit auf der Strecke.\r\nSein gespeicherter Lauf %s bleibt gültig; "          \
      "bei einem Ausfall im neuen Lauf bitte ausscheiden.")                                                               \
    X(PruefenNichtWiederAufStrecke, "Startnummer %d: nicht wieder auf der Strecke, Lauf inzwischen gespeichert")          \
    X(PruefenNachUnterbrechung,                                                                                           \
      "Startnummer %d: nach einer Unterbrechung über der Maximalzeit als nicht im Ziel ausgeschieden; Zielzeit "         \
      "mit dem Classement-Empfang prüfen")                                                                                \
    X(NachUnterbrechungAusgeschieden,                                                                                     \
      "Nach einer Unterbrechung wurden über der Maximalzeit als nicht im Ziel ausgeschieden: Startnummer "               \
      "%s.\r\nIhre Zielzeiten können im Zeitmeßgerät gespeichert sein: bitte die Zeiterfassung schließen und "        \
      "die Zeiten mit dem Classement-Empfang übernehmen.")                                                                \
    X(OnlineLaufStart, "Start %s")                                                                                        \
    X(OnlineLaufZiel, "Ziel %s")                                                                                          \
    X(OnlineLaufZeit, "Lauf %s")                                                                                          \
    X(PruefenAusgeschieden, "Startnummer %d ist ausgeschieden: %s vom Zeitmeßgerät nicht gespeichert")                    \
    X(PruefenZwischenzeitVerloren,                                                                                        \
      "Startnummer %d: Zwischenzeit %d fehlt, die Verbindung zum Zeitmeßgerät war während des Laufs unterbrochen; %s " \
      "gespeichert")                                                                                                      \
    X(OnlineAusscheidung, "Ausscheidung \"%s\"")                                                                          \
    X(OnlineNichtAmStart, "nicht am Start")                                                                               \
    X(OnlineNichtImZiel, "nicht im Ziel")                                                                                 \
    X(OnlineDisqualifiziert, "disqualifiziert")                                                                           \
    X(PruefenOhneStartberechtigung,                                                                                       \
      "Startnummer %d hat keine Startberechtigung in Durchgang %d: %s vom Zeitmeßgerät nicht gespeichert")                \
    X(PruefenAusscheidungOhneStartberechtigung,                                                                           \
      "Startnummer %d hat keine Startberechtigung in Durchgang %d: Ausscheidung nicht gespeichert")                       \
    X(PruefenStartNachgetragen,                                                                                           \
      "Startnummer %d: Startzeit %s zur Zielzeit %s ohne Startzeit nachgetragen, Lauf %s gespeichert")                    \
    X(PruefenZielOhneStartBleibt,                                                                                         \
      "Startnummer %d: über der Maximalzeit, seine Zielzeit %s ohne Startzeit bleibt gespeichert")                        \
    X(PruefenZielVorStart, "Startnummer %d: Zielzeit %s vor seiner Startzeit %s, nicht als Zielzeit genommen")            \
    X(PruefenZielErsetzt, "Startnummer %d: Zielzeit %s ersetzt %s, Lauf %s statt %s")                                     \
    X(PruefenZielErsetztOhneLauf, "Startnummer %d: Zielzeit %s ersetzt %s")                                               \
    X(NameGespeichert, "  [gespeichert %s]")                                                                              \
    X(GespeicherterLaufBleibt, "Gespeicherter Lauf %s: er bleibt, bis eine neue Zielzeit ihn ersetzt.")                   \
    X(OnlineAbgebrochen, "Online-Zeiterfassung wurde abgebrochen.")                                                       \
    X(VerbindungUnterbrochen, "Verbindung zu \"%s\" unterbrochen: %s")                                                    \
    X(VerbindungWiederhergestellt, "Verbindung zu \"%s\" wiederhergestellt")                                              \
    X(WeitereHinweise, "(%d weitere)")                                                                                    \
    X(NochKeineZeile, "Noch keine Zeile vom Zeitmeßgerät seit %d s")                                                      \
    X(LetzteZeileVor, "Letzte Zeile vor %d s")                                                                            \
    X(StilleEinLaeufer,                                                                                                   \
      "Seit %d Sekunden kam keine Zeile vom Zeitmeßgerät, %d Läufer ist auf der Strecke.\r\nBitte Kabel und "          \
      "Gerät prüfen.")                                                                                                    \
    X(StilleLaeufer,                                                                                                      \
      "Seit %d Sekunden kam keine Zeile vom Zeitmeßgerät, %d Läufer sind auf der Strecke.\r\nBitte Kabel und "         \
      "Gerät prüfen.")                                                                                                    \
    X(OnlineLaeuferAufStrecke,                                                                                            \
      "Achtung: %d Läufer ohne Zielzeit auf der Strecke. Ihre Startzeiten bleiben in der Bewerbsdatei;\r\ndie "          \
      "nächste Online-Erfassung (F9) dieses Durchgangs übernimmt sie.\r\n\r\n")                                           \
    X(OnlineDateiBelegt,                                                                                                  \
      "Die Bewerbsdatei wird gerade von einem anderen Rechner geändert. Die Zeiten werden gespeichert, sobald sie "      \
      "frei ist (%d Läufer im Ziel warten).")                                                                             \
    X(OnlineWirklichBeenden, "Wirklich Online-Zeiterfassung beenden?")                                                    \
    X(GespeicherterLaufGelten,                                                                                            \
      "Startnummer %d (%s) ist wieder auf der Strecke und hat einen gespeicherten Lauf von %s.\r\nSoll der "              \
      "gespeicherte Lauf gelten?\r\n\r\nJa: er gilt, der Läufer kommt von der Strecke.\r\nNein: er wird "                \
      "gelöscht.")                                                                                                        \
    X(DlgOnlineParameter, "Online-Zeiterfassung (Parameterabfrage)")                                                      \
    /* competition parameters and discipline names */                                                                     \
    X(BewerbsdateiUeberschreiben, "Bewerbsdatei existiert bereits. Wirklich überschreiben?")                              \
    X(WirklichAbbrechen, "Wirklich abbrechen?")                                                                           \
    X(Bewerbsdatum, "Bewerbsdatum")                                                                                       \
    X(DisziplinbenennungenDruck, "Disziplinbenennungen für Druck")                                                        \
    X(VorgabenDisziplinnamen, "Vorgaben für Disziplinnamen")                                                              \
    /* settings dialog */                                                                                                 \
    X(USBAdapterHinweis,                                                                                                  \
      "Achtung: Bei Verwendung von USB-auf-RS232 Adaptern zuerst den Adapter am Rechner anschließen, erst danach das "   \
      "Zeitmeßgerät.\r\nNach Abziehen des Adapters im Betrieb muß das Programm evtl. neu gestartet werden.")              \
    X(GAZ4Hinweis,                                                                                                        \
      "HINWEIS:\r\n\r\nBei Verwendung dieser Option werden alle Zeitmeßgeräte\r\nmit 2400 Baud, 1 Startbit, 8 "         \
      "Datenbits, 1 Stopbit, keine Parität\r\nangesteuert (diese Einstellungen erwartet die GAZ4),\r\naußerdem ist "    \
      "zum Betrieb ein gesplittetes Schnittstellenkabel\r\nerforderlich.\r\n\r\nDie Ausgabe auf die Anzeigetafel "        \
      "erfolgt nur während die\r\nOnline-Zeiterfassung geöffnet ist.")                                                    \
    X(EinstellungenSpeichern, "Wirklich Einstellungen speichern?")                                                        \
    X(GleicheSchnittstelle, "Für Zeitmeßgerät und Zielanz ist dieselbe Schnittstelle gesetzt.")                           \
    X(VerzeichnisNichtErzeugt, "Verzeichnispfad \"%s\" kann nicht erzeugt werden")                                        \
    X(DatenverzeichnisFehlt,                                                                                              \
      "Das Datenverzeichnis \"%s\" ist nicht vorhanden (Datenträger nicht eingesteckt?).\r\n\r\nJa: das Verzeichnis "    \
      "anlegen, in \"%s\" auf dem Datenträger \"%s\"\r\nNein: ein anderes Verzeichnis wählen\r\nAbbrechen: mit dem "    \
      "Verzeichnis \"%s\" weiterarbeiten")                                                                                \
    X(DatenverzeichnisLaufwerk,                                                                                           \
      "Das Datenverzeichnis \"%s\" ist ein Windows-Pfad mit Laufwerksbuchstaben und auf diesem Rechner nicht "            \
      "verwendbar.\r\n\r\nJa: ein anderes Verzeichnis wählen\r\nNein: mit dem Verzeichnis \"%s\" weiterarbeiten")         \
    X(DatenverzeichnisWaehlen, "Datenverzeichnis wählen")                                                                 \
    X(DatentraegerSchreibgeschuetzt,                                                                                      \
      "Der Datenträger des Datenverzeichnisses \"%s\" ist schreibgeschützt; die Ordner %s können nicht angelegt "      \
      "werden.")                                                                                                          \
    X(DatenverzeichnisSchreibgeschuetzt,                                                                                  \
      "Das Datenverzeichnis \"%s\" ist schreibgeschützt (fehlende Berechtigung); die Ordner %s können nicht "           \
      "angelegt werden.")                                                                                                 \
    X(DatenverzeichnisAnlegen,                                                                                            \
      "Das Datenverzeichnis \"%s\" ist nicht vorhanden (Datenträger nicht eingesteckt?).\r\nSoll es angelegt werden?")    \
    X(KeineLaufzeitanzeige,                                                                                               \
      "Die Zieleingabe-Auswertung ist für das gewählte Zeitmeßgerät nicht implementiert, es erfolgt daher keine "     \
      "Laufzeitanzeige auf dem Zielanz.")                                                                                 \
    X(FehlerEinstellungenSpeichern,                                                                                       \
      "Fehler beim Speichern der Einstellungen.\r\n(%s)\r\nÄnderungen werden verworfen.")                                 \
    /* participants: entry frame, saving, search */                                                                       \
    X(TeilnehmerBearbeiten, "Teilnehmerdaten bearbeiten")                                                                 \
    X(TeilnehmerNeueingabe, "Teilnehmerdaten Neueingabe")                                                                 \
    X(TeilnehmerEditieren, "Teilnehmerdaten editieren")                                                                   \
    X(KnopfLoeschenF4, "Löschen (F4)")                                                                                    \
    X(KnopfEditierenF11, "Editieren (F11)")                                                                               \
    X(TabTeilnehmer, "&Teilnehmer ")                                                                                      \
    X(ListeReihenfolge, "(Reihenfolge)")                                                                                  \
    X(ListeAlphabetisch, "(alphabetisch)")                                                                                \
    X(TabNamensliste, "&Namensliste")                                                                                     \
    X(SpalteName, "Name")                                                                                                 \
    X(SpalteVerein, "Verein")                                                                                             \
    X(SpalteNation, "Nation")                                                                                             \
    X(SpalteCode, "Code")                                                                                                 \
    /* column heads */                                                                                                    \
    X(SpalteIDNr, "IDNr")                                                                                                 \
    X(SpalteStnr, "Stnr")                                                                                                 \
    X(SpalteKlasse, "Klasse")                                                                                             \
    X(SpalteSternStnr, "*Stnr*")                                                                                          \
    X(SpaltePunkte, "Punkte")                                                                                             \
    X(SpalteKlassenname, "Klassenname")                                                                                   \
    X(SpalteKategorie, "Kategorie")                                                                                       \
    X(SpalteJahrgang, "Jahrgang")                                                                                         \
    X(SpalteNenngeld, "Nenngeld")                                                                                         \
    X(SpalteAusscheidung, "X")                                                                                            \
    X(SpalteRang, "Rang")                                                                                                 \
    X(SpalteDG, "DG")                                                                                                     \
    X(SpalteZeit, "Zeit")                                                                                                 \
    X(SpalteHinweis, "Hinweis")                                                                                           \
    X(SpalteGruppierungsname, "Gruppierungsname")                                                                         \
    X(SpalteStartzeit, "Startzeit")                                                                                       \
    X(SpalteIntervall, "Intervall")                                                                                       \
    X(SpalteLfdNr, "LfdNr")                                                                                               \
    X(SpalteStn, "Stn")                                                                                                   \
    X(SpalteZielzeit, "Zielzeit")                                                                                         \
    X(SpalteNettozeit, "Nettozeit")                                                                                       \
    X(SpalteNAT, "NAT")                                                                                                   \
    X(SpalteJG, "JG")                                                                                                     \
    X(SpalteZw1, "Zw. 1")                                                                                                 \
    X(SpalteZw2, "Zw. 2")                                                                                                 \
    X(SpalteAktuell, "Aktuell")                                                                                           \
    X(SpalteSoll, "Soll")                                                                                                 \
    X(SpalteStartNr, "Start#")                                                                                            \
    X(SpalteNatVerein, "Nat/Verein")                                                                                      \
    X(SpalteTotal, "Total")                                                                                               \
    X(SpalteDiff, "Diff")                                                                                                 \
    X(SpalteTeilnehmer, "Teilnehmer")                                                                                     \
    X(SpalteLaufzeit, "Laufzeit")                                                                                         \
    X(SpalteIdnr, "Idnr")                                                                                                 \
    X(SpalteKateg, "Kateg")                                                                                               \
    X(SpalteNat, "Nat")                                                                                                   \
    X(SpalteLPkte, "LPkte")                                                                                               \
    X(SpalteZeit1, "Zeit 1")                                                                                              \
    X(SpalteZeit2, "Zeit 2")                                                                                              \
    X(SpalteZeit3, "Zeit 3")                                                                                              \
    X(SpalteGruppe, "Gruppe")                                                                                             \
    X(SpalteRPkte, "RPkte")                                                                                               \
    X(SpalteVG, "V/G")                                                                                                    \
    X(SpalteMZAbweichung, "MZ-Abw.")                                                                                      \
    X(LabelKategorie, "Kategorie:")                                                                                       \
    X(LabelGeschlecht, "Geschlecht")                                                                                      \
    X(LabelNation, "Nation:")                                                                                             \
    X(LabelVerbandGau, "Verband/Gau:")                                                                                    \
    X(FISSuperCombi, "FIS SuperCombi")                                                                                    \
    X(KlassenDefinieren,                                                                                                  \
      "Achtung: Bitte vor Teilnehmereingabe Klassen definieren (sonst muß später manuell zugeordnet werden).")            \
    X(AenderungenVerwerfen, "Änderungen verwerfen?")                                                                      \
    X(PersonWirklichLoeschen, "Person \"%s\" wirklich löschen?")                                                          \
    X(StartnummerVergeben, "Die angegebene Startnummer wurde bereits vergeben.")                                          \
    X(KeinePersonAusRKBListe, "Es wurde keine Person aus der RKB-Liste ausgewählt.\r\nSpeichern nicht möglich.")          \
    X(ListeFehltZurUebernahme,                                                                                            \
      "%s.\r\nIn diesem Bewerb werden neue Teilnehmer aus ihr übernommen; bitte zuerst importieren (Datei > "            \
      "Importieren > RKB-Punkteliste).\r\nSpeichern nicht möglich.")                                                      \
    X(KeineFISPunkteliste, "Keine FIS-Punkteliste importiert")                                                            \
    X(KeineAllgemeinePunkteliste, "Keine allgemeine RKB-Punkteliste importiert")                                          \
    X(KeineSchuelerPunkteliste, "Keine Schüler-Punkteliste importiert")                                                   \
    X(KeineAlternativePunkteliste, "Keine alternative Punkteliste importiert")                                            \
    X(LokaleNamenslisteLeer, "Die lokale Namensliste ist leer")                                                           \
    X(NameNichtKomplett, "Name ist nicht komplett.\r\nSpeichern nicht möglich.")                                          \
    X(KategorieFehlt, "Keine Kategorie gewählt.\r\nSpeichern nicht möglich.")                                             \
    X(CodeFehlt, "Kein Code eingegeben.\r\nSpeichern nicht möglich.")                                                     \
    X(VereinFehlt, "Kein Verein eingegeben.\r\nSpeichern nicht möglich.")                                                 \
    X(NationFehlt, "Keine Nation gewählt.\r\nSpeichern nicht möglich.")                                                   \
    X(JahrgangFehlt, "Kein Jahrgang eingegeben.\r\nSpeichern nicht möglich.")                                             \
    X(KlasseFehlt, "Keine Klasse gewählt.\r\nSpeichern nicht möglich.")                                                   \
    X(PersonExistiertBereits,                                                                                             \
      "Person mit diesem Code bzw. Namen/Jahrgang/Klasse existiert bereits.\r\nSpeichern nicht möglich.")                 \
    X(TeilnehmerNichtVorhanden, "Der Teilnehmer mit der ID-Nr %d existiert nicht mehr.")                                  \
    X(PersonNichtGefunden, "Person mit dieser Stnr bzw. ID-Nr existiert nicht.")                                          \
    X(DlgTeilnehmersuche, "Teilnehmersuche")                                                                              \
    X(EingabeVerwerfenBeenden, "Eingabe verwerfen und Programm beenden?")                                                 \
    X(KeineKlassePasst, "Für Kategorie \"%s\", Jahrgang %s passt keine Klasse.\r\nTrotzdem ohne Klasse speichern?")       \
    X(KeineKlasseGewaehlt, "Keine Klasse gewählt.\r\nTrotzdem ohne Klasse speichern?")                                    \
    X(KlasseAndereKategorie,                                                                                              \
      "Die Klasse \"%s\" ist für Kategorie \"%s\", der Teilnehmer hat Kategorie \"%s\".\r\nTrotzdem in dieser "          \
      "Klasse speichern?")                                                                                                \
    X(KlasseAndererJahrgang,                                                                                              \
      "Die Klasse \"%s\" umfasst die Jahrgänge %s, der Teilnehmer ist Jahrgang %d.\r\nTrotzdem in dieser Klasse "        \
      "speichern?")                                                                                                       \
    X(JahrgaengeBis, "bis %d")                                                                                            \
    X(WertVorgetragen, "%s: vom vorigen Teilnehmer übernommen")                                                           \
    X(JahrgangLeerFrage, "Kein Jahrgang eingegeben.\r\nTrotzdem speichern?")                                              \
    X(VereinNurZiffern, "Der Verein \"%s\" besteht nur aus Ziffern.\r\nTrotzdem speichern?")                              \
    X(KeineDisziplinFrage, "Nimmt an keiner Disziplin teil: weder Auslosung noch Startliste.\r\nTrotzdem speichern?")     \
    X(KeineMannschaftFrage, "Keine Mannschaft gewählt.\r\nTrotzdem ohne Mannschaft speichern?")                           \
    X(HinweisStnr, "Stnr: nur Ziffern, höchstens 5 Stellen")                                                              \
    X(HinweisStnrGesperrt, "Stnr: erst nach der Startnummernvergabe")                                                     \
    X(HinweisCodeFIS, "Code: nur Ziffern, höchstens 7 Stellen")                                                           \
    X(HinweisCodeVerband, "Code: 5 Ziffern, ein Buchstabe, 2 Ziffern")                                                    \
    X(HinweisJahrgang, "Jahrgang: nur Ziffern, 4 Stellen")                                                                \
    X(HinweisPunkte, "Punkte: nur Ziffern und Komma")                                                                     \
    X(PunkteAusserhalbFeld, "Punkte: \"%s\" liegt nicht zwischen 0 und %s.")                                              \
    X(HinweisKategorie, "Kategorie: Code oder Name einer Kategorie (%s)")                                                 \
    X(HinweisLaenge, "%s höchstens %d Zeichen")                                                                           \
    /* list headers and report pages */                                                                                   \
    X(Mannschaft, "Mannschaft")                                                                                           \
    X(BewerbsnummerFormat, "Bewerbsnummer %s,  ")                                                                         \
    X(KeineAktivenTeilnehmer, "Keine aktiven Teilnehmer in dieser Disziplin,\r\nFunktion nicht möglich.")                 \
    /* entry-list exchange */                                                                                             \
    X(NennlisteNichtGeschrieben, "Die Nennliste konnte nicht geschrieben werden:\r\n%s")                                  \
    X(NennlisteNummerUngueltig,                                                                                           \
      "Die Bewerbsnummer \"%s\" enthält \"/\" oder \"\\\"; so kann keine Nennliste benannt werden.")                      \
    X(NennlisteOhneVerein,                                                                                                \
      "Die Nennliste hat keinen sendenden Verein und wird nicht geschrieben.\r\nBitte den Verein im Listenkopf der "      \
      "Nennliste (Feld \"Verein\") oder in den Einstellungen (Seite \"Nennliste\") eintragen.")                           \
    X(NennlisteListenkopf, "Listenkopf")                                                                                  \
    X(ZeichenNichtWindows1252,                                                                                            \
      "Diese Einträge haben Zeichen außerhalb von Windows-1252; in der Datei steht dafür \"?\":\r\n%s")                   \
    X(KeineGeeignetenDaten, "Es wurden keine geeigneten Daten zum Importieren gefunden.")                                 \
    X(AnzahlUebernommen, "Anzahl übernommener Datensätze: %d von %d.")                                                    \
    X(NennlisteUngueltig, "Die Datei \"%s\" ist keine gültige Nennliste:\r\n%s")                                          \
    X(NennlisteZuGross, "Die Nennliste \"%s\" ist zu groß (%d MB, höchstens %d MB).")                                     \
    X(NennlisteOhneNamen,                                                                                                 \
      "Die Nennliste hat weder die Spalte \"nachname\" noch \"code\".\r\nEs wurde nichts importiert.")                    \
    X(NennlisteAbgebrochen, "Import abgebrochen in Zeile %d: %s\r\nAnzahl übernommener Datensätze bis dahin: %d.")        \
    X(NennlisteNichtGespeichert, "Die %d zuletzt eingelesenen Datensätze wurden nicht gespeichert.")                      \
    X(NennlisteAktualisiert, "Davon %d neu angelegt und %d bestehende Teilnehmer aktualisiert.")                          \
    X(NennlisteCodeVergeben, "Code \"%s\" hat schon %s, Zeile übersprungen")                                              \
    X(NennlisteKlasseBehalten, "Klasse \"%s\" von %s beibehalten")                                                        \
    X(NennlisteKlasseBehaltenStatt, "Klasse \"%s\" von %s beibehalten (statt \"%s\")")                                    \
    X(OhneAngabe, "(ohne Angabe)")                                                                                        \
    X(OhneGruppe, "Ohne Gruppe")                                                                                          \
    /* categories, classes, groups, teams and start numbers */                                                            \
    X(WirklichAbrechenFrage, "Wirklich abbrechen?")                                                                       \
    X(DlgStartreihenfolge, "Startreihenfolge")                                                                            \
    X(DlgStartreihenfolgeKlassen, "Startreihenfolge Klassen")                                                             \
    X(DlgStartreihenfolgeGruppen, "Startreihenfolge Gruppen")                                                             \
    X(DlgStartreihenfolgeMannschaften, "Startreihenfolge Mannschaften")                                                   \
    X(DlgGruppenKlassen, "Gruppen und Klassen")                                                                           \
    X(DlgMannschaften, "Mannschaften")                                                                                    \
    X(KlassenNeuZuweisen, "Klassen neu an Teilnehmer zuweisen?")                                                          \
    X(DlgKategorien, "Kategorien")                                                                                        \
    X(KategorieVorgabename, "Kategorie ")                                                                                 \
    X(KategorieInVerwendung,                                                                                              \
      "Kategorie \"%s\" wird noch von %d Teilnehmern/Klassen verwendet und kann daher nicht gelöscht werden.")            \
    X(KategorieExistiert, "Kategorie existiert bereits!")                                                                 \
    X(NameZuLang, "Der Name darf höchstens %d Zeichen lang sein!")                                                        \
    X(KategorieEinZeichen, "Die Kategorie ist ein Zeichen: A-Z oder 0-9!")                                                \
    X(OhneJahrgangsgrenze, "ohne Jahrgangsgrenze")                                                                        \
    X(JuengsterJahrgang, "jüngster Jahrgang %.4d")                                                                        \
    X(AeltesterJahrgangBeliebig, "ältester Jahrgang: beliebig … ")                                                        \
    X(AeltesterJahrgang, "ältester Jahrgang %.4d … ")                                                                     \
    X(GruppeVorgabename, "Gruppe ")                                                                                       \
    X(KlasseVorgabename, "Klasse ")                                                                                       \
    X(MannschaftVorgabename, "Mannschaft ")                                                                               \
    X(KlasseNichtLeer, "Klasse \"%s\" enthält noch %d Teilnehmer und kann daher nicht gelöscht werden.")                  \
    X(MannschaftNichtLeer, "Mannschaft \"%s\" enthält noch %d Teilnehmer und kann daher nicht gelöscht werden.")          \
    X(GruppennameExistiert, "Gruppenname existiert bereits!")                                                             \
    X(KlassennameExistiert, "Klassenname existiert bereits!")                                                             \
    X(MannschaftsnameExistiert, "Mannschaftsname existiert bereits!")                                                     \
    X(AnderswoGeloescht,                                                                                                  \
      "%s wurde inzwischen auf einem anderen Rechner gelöscht.\r\nMit Ihren Änderungen neu anlegen? (Nein: Ihre "       \
      "Änderungen daran entfallen)")                                                                                      \
    X(AnderswoGeaendertLoeschen, "%s wurde inzwischen auf einem anderen Rechner geändert.\r\nTrotzdem löschen?")          \
    X(StammImmerWiederGeaendert,                                                                                          \
      "Die Daten wurden während des Speicherns immer wieder auf einem anderen Rechner geändert.\r\nEs wurde nichts "    \
      "gespeichert.")                                                                                                     \
    X(NenngeldKlasseGeloescht,                                                                                            \
      "%s wurde inzwischen auf einem anderen Rechner gelöscht; ihr Nenngeld wird nicht gespeichert.")                     \
    X(NameAnderswoVergeben,                                                                                               \
      "%s gibt es inzwischen auch vom anderen Rechner.\r\nTrotzdem unter diesem Namen speichern? (Nein: nicht "           \
      "unter diesem Namen)")                                                                                              \
    X(NameAnderswoVergebenInfo,                                                                                           \
      "%s gibt es inzwischen schon vom anderen Rechner; dieser Name wird hier nicht gespeichert.")                        \
    X(CodeAnderswoVergeben,                                                                                               \
      "%s: Der Code \"%s\" wurde inzwischen auf einem anderen Rechner vergeben und wird hier nicht gespeichert.")         \
    X(WasKlasse, "Klasse \"%s\"")                                                                                         \
    X(WasGruppe, "Gruppe \"%s\"")                                                                                         \
    X(WasMannschaft, "Mannschaft \"%s\"")                                                                                 \
    X(WasMannschaftsgruppe, "Mannschaftsgruppe \"%s\"")                                                                   \
    X(WasKategorie, "Kategorie \"%s\"")                                                                                   \
    X(FeldName, "Name")                                                                                                   \
    X(FeldBisJahrgang, "bis Jahrgang")                                                                                    \
    X(FeldGruppe, "Gruppe")                                                                                               \
    X(FeldReihenfolge, "Reihenfolge")                                                                                     \
    X(KategorieEinzelnesZeichen, "Die Kategorie ist ein einzelnes Zeichen!")                                              \
    X(KlasseExistiert, "Klasse mit dieser Kategorie und Jahrgang existiert bereits!")                                     \
    X(KlasseOhneKategorie,                                                                                                \
      "Klasse \"%s\" hat keine Kategorie und nimmt so Teilnehmer jeder Kategorie auf.\r\nTrotzdem ohne Kategorie "        \
      "speichern?")                                                                                                       \
    X(StartnummernReichenNicht,                                                                                           \
      "Diese Gruppe bräuchte Startnummern bis %d; es gibt nur Nummern bis %d.\r\nVergabe nicht möglich.")                 \
    X(StartnummernWirklichLoeschen, "Wirklich Startnummern löschen?")                                                     \
    X(StartnummernNeuVergeben, "Wirklich Startnummern neu vergeben?")                                                     \
    X(VergabeErfolgreich, "Vergabe war erfolgreich, es wurden %d Startnummern vergeben.")                                 \
    X(LaufergebnisseVorhanden,                                                                                            \
      "Für diese Disziplin existieren bereits Laufergebnisse.\r\nStartnummernvergabe nicht möglich.")                     \
    X(KeineIdentnummer, "\"%s\" ist keine Identnummer; nur ein leeres Feld gibt den Platz frei.")                         \
    X(IdentnummerUnbekannt, "Ein Teilnehmer mit dieser Identnummer existiert nicht.")                                     \
    X(NimmtNichtTeil, "Der gewählte Teilnehmer nimmt an dieser Disziplin nicht teil.")                                    \
    X(HatBereitsStartnummer, "Der gewählte Teilnehmer hat bereits die Startnummer %d.\r\nÜberschreiben?")                 \
    X(NichtUebernommen, "Nicht übernommen: %s")                                                                           \
    X(NochZuSetzen, "%d Teilnehmer noch zu setzen: (F12)")                                                                \
    X(SternchenfahrerGesetzt, "%d &Sternchenfahrer gesetzt (F11):")                                                       \
    X(DlgSternchenfahrer, "Sternchenfahrer")                                                                              \
    X(UnbekannteId, "? (ID %d)")                                                                                          \
    X(PersonNichtInNamensliste, "Die Person (id=%d) ist nicht mehr in der Namensliste.")                                  \
    X(ZeileFehlt, "%s: Zeile %d fehlt")                                                                                   \
    X(DateiNichtLesbar, "%s: kann nicht gelesen werden")                                                                  \
    /* name and points lists of participant entry */                                                                      \
    X(NamenslisteVersion, "&Namensliste (%s)")                                                                            \
    X(NamenslisteLokal, "Lokale &Namensliste")                                                                            \
    /* the local name list, its exchange file, entry fees, deactivation by ID number */                                   \
    X(VereinslisteTitel, "Namensliste bearbeiten")                                                                        \
    X(PersonNeueingabe, "Personendaten Neueingabe")                                                                       \
    X(PersonEditieren, "Personendaten editieren")                                                                         \
    X(PersonLoeschen, "Person wirklich löschen?")                                                                         \
    X(NamenslisteLoeschen, "Wirklich die lokale Namensliste löschen?")                                                    \
    X(NamenslisteVonBewerb, "Aktuelle Bewerbsteilnehmer in lokale\r\nNamensliste importieren. (F12)")                     \
    X(NamenslisteExportieren, "Lokale Namensliste exportieren")                                                           \
    X(NamenslisteImportieren, "Lokale Namensliste importieren")                                                           \
    X(NamenslisteFilter, "Namensliste (*.zip)")                                                                           \
    X(NamenslisteKeineDaten, "Es wurden keine geeigneten Daten zum Importieren gefunden.")                                \
    X(NamenslisteTrennzeichen,                                                                                            \
      "Die Spalten der Datei sind durch \"%s\" getrennt; eine Namensliste muss sie durch Tabulatoren trennen.\r\n"        \
      "Bitte die Datei als Text (Tabstopp-getrennt) speichern.")                                                          \
    X(NamenslisteUebernommen, "Anzahl übernommener Datensätze: %d von %d.")                                               \
    X(NamenslisteAbgebrochen, "Es wurde nichts übernommen: %s\r\nDie lokale Namensliste ist unverändert.")                \
    X(NamenslisteNurNamen, "Davon %d nur am Namen erkannt und mit neuem Jahrgang gespeichert.")                           \
    X(NamenslisteZuVieleWerte, "%d Werte bei %d Spaltennamen, Zeile nicht übernommen")                                    \
    X(NamenslisteUnbekannteSpalte, "Spalte \"%s\" gibt es in der Namensliste nicht, Zeile nicht übernommen")              \
    X(NamenslisteMergeFrage, "Wirklich aktuelle Bewerbsteilnehmer in lokale Namensliste importieren?")                    \
    X(DlgNenngeld, "Nenngeld")                                                                                            \
    X(DlgDeaktivierenNachID, "Teilnehmer deaktivieren nach IDNr")                                                         \
    X(KeineGueltigeIdentnummer, "Die %d ist keine gültige Identnummer")                                                   \
    X(BereitsDeaktiviert, "Dieser Teilnehmer ist bereits deaktiviert.")                                                   \
    X(IdListeUngueltig, "Keine gültige Liste von Identnummern: %s")                                                       \
    X(IdListeUnbekannt, "Keine gültigen Identnummern: %s\r\nDie übrigen %d Teilnehmer trotzdem deaktivieren?")            \
    X(IdListeDeaktiviert, "%d Teilnehmer deaktiviert, %d waren bereits deaktiviert.")                                     \
    /* result lists, certificates, print set-up and preview, points */                                                    \
    X(DruckartRueckstand, "Rückstand auf Platz 1")                                                                        \
    X(DruckartRennpunkte, "Rennpunkten")                                                                                  \
    X(SchemaFWert, "F-Wert")                                                                                              \
    X(SchemaPunktetabelle, "Punktetabelle")                                                                               \
    X(ModusLaufzeit, "Laufzeit")                                                                                          \
    X(ModusMittelzeit, "Mittelzeit (Abweichung v. Durchschnitt)")                                                         \
    X(ModusGleichmaessigkeit, "Gleichmäßigkeit (Differenz zw. DG)")                                                       \
    X(ErgebnisNichtExportiert, "Das Ergebnis kann nicht exportiert werden:\r\n%s")                                        \
    X(XmlZeichenreferenzen,                                                                                               \
      "Diese Teilnehmer haben Zeichen außerhalb von ISO-8859-1 im Namen, Code oder Nation; sie stehen in der "           \
      "Datei als XML-Zeichenreferenzen:\r\n%s")                                                                           \
    X(XmlOhneTdNummer,                                                                                                    \
      "Die Datei enthält keine TD-Nummer: die Bewerbsnummer \"%s\" hat nach dem Punkt keine TD-Nummer (z. B. "           \
      "GER5123.123). Bitte die TD-Nummer in der Bewerbsnummer eintragen und die Datei neu schreiben.")                    \
    X(KeineBewerbsnummer, "Keine Bewerbsnummer gesetzt, Funktion nicht möglich.")                                         \
    X(BewerbsnummerKeinDateiname,                                                                                         \
      "Die Bewerbsnummer \"%s\" ergibt keinen gültigen Dateinamen, Funktion nicht möglich.")                              \
    X(FilterErgebnisdateienXml, "Ergebnisdateien (*.xml)")                                                                \
    X(DlgDruckStartkarten, "Druck Startkarten")                                                                           \
    X(DlgDruckEtiketten, "Druck Etiketten")                                                                               \
    X(NiemandQualifiziert, "Im %d. Durchgang ist niemand qualifiziert; es gibt keine Startliste.")                        \
    X(AchtungDurchgangNichtAbgeschlossen,                                                                                 \
      "Achtung: Durchgang %d wurde noch nicht abgeschlossen.\r\nWeiter zur Ausscheidung?")                                \
    X(FehlerSchreibenDatei, "Fehler beim Schreiben der Datei: %s")                                                        \
    X(DlgNenngeldbestaetigung, "Nenngeldbestätigung")                                                                     \
    X(DlgDruckvoransicht, "Druckvoransicht")                                                                              \
    X(DlgSpringeZuSeite, "Springe zu Seite")                                                                              \
    X(Seitennummer, "Seitennummer")                                                                                       \
    X(KeinReport, "Die Datei \"%s\" kann nicht als Report geöffnet werden:\n%s")                                          \
    X(DlgReportOeffnen, "Gespeicherten Report öffnen")                                                                    \
    X(FilterReport, "Internes Format (*.ndr);;Alle Dateien (*)")                                                          \
    X(DlgReportSpeichern, "Report speichern")                                                                             \
    X(DlgAusgabeoptionen, "Ausgabeoptionen")                                                                              \
    X(DlgAusgabedatei, "Ausgabedatei")                                                                                    \
    X(DlgUebersicht, "Übersicht Teilnehmerdaten")                                                                         \
    X(UebersichtEintraege, "%d &Einträge (F11):")                                                                         \
    X(UebersichtGespeichert, "Feldgrößen/-positionen und Sortierung wurden gespeichert.")                                 \
    X(DlgUebersichtSpeichern, "Übersicht speichern unter")                                                                \
    X(FilterTextdateien, "Textdateien (*.txt)")                                                                           \
    X(OhneStartnummer, "Der Teilnehmer hat keine Startnummer.")                                                           \
    X(DlgExportierenAls, "Exportieren als")                                                                               \
    X(FilterUrkundenexport, "Urkundenexport (*.txt)")                                                                     \
    X(DlgFWerteRKB, "F-Werte und Maximalpunkte RKB")                                                                      \
    X(DlgFWerteFIS, "F-Werte und Maximalpunkte FIS")                                                                      \
    X(DlgPunktetabelle, "Punktetabelle")                                                                                  \
    X(DlgZuschlagsberechnung, "Zuschlagsberechnung %s")                                                                   \
    X(DlgKlassenliste, "Ergebnisliste für Klasse (Parameterabfrage)")                                                     \
    X(DlgJahrgangsliste, "Ergebnisliste für JG (Parameterabfrage)")                                                       \
    X(DlgTeilliste, "Teil-Ergebnisliste (Parameterabfrage)")                                                              \
    X(DlgRangliste, "Ergebnisliste (Parameterabfrage)")                                                                   \
    X(DlgPerformance, "Zwischenzeit-Analyse (Parameterabfrage)")                                                          \
    X(LaengenNichtPlausibel, "Die eingegebenen Streckenlängen sind nicht plausibel")                                      \
    X(DlgUrkunden, "Urkundendruck (Parameterabfrage)")                                                                    \
    X(KeineKlassierten, "Keine klassierten Teilnehmer verfügbar.")                                                        \
    X(DlgKombinationswertung, "Kombinationswertung (Parameterabfrage)")                                                   \
    X(DlgMannschaftswertung, "Mannschaftswertung (Parameterabfrage)")                                                     \
    X(DlgMannschaftsselektion, "Mannschaftswertung (Teilnehmerselektion)")                                                \
    X(UngleicheMannschaften,                                                                                              \
      "Die selektierten Mannschaften zeigen unterschiedliche Anzahlen von zu wertenden Teilnehmern.\r\nBitte "            \
      "korrigieren.")                                                                                                     \
    X(TeillisteTitel, "Teil-Ergebnisliste")                                                                               \
    X(DlgListenkopfFIS, "Listenkopf FIS-Bewerbe")                                                                         \
    X(DlgListenkopfRKB, "Listenkopf RKB- und Vereins-Bewerbe")                                                            \
    X(DlgListenkopfNennliste, "Listenkopf Nennliste")                                                                     \
    X(DlgListenkopfFrei, "Freier Listenkopf")                                                                             \
    X(NamenFormat, "Namen müssen im Format V.Nachname eingegeben werden.")                                                \
    X(NamenFormatHinweis, "V.Nachname")                                                                                   \
    X(StartzeitFormat, "Die Startzeit muss als Uhrzeit hhmm eingegeben werden (Stunden 0 bis 23, Minuten 0 bis 59).")     \
    X(SortierungKeine, "Sortierung: keine.")                                                                              \
    X(SortierungAbwaerts, "%s (abw.)")                                                                                    \
    X(Sortierung, "Sortierung: %s")                                                                                       \
    X(KopfTDFIS, "TD-FIS")                                                                                                \
    X(KombinationTitel, "Kombination  \r\n")                                                                              \
    X(ZuschlagOhneMaximum,                                                                                                \
      "Für %d der gezählten Läufer fehlen die Listenpunkte (9999,99), und für diese Disziplin sind keine "            \
      "Maximalpunkte gesetzt (0 = kein Maximum). Daraus wird kein Zuschlag berechnet: bitte die Maximalpunkte "           \
      "unter \"F-Wert / Maximalpunkte\" eingeben und die Liste neu erstellen.")                                           \
    X(ZielzeitProtokoll, "Zielzeit-Protokoll")                                                                            \
    X(StartzeitProtokoll, "Startzeit-Protokoll")                                                                          \
    X(FormatIntern, "Internes Format (NDR)")                                                                              \
    X(FormatDrucker, "Druckerspezifisches Format (PRN)")                                                                  \
    X(DruckerAuf, "%s auf %s")                                                                                            \
    X(AusgabedateiErsetzen, "Die Datei \"%s\" besteht bereits.\r\nSoll sie ersetzt werden?")                              \
    X(AuswahlOhneSeite, "Die Auswahl \"%s\" enthält keine Seite des Reports (1 bis %d).")                                 \
    X(SeitenbereichUngueltig,                                                                                             \
      "Der Seitenbereich \"von\" %s \"bis\" %s ist ungültig: erlaubt sind die Seiten 1 bis %d.")                          \
    X(DateinameFehlt, "Bitte einen Dateinamen angeben.")                                                                  \
    /* result text files */                                                                                               \
    X(ErgebnisFeldZuBreit,                                                                                                \
      "%s \"%s\" ist breiter als die %d Stellen, die die Datei dafür vorsieht; die Datei wurde nicht "                   \
      "geschrieben.")                                                                                                     \
    X(ErgebnisFeldVon, "%s von %s (Startnummer %d)")                                                                      \
    X(ErgebnisDateiNichtGeschrieben, "Die Datei \"%s\" kann nicht geschrieben werden: %s")                                \
    X(ErgebnisZeit1, "Die Zeit des 1. Durchgangs")                                                                        \
    X(ErgebnisZeit2, "Die Zeit des 2. Durchgangs")                                                                        \
    X(ErgebnisGesamtzeit, "Die Gesamtzeit")                                                                               \
    X(ErgebnisRennpunkte, "Die Rennpunkte von %s")                                                                        \
    X(ErgebnisFWert, "Der F-Wert")                                                                                        \
    X(ErgebnisBestzeitDamen, "Die Bestzeit der Damen")                                                                    \
    X(ErgebnisZuschlagDamen, "Der Zuschlag der Damen")                                                                    \
    X(ErgebnisBestzeitHerren, "Die Bestzeit der Herren")                                                                  \
    X(ErgebnisZuschlagHerren, "Der Zuschlag der Herren")                                                                  \
    X(ErgebnisTore1, "Die Torzahl des 1. Durchgangs")                                                                     \
    X(ErgebnisTore2, "Die Torzahl des 2. Durchgangs")                                                                     \
    X(ErgebnisHoehenunterschied, "Der Höhenunterschied")                                                                  \
    X(ErgebnisStreckenlaenge, "Die Streckenlänge")                                                                        \
    /* elimination abbreviations (AusscheidungKurz takes them before any language file) */                                \
    X(AusscheidungNAS, "NAS")                                                                                             \
    X(AusscheidungNIZ, "NIZ")                                                                                             \
    X(AusscheidungDIS, "DIS")                                                                                             \
    X(AusscheidungNQ, "NQ")

// The identifiers as consecutive numbers from 0, which the source file uses as table index:
// ProduktName is 0, Punktreihe 12, ProduktSuffix 13. Count_ comes after both lists and so equals
// the number of entries; it is a bound, not a message, and a lookup with it gives empty text. The
// numbers shift whenever a line is inserted, so they must not be stored in a file; MsgName gives a
// key that lasts. Being a scoped enum, it keeps everyday words such as Version or Mannschaft out
// of the surrounding namespace.
enum class Msg : int {
// Takes the name and drops the text, leaving a comma after each enumerator, so Count_ can follow
// directly. The macro is undefined right after use and does not leak into the files that include
// this header.
#define TORVANA_MSG_ENUM(name, text) name,
    // Fixed texts first, messages second, as in the table of the source file. Turning the order
    // round here alone would still compile, as the lengths agree, but identifiers would fetch the
    // wrong texts and IsFixedText would pick the wrong entries.
    TORVANA_FIXED_TEXTS(TORVANA_MSG_ENUM) TORVANA_MESSAGES(TORVANA_MSG_ENUM)
#undef TORVANA_MSG_ENUM
        Count_
};

// The text of an identifier: the language file's text when it has one (fixed entries excepted),
// otherwise the built-in German text; an identifier without text gives empty text.
QString LoadStr(Msg id);
// The built-in German text, whatever language file is loaded.
QString BuiltInStr(Msg id);
// The text filled with args; the built-in text when the language file's text does not fit them.
QString LoadStrFmt(Msg id, const QVariantList &args);
// The identifier's name ("KeinBewerbGeoeffnet"); the key of the language files. Empty when unknown.
QString MsgName(Msg id);
// True for the data entries that no language file replaces.
bool IsFixedText(Msg id);

// Loads <directory>/Torvana_<languageId>.qm and installs it on the application, replacing a file
// loaded before. False (and nothing installed) when the file is missing or unreadable or there is
// no application object.
bool LoadLanguageFile(const QString &directory, int languageId);
// Qt's own German texts (standard buttons "Ja"/"Nein", file dialogs), from the system's Qt
// translations or a "qtbase_de.qm" beside the program; false when neither is there.
bool LoadQtGermanTexts(const QString &programDir);
// Removes the language file installed by LoadLanguageFile.
void UnloadLanguageFile();
// The path LoadLanguageFile reads for the same arguments. Asking for it neither touches the disk
// nor changes the loaded language, so it also serves to name or test the file beforehand.
QString LanguageFileName(const QString &directory, int languageId);

// Per discipline index 0..5, the identifiers of the default name, the column head and the
// points-column head.
inline constexpr Msg DisziplinNamenIds[6] = {Msg::DisziplinAbfahrt,      Msg::DisziplinSuperG,
                                             Msg::DisziplinRiesenslalom, Msg::DisziplinSlalom,
                                             Msg::DisziplinKOSlalom,     Msg::DisziplinNordicBlading};
// Indexed like DisziplinNamenIds: index 2 is Riesenslalom in both and gives "--RSL--" here. The
// arrays hold identifiers and not texts, so the text is fetched at the time of use and follows the
// loaded language file. The order in the three arrays has to change together, or a discipline
// would appear under the head of another.
inline constexpr Msg DisziplinSpaltenKopfIds[6] = {Msg::SpaltenkopfAbfahrt,      Msg::SpaltenkopfSuperG,
                                                   Msg::SpaltenkopfRiesenslalom, Msg::SpaltenkopfSlalom,
                                                   Msg::SpaltenkopfKOSlalom,     Msg::SpaltenkopfNordicBlading};
// The short forms are entries of their own and cannot be derived from the column heads: at index 3
// the column head is "--SL--" but the points head is "SLA-Pkt". When the arrays are made longer,
// each needs its full number of identifiers, because a missing initialiser silently becomes the
// value 0, which is ProduktName.
inline constexpr Msg DisziplinPunkteKopfIds[6] = {Msg::PunktekopfAbfahrt,      Msg::PunktekopfSuperG,
                                                  Msg::PunktekopfRiesenslalom, Msg::PunktekopfSlalom,
                                                  Msg::PunktekopfKOSlalom,     Msg::PunktekopfNordicBlading};

// Abbreviations of the elimination states 0 (none) to 4 (not started, not finished, disqualified,
// not qualified). AusscheidungKurz comes from the built-in table when the program starts and
// stays so whatever language file is loaded later; AusscheidungFIS are the codes of the FIS result
// file ("%d" takes the run).
extern const QString AusscheidungKurz[5];
extern const QString AusscheidungFIS[5];
