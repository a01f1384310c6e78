#pragma once
// The message table: every text the program supplies itself (messages, questions, captions set at
// run time, column heads, dialog titles and filters), each under a stable identifier and loaded at
// the moment it is used, so that a language file can replace it.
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

#define TORVANA_MESSAGES(X)                                                                                             \
    /* main window caption and command state */                                                                         \
    X(ProduktSuffix, "")                                                                                                \
    X(KeinBewerbGeoeffnet, "(kein Bewerb/Nennliste geöffnet)")                                                          \
    X(TitelNeu, "Neu")                                                                                                  \
    X(TitelNennliste, "Nennliste")                                                                                      \
    X(TitelBewerb, "Bewerb")                                                                                            \
    X(TypFISDamen, "FIS Damen")                                                                                         \
    X(TypFISHerren, "FIS Herren")                                                                                       \
    X(TypRKBAllgemeinMitPunkten, "RKB Allgemein, mit Punkten")                                                          \
    X(TypRKBAllgemeinOhnePunkte, "RKB Allgemein, ohne Punkte")                                                          \
    X(TypRKBSchuelerMitPunkten, "RKB Schüler, mit Punkten")                                                             \
    X(TypRKBSchuelerOhnePunkte, "RKB Schüler, ohne Punkte")                                                             \
    X(TypRKBBesterDGMitPunkten, "RKB Bester Durchgang, mit Punkten")                                                    \
    X(TypRKBBesterDGOhnePunkte, "RKB Bester Durchgang, ohne Punkte")                                                    \
    X(TypVereinsBewerb, "Vereins-Bewerb")                                                                               \
    X(TypRodelnMitPunkten, "Rodeln, mit Punkten")                                                                       \
    X(TypRodelnOhnePunkte, "Rodeln, ohne Punkte")                                                                       \
    X(TypUnbekannt, "???")                                                                                              \
    X(ZielanzNichtGeoeffnet, "Zielanz-Schnittstelle \"%s\" konnte nicht geöffnet werden.")                              \
    X(ProgrammBeenden, "Wirklich Programm beenden?")                                                                    \
    /* database errors */                                                                                               \
    X(DBFehlerCaption, "DB-Fehler")                                                                                     \
    X(DBFehler, "DB-Fehler [%s]: %s")                                                                                   \
    X(DbDateiBeschaedigt, "Die Datei ist beschädigt oder keine Datenbankdatei: %s")                                     \
    X(BewerbsdateiBeschaedigt, "Die Datei ist beschädigt oder keine Bewerbsdatei: %s")                                  \
    X(DatentraegerVoll, "Der Datenträger ist voll: %s")                                                                 \
    X(DateiSchreibgeschuetzt, "Die Datei ist schreibgeschützt: %s")                                                     \
    X(DateiNichtZugaenglich, "Die Datei kann nicht geöffnet werden: %s")                                                \
    X(DateiInBenutzung, "Die Datei wird gerade von einem anderen Programm benutzt: %s")                                 \
    X(DateiEinAusgabeFehler, "Die Datei kann nicht gelesen oder geschrieben werden: %s")                                \
    X(DbRegelVerletzt, "Der Eintrag widerspricht einer Regel der Datenbank: %s")                                        \
    X(DbZugriffVerweigert, "Der Zugriff auf die Datei wurde verweigert: %s")                                            \
    X(UnbekanntesSchema,                                                                                                \
      "Unbekanntes Datenbankschema \"%d\" vorgefunden.\r\nWahrscheinlich verwenden Sie eine zu alte Programmversion.")  \
    /* competition record: loading and saving */                                                                        \
    X(UnbekannterBewerbstyp, "Unbekannter Bewerbstyp \"%d\" in der Bewerbsdatei \"%s\".")                               \
    X(BewerbsdatensatzFehlt, "In der Bewerbsdatei \"%s\" fehlt der Datensatz %s.")                                      \
    X(BewerbsdateiGeoeffnet,                                                                                            \
      "Die Datei \"%s\" gehört zum geöffneten Bewerb und kann nicht durch eine neue Bewerbsdatei ersetzt werden.")      \
    /* competition-file commands */                                                                                     \
    X(DlgBewerbOeffnen, "Bewerb öffnen")                                                                                \
    X(DlgBewerbSpeichernUnter, "Bewerb speichern unter")                                                                \
    X(DlgBewerbKopierenNach, "Bewerb kopieren nach")                                                                    \
    X(DlgBewerbLoeschen, "Bewerb löschen")                                                                              \
    X(DlgDatenbankKomprimieren, "Datenbank komprimieren/reparieren")                                                    \
    X(FilterBewerbsdatei, "Bewerbsdatei (*.db)")                                                                        \
    X(FilterBewerbsdateien, "Bewerbsdateien (*.db)")                                                                    \
    X(FilterDatenbank, "Datenbank (*.db)")                                                                              \
    X(KnopfLoeschen, "Löschen")                                                                                         \
    X(FehlerKopieren, "Fehler beim Kopieren: %s")                                                                       \
    X(FehlerSpeichern, "Fehler beim Speichern: %s")                                                                     \
    X(BewerbWirklichLoeschen, "Wirklich den Bewerb \"%s\" löschen?")                                                    \
    X(BewerbNichtGeloescht, "Bewerb \"%s\" konnte nicht gelöscht werden.")                                              \
    X(OffenerBewerbNichtLoeschbar,                                                                                      \
      "Der Bewerb \"%s\" ist geöffnet und kann nicht gelöscht werden. Bitte schließen Sie ihn zuerst.")                 \
    X(BewerbsdateiOhneNamen, "Der Bewerb hat keinen Namen; seine Datei kann nicht angelegt werden.")                    \
    X(BewerbsdateiSchreibgeschuetzt,                                                                                    \
      "Die Bewerbsdatei \"%s\" ist schreibgeschützt. Änderungen können nicht gespeichert werden.")                      \
    X(DatentraegerVollKurz, "Der Datenträger ist voll.")                                                                \
    X(BewerbWirklichSchliessen, "Wirklich Bewerb schließen?")                                                           \
    X(DateiExistiertUeberschreiben, "Die Datei \"%s\" existiert bereits. Wirklich überschreiben?")                      \
    X(ProgrammDateiGeschuetzt, "Die Datei \"%s\" gehört zum Programm und kann nicht ersetzt werden.")                   \
    X(DatenbankBeschaedigt, "Die Datenbank \"%s\" ist beschädigt und wurde nicht verändert:\r\n%s")                     \
    X(DatenbankNichtKomprimiert,                                                                                        \
      "Die Datenbank \"%s\" konnte nicht komprimiert werden und wurde nicht verändert:\r\n%s")                          \
    X(KeineBewerbsdatei, "Die Datei \"%s\" ist keine Bewerbsdatei.")                                                    \
    /* online exchange and support file */                                                                              \
    X(DlgDiagnosedatei, "Diagnosedatei für Supporthotline erstellen")                                                   \
    X(FilterErgebnisdateien, "Ergebnisdateien (*.zip)")                                                                 \
    X(UebertragungFehler, "ERROR: ")                                                                                    \
    X(Ergebnismeldung, "Ergebnismeldung:\r\n")                                                                          \
    X(NennlisteImportHinweis,                                                                                           \
      "Achtung: Das Importieren der Nennliste löscht keine bereits früher importierten oder eingegebenen Teilnehmer.")  \
    X(OnlineDatenHinweis, "Online-Daten sollen daher erst nach Ablauf der Meldefrist abgerufen werden.")                \
    /* progress and About dialogs */                                                                                    \
    X(ImportLaeuft, "Import läuft...")                                                                                  \
    X(KnopfAbbrechenEsc, "Abbrechen (Esc)")                                                                             \
    X(UeberTorvana, "Über Torvana ...")                                                                                 \
    X(KnopfOK, "OK")                                                                                                    \
    X(Version, "Version")                                                                                               \
    X(VersionFormat, "%d.%d.%d  (Build %d)")                                                                            \
    /* imports, exports and bulk changes */                                                                             \
    X(DlgRKBPunkteliste, "RKB-Punkteliste importieren")                                                                 \
    X(DlgAlternativePunkteliste, " alternative Punkteliste importieren")                                                \
    X(FilterPunkteliste, "Punkteliste (*.txt)")                                                                         \
    X(DlgFISPunkteliste, "FIS-Punkteliste importieren")                                                                 \
    X(FilterFISPunkteliste, "FIS-Punkteliste (ZIP) (*.zip);;FIS-Punkteliste (Einzeln) (*.dbf)")                         \
    X(DlgDOSLindra, "DOS-Lindra Teilnehmer importieren")                                                                \
    X(FilterDOSLindra, "DOS-Lindra Teilnehmer (DBF) (*.dbf)")                                                           \
    X(DlgTeilnehmerAusBewerbsdatei, "Teilnehmer aus Bewerbsdatei importieren")                                          \
    X(FilterTorvanaBewerbsdatei, "Torvana Bewerbsdatei (*.db)")                                                         \
    X(DlgNennlisteImportieren, "Nennliste importieren")                                                                 \
    X(FilterNennliste, "Nennliste (*.zip)")                                                                             \
    X(DlgErgebnisSpeichernUnter, "Ergebnis speichern unter")                                                            \
    X(DlgNennlisteSpeichernUnter, "Nennliste speichern unter")                                                          \
    X(NennlisteStandardname, "Nennliste")                                                                               \
    X(ZeitenWirklichLoeschen, "Wirklich Zeiten für %s löschen?")                                                        \
    X(AlleDurchgaenge, "alle Durchgänge")                                                                               \
    X(Durchgang2, "2. Durchgang")                                                                                       \
    X(Durchgang3, "3. Durchgang")                                                                                       \
    X(OhneStartnummerDeaktivieren,                                                                                      \
      "Sollen wirklich die Teilnehmer ohne Startnummer für diese Disziplin deaktiviert werden?")                        \
    X(AlleTeilnehmerAktivieren, "Sollen wirklich alle Teilnehmer für diese Disziplin aktiviert werden?")                \
    X(AlleTeilnehmerLoeschen, "Achtung: Wirklich alle Teilnehmer löschen?")                                             \
    X(AlleTeilnehmerLoeschenSicher, "Ganz sicher alle Teilnehmer löschen?")                                             \
    X(AlleTeilnehmerGeloescht, "Alle Teilnehmer wurden gelöscht")                                                       \
    X(SonderzeitGeraetNichtUnterstuetzt,                                                                                \
      "Das eingestellte Zeitmeßgerät \"%s\" wird für die Sonderzeiterfassung nicht unterstützt.")                       \
    /* points-list imports */                                                                                           \
    X(ImportLaeuftSchritt, "Import läuft (%s) ...")                                                                     \
    X(ImportLese, "lese ")                                                                                              \
    X(ImportSchreibe, "schreibe ")                                                                                      \
    X(ImportFISListenkopf, "FIS Listenkopf")                                                                            \
    X(ImportFISWettkaempfer, "FIS Wettkämpfer")                                                                         \
    X(ImportFISPunktestaende, "FIS Punktestände")                                                                       \
    X(ImportFISDamen, "FIS Damen")                                                                                      \
    X(ImportFISHerren, "FIS Herren")                                                                                    \
    X(ImportFISSpezialwerte, "FIS Spezialwerte")                                                                        \
    X(FISKeineImportierbarenDaten,                                                                                      \
      "\"%s\" enthält keine importierbaren Daten. \r\nHinweis: \tZum FIS-Import wird entweder das neue "               \
      "ALFP-Listenformat oder das alte ALFIA-Format erwartet\r\n\t(siehe auch die Hinweise im Handbuch zum Download "   \
      "der FIS-Punkteliste).")                                                                                          \
    X(FISEntpackFehler, "Fehler beim Entpacken der Datei \"%s\" aus der ZIP-Datei \"%s\".")                             \
    X(FISListeUnvollstaendig,                                                                                           \
      "Die FIS-Liste enthält nicht alle Läuferdatensätze. \r\nHinweis: \tBeim Listenimport wird die Komplettliste "  \
      "(\"ALFP...F.zip\") erwartet.\r\n\t(Update-Listen wie \"ALFP...P.zip\" enthalten nur die veränderten "           \
      "Datensätze)")                                                                                                    \
    X(FISLaeuferzeileBeschaedigt,                                                                                       \
      "Die FIS-Liste enthält eine beschädigte Läuferzeile: %s\r\nEs wurde nichts importiert.")                          \
    X(FISKeineGueltigeZIPDatei, "\"%s\" ist keine gültige ZIP-Datei.")                                                  \
    X(DateiUnvollstaendig, "Die Datei \"%s\" ist unvollständig oder beschädigt: %s.\r\nEs wurde nichts importiert.")    \
    X(FISDateienPassenNicht,                                                                                            \
      "Die Dateien der FIS-Liste in \"%s\" gehören nicht zur selben Liste:\r\n%s\r\nEs wurde nichts importiert.")       \
    X(ImportSpalteFehlt, "Spalte \"%s\" fehlt")                                                                         \
    X(ImportKeineGanzzahl, "\"%s\" ist keine gültige Ganzzahl")                                                         \
    X(ImportKeinGleitkommawert, "\"%s\" ist kein gültiger Gleitkommawert")                                              \
    X(ImportKeinDatum, "\"%s\" ist kein gültiges Datum")                                                                \
    X(ImportZeilenfehler, "%s (%s, Zeile %d)")                                                                          \
    X(ImportZuWenigeWerte, "%d Werte statt mindestens %d, Zeile übersprungen")                                          \
    X(ImportFalscheWerteanzahl, "%d Werte statt %d, Zeile übersprungen")                                                \
    X(ImportDatumUngueltig, "\"%s\" ist kein gültiges Datum, Zeile übersprungen")                                       \
    X(ImportWertAusserhalb, "\"%s\" liegt nicht zwischen %s und %s, Zeile übersprungen")                                \
    X(ImportWertVerworfen, "\"%s\" liegt nicht zwischen %s und %s, Wert verworfen")                                     \
    X(ImportWertZuLang, "Wert der Spalte \"%s\" ist länger als %d Zeichen, Zeile übersprungen")                         \
    X(ImportWertGekuerzt, "Wert der Spalte \"%s\" auf %d Zeichen gekürzt")                                              \
    X(ImportWertLeer, "Wert der Spalte \"%s\" ist leer, Zeile übersprungen")                                            \
    X(FISImportErgebnis, "FIS-Punkteliste %s importiert: %d Damen, %d Herren, %d Zeilen übersprungen.")                 \
    X(ImportWerteGeaendert, "%d Werte gekürzt oder verworfen.")                                                         \
    X(ImportWeitereMeldungen, "... und %d weitere")                                                                     \
    X(ImportKategorieUnbekannt, "Kategorie \"%s\" ist unbekannt, Zeile übersprungen")                                   \
    X(ImportZeileMeldung, "Zeile %d: %s")                                                                               \
    X(ImportWenigerWerte, "%d Werte statt mindestens %d")                                                               \
    X(RKBZeilenNachListenende, "%d Zeilen nach dem Listenende wurden nicht importiert (Zeile %s).")                     \
    X(RKBKeineGueltigePunkteliste, "Die Datei \"%s\" ist keine gültige RKB-Punkteliste.")                               \
    X(ImportRKBAllgemein, "RKB Allgemein")                                                                              \
    X(ImportRKBSchueler, "RKB Schüler")                                                                                 \
    X(ImportAlternativliste, "Alternativliste")                                                                         \
    /* participant imports */                                                                                           \
    X(DOSLindraTeilnehmer, "DOS-Lindra Teilnehmer")                                                                     \
    X(TorvanaTeilnehmer, "Torvana Teilnehmer")                                                                          \
    X(TeilnehmerWirklichImportieren, "Wirklich Teilnehmer importieren?\r\nBestehende Teilnehmer werden ersetzt!")       \
    X(ImportLoeschtZeiten, "Die Laufzeiten und Sonderzeiten des Bewerbs werden dabei ebenfalls gelöscht.")              \
    X(KeineDOSLindraDatei,                                                                                              \
      "Die Datei \"%s\" ist keine DOS-Lindra-Teilnehmerdatei: %s.\r\nEs wurde nichts importiert.")                      \
    X(KeineImportierbareBewerbsdatei,                                                                                   \
      "Aus der Datei \"%s\" können keine Teilnehmer importiert werden:\r\n%s\r\nEs wurde nichts importiert.")           \
    X(GeoeffneteBewerbsdatei, "Die Datei ist die Datei des geöffneten Bewerbs.")                                        \
    X(TeilnehmerImportiert, "%d Teilnehmer importiert.")                                                                \
    /* disciplines: default names, column heads, points-column heads */                                                 \
    X(DisziplinAbfahrt, "Abfahrt")                                                                                      \
    X(DisziplinSuperG, "Super-G")                                                                                       \
    X(DisziplinRiesenslalom, "Riesenslalom")                                                                            \
    X(DisziplinSlalom, "Slalom")                                                                                        \
    X(DisziplinKOSlalom, "K.O.-Slalom")                                                                                 \
    X(DisziplinNordicBlading, "Nordic Blading")                                                                         \
    X(SpaltenkopfAbfahrt, "--ABF--")                                                                                    \
    X(SpaltenkopfSuperG, "--SG--")                                                                                      \
    X(SpaltenkopfRiesenslalom, "--RSL--")                                                                               \
    X(SpaltenkopfSlalom, "--SL--")                                                                                      \
    X(SpaltenkopfKOSlalom, "-KOSL-")                                                                                    \
    X(SpaltenkopfNordicBlading, "--NB--")                                                                               \
    X(PunktekopfAbfahrt, "ABF-Pkt")                                                                                     \
    X(PunktekopfSuperG, "SG-Pkt")                                                                                       \
    X(PunktekopfRiesenslalom, "RSL-Pkt")                                                                                \
    X(PunktekopfSlalom, "SLA-Pkt")                                                                                      \
    X(PunktekopfKOSlalom, "")                                                                                           \
    X(PunktekopfNordicBlading, "")                                                                                      \
    /* timing devices */                                                                                                \
    X(KeinZeitmessgeraet, "Funktion nicht möglich: Kein Zeitmeßgerät konfiguriert.")                                    \
    X(SchnittstelleNichtGeoeffnet, "Schnittstelle \"%s\" konnte nicht geöffnet werden.")                                \
    X(KeinTreiberFuerGeraet, "Für das Zeitmeßgerät \"%s\" ist in dieser Version noch kein Treiber enthalten.")          \
    X(VerbindungZeitmessgeraetUnterbrochen,                                                                             \
      "Die Verbindung zum Zeitmeßgerät an der Schnittstelle \"%s\" ist unterbrochen (%s).\r\nBis sie wieder "         \
      "besteht, werden keine Zeiten empfangen; die Schnittstelle wird alle paar Sekunden neu geöffnet.")                \
    /* competition parameters and discipline names */                                                                   \
    X(BewerbsdateiUeberschreiben, "Bewerbsdatei existiert bereits. Wirklich überschreiben?")                            \
    X(WirklichAbbrechen, "Wirklich abbrechen?")                                                                         \
    X(Bewerbsdatum, "Bewerbsdatum")                                                                                     \
    X(DisziplinbenennungenDruck, "Disziplinbenennungen für Druck")                                                      \
    X(VorgabenDisziplinnamen, "Vorgaben für Disziplinnamen")                                                            \
    /* settings dialog */                                                                                               \
    X(USBAdapterHinweis,                                                                                                \
      "Achtung: Bei Verwendung von USB-auf-RS232 Adaptern zuerst den Adapter am Rechner anschließen, erst danach das " \
      "Zeitmeßgerät.\r\nNach Abziehen des Adapters im Betrieb muß das Programm evtl. neu gestartet werden.")            \
    X(GAZ4Hinweis,                                                                                                      \
      "HINWEIS:\r\n\r\nBei Verwendung dieser Option werden alle Zeitmeßgeräte\r\nmit 2400 Baud, 1 Startbit, 8 "       \
      "Datenbits, 1 Stopbit, keine Parität\r\nangesteuert (diese Einstellungen erwartet die GAZ4),\r\naußerdem ist "  \
      "zum Betrieb ein gesplittetes Schnittstellenkabel\r\nerforderlich.\r\n\r\nDie Ausgabe auf die Anzeigetafel "      \
      "erfolgt nur während die\r\nOnline-Zeiterfassung geöffnet ist.")                                                  \
    X(EinstellungenSpeichern, "Wirklich Einstellungen speichern?")                                                      \
    X(GleicheSchnittstelle, "Für Zeitmeßgerät und Zielanz ist dieselbe Schnittstelle gesetzt.")                         \
    X(VerzeichnisNichtErzeugt, "Verzeichnispfad \"%s\" kann nicht erzeugt werden")                                      \
    X(KeineLaufzeitanzeige,                                                                                             \
      "Die Zieleingabe-Auswertung ist für das gewählte Zeitmeßgerät nicht implementiert, es erfolgt daher keine "   \
      "Laufzeitanzeige auf dem Zielanz.")                                                                               \
    X(FehlerEinstellungenSpeichern,                                                                                     \
      "Fehler beim Speichern der Einstellungen.\r\n(%s)\r\nÄnderungen werden verworfen.")                               \
    /* participants: entry frame, saving, search */                                                                     \
    X(TeilnehmerBearbeiten, "Teilnehmerdaten bearbeiten")                                                               \
    X(TeilnehmerNeueingabe, "Teilnehmerdaten Neueingabe")                                                               \
    X(TeilnehmerEditieren, "Teilnehmerdaten editieren")                                                                 \
    X(KnopfLoeschenF4, "Löschen (F4)")                                                                                  \
    X(KnopfEditierenF11, "Editieren (F11)")                                                                             \
    X(TabTeilnehmer, "&Teilnehmer ")                                                                                    \
    X(ListeReihenfolge, "(Reihenfolge)")                                                                                \
    X(ListeAlphabetisch, "(alphabetisch)")                                                                              \
    X(TabNamensliste, "&Namensliste")                                                                                   \
    X(SpalteName, "Name")                                                                                               \
    X(SpalteVerein, "Verein")                                                                                           \
    X(SpalteNation, "Nation")                                                                                           \
    X(SpalteCode, "Code")                                                                                               \
    X(LabelKategorie, "Kategorie:")                                                                                     \
    X(LabelGeschlecht, "Geschlecht")                                                                                    \
    X(LabelNation, "Nation:")                                                                                           \
    X(LabelVerbandGau, "Verband/Gau:")                                                                                  \
    X(FISSuperCombi, "FIS SuperCombi")                                                                                  \
    X(KlassenDefinieren,                                                                                                \
      "Achtung: Bitte vor Teilnehmereingabe Klassen definieren (sonst muß später manuell zugeordnet werden).")          \
    X(AenderungenVerwerfen, "Änderungen verwerfen?")                                                                    \
    X(PersonWirklichLoeschen, "Person \"%s\" wirklich löschen?")                                                        \
    X(StartnummerVergeben, "Die angegebene Startnummer wurde bereits vergeben.")                                        \
    X(KeinePersonAusRKBListe, "Es wurde keine Person aus der RKB-Liste ausgwählt.\r\nSpeichern nicht möglich.")         \
    X(NameNichtKomplett, "Name ist nicht komplett.\r\nSpeichern nicht möglich.")                                        \
    X(KategorieFehlt, "Keine Kategorie gewählt.\r\nSpeichern nicht möglich.")                                           \
    X(CodeFehlt, "Kein Code eingegeben.\r\nSpeichern nicht möglich.")                                                   \
    X(VereinFehlt, "Kein Verein eingegeben.\r\nSpeichern nicht möglich.")                                               \
    X(NationFehlt, "Keine Nation gewählt.\r\nSpeichern nicht möglich.")                                                 \
    X(JahrgangFehlt, "Kein Jahrgang eingegeben.\r\nSpeichern nicht möglich.")                                           \
    X(KlasseFehlt, "Keine Klasse gewählt.\r\nSpeichern nicht möglich.")                                                 \
    X(PersonExistiertBereits,                                                                                           \
      "Person mit diesem Code bzw. Namen/Jahrgang/Klasse existiert bereits.\r\nSpeichern nicht möglich.")               \
    X(TeilnehmerNichtVorhanden, "Der Teilnehmer mit der ID-Nr %d existiert nicht mehr.")                                \
    X(PersonNichtGefunden, "Person mit dieser Stnr bzw. ID-Nr existiert nicht.")                                        \
    X(DlgTeilnehmersuche, "Teilnehmersuche")                                                                            \
    X(EingabeVerwerfenBeenden, "Eingabe verwerfen und Programm beenden?")                                               \
    X(KeineKlassePasst, "Für Kategorie \"%s\", Jahrgang %s passt keine Klasse.\r\nTrotzdem ohne Klasse speichern?")     \
    X(KeineKlasseGewaehlt, "Keine Klasse gewählt.\r\nTrotzdem ohne Klasse speichern?")                                  \
    X(JahrgangLeerFrage, "Kein Jahrgang eingegeben.\r\nTrotzdem speichern?")                                            \
    X(VereinNurZiffern, "Der Verein \"%s\" besteht nur aus Ziffern.\r\nTrotzdem speichern?")                            \
    X(HinweisStnr, "Stnr: nur Ziffern, höchstens 5 Stellen")                                                            \
    X(HinweisStnrGesperrt, "Stnr: erst nach der Startnummernvergabe")                                                   \
    X(HinweisCodeFIS, "Code: nur Ziffern, höchstens 7 Stellen")                                                         \
    X(HinweisCodeVerband, "Code: 5 Ziffern, ein Buchstabe, 2 Ziffern")                                                  \
    X(HinweisJahrgang, "Jahrgang: nur Ziffern, 4 Stellen")                                                              \
    X(HinweisPunkte, "Punkte: nur Ziffern und Komma")                                                                   \
    X(HinweisKategorie, "Kategorie: Code oder Name einer Kategorie (%s)")                                               \
    X(HinweisLaenge, "%s höchstens %d Zeichen")                                                                         \
    /* list headers and report pages */                                                                                 \
    X(Mannschaft, "Mannschaft")                                                                                         \
    X(BewerbsnummerFormat, "Bewerbsnummer %s,  ")                                                                       \
    X(KeineAktivenTeilnehmer, "Keine aktiven Teilnehmer in dieser Disziplin,\r\nFunktion nicht möglich.")               \
    X(StartnummernNichtKomplett, "Startnummernvergabe in dieser Disziplin nicht komplett,\r\nFunktion nicht möglich.")  \
    /* entry-list exchange */                                                                                           \
    X(NennlisteNichtGeschrieben, "Die Nennliste konnte nicht geschrieben werden:\r\n%s")                                \
    X(NennlisteNummerUngueltig,                                                                                         \
      "Die Bewerbsnummer \"%s\" enthält \"/\" oder \"\\\"; so kann keine Nennliste benannt werden.")                    \
    X(NennlisteOhneVerein,                                                                                              \
      "Die Nennliste hat keinen sendenden Verein und wird nicht geschrieben.\r\nBitte den Verein im Listenkopf der "    \
      "Nennliste (Feld \"Verein\") oder in den Einstellungen (Seite \"Nennliste\") eintragen.")                         \
    X(NennlisteListenkopf, "Listenkopf")                                                                                \
    X(ZeichenNichtWindows1252,                                                                                          \
      "Diese Einträge haben Zeichen außerhalb von Windows-1252; in der Datei steht dafür \"?\":\r\n%s")                 \
    X(KeineGeeignetenDaten, "Es wurden keine geeigneten Daten zum Importieren gefunden.")                               \
    X(AnzahlUebernommen, "Anzahl übernommener Datensätze: %d von %d.")                                                  \
    X(NennlisteUngueltig, "Die Datei \"%s\" ist keine gültige Nennliste:\r\n%s")                                        \
    X(NennlisteZuGross, "Die Nennliste \"%s\" ist zu groß (%d MB, höchstens %d MB).")                                   \
    X(NennlisteOhneNamen,                                                                                               \
      "Die Nennliste hat weder die Spalte \"nachname\" noch \"code\".\r\nEs wurde nichts importiert.")                  \
    X(NennlisteAbgebrochen, "Import abgebrochen in Zeile %d: %s\r\nAnzahl übernommener Datensätze bis dahin: %d.")      \
    X(NennlisteNichtGespeichert, "Die %d danach eingelesenen Datensätze wurden nicht gespeichert.")                     \
    X(OhneAngabe, "(ohne Angabe)")                                                                                      \
    X(OhneGruppe, "Ohne Gruppe")                                                                                        \
    /* name and points lists of participant entry */                                                                    \
    X(NamenslisteVersion, "&Namensliste (%s)")                                                                          \
    X(NamenslisteLokal, "Lokale &Namensliste")                                                                          \
    /* the local name list, its exchange file, entry fees, deactivation by ID number */                                 \
    X(VereinslisteTitel, "Namensliste bearbeiten")                                                                      \
    X(PersonNeueingabe, "Personendaten Neueingabe")                                                                     \
    X(PersonEditieren, "Personendaten editieren")                                                                       \
    X(PersonLoeschen, "Person wirklich löschen?")                                                                       \
    X(NamenslisteLoeschen, "Wirkliche die lokale Namensliste löschen?")                                                 \
    X(NamenslisteVonBewerb, "Aktuelle Bewerbsteilnehmer in lokale\r\nNamensliste importieren. (F12)")                   \
    X(NamenslisteExportieren, "Lokale Namensliste exportieren")                                                         \
    X(NamenslisteImportieren, "Lokale Namensliste importieren")                                                         \
    X(NamenslisteFilter, "Namensliste (*.zip)")                                                                         \
    X(NamenslisteKeineDaten, "Es wurden keine geeigneten Daten zum Importieren gefunden.")                              \
    X(NamenslisteUebernommen, "Anzahl übernommener Datensätze: %d von %d.")                                             \
    X(NamenslisteAbgebrochen, "Es wurde nichts übernommen: %s\r\nDie lokale Namensliste ist unverändert.")              \
    X(NamenslisteNurNamen, "Davon %d nur am Namen erkannt und mit neuem Jahrgang gespeichert.")                         \
    X(NamenslisteZuVieleWerte, "%d Werte bei %d Spaltennamen, Zeile nicht übernommen")                                  \
    X(NamenslisteUnbekannteSpalte, "Spalte \"%s\" gibt es in der Namensliste nicht, Zeile nicht übernommen")            \
    X(NamenslisteMergeFrage, "Wirkliche aktuelle Bewerbsteilnehmer in lokale Namensliste importieren?")                 \
    X(DlgNenngeld, "Nenngeld")                                                                                          \
    X(DlgDeaktivierenNachID, "Teilnehmer deaktivieren nach IDNr")                                                       \
    X(KeineGueltigeIdentnummer, "Die %d ist keine gültige Identnummer")                                                 \
    X(BereitsDeaktiviert, "Dieser Teilnehmer ist bereits deaktiviert.")                                                 \
    X(IdListeUngueltig, "Keine gültige Liste von Identnummern: %s")                                                     \
    X(IdListeUnbekannt, "Keine gültigen Identnummern: %s\r\nDie übrigen %d Teilnehmer trotzdem deaktivieren?")          \
    X(IdListeDeaktiviert, "%d Teilnehmer deaktiviert, %d waren bereits deaktiviert.")                                   \
    /* elimination abbreviations (AusscheidungKurz takes them before any language file) */                              \
    X(AusscheidungNAS, "NAS")                                                                                           \
    X(AusscheidungNIZ, "NIZ")                                                                                           \
    X(AusscheidungDIS, "DIS")                                                                                           \
    X(AusscheidungNQ, "NQ")

enum class Msg : int {
#define TORVANA_MSG_ENUM(name, text) name,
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
QString LanguageFileName(const QString &directory, int languageId);

// Per discipline index 0..5, the identifiers of the default name, the column head and the
// points-column head.
inline constexpr Msg DisziplinNamenIds[6] = {Msg::DisziplinAbfahrt,      Msg::DisziplinSuperG,
                                             Msg::DisziplinRiesenslalom, Msg::DisziplinSlalom,
                                             Msg::DisziplinKOSlalom,     Msg::DisziplinNordicBlading};
inline constexpr Msg DisziplinSpaltenKopfIds[6] = {Msg::SpaltenkopfAbfahrt,      Msg::SpaltenkopfSuperG,
                                                   Msg::SpaltenkopfRiesenslalom, Msg::SpaltenkopfSlalom,
                                                   Msg::SpaltenkopfKOSlalom,     Msg::SpaltenkopfNordicBlading};
inline constexpr Msg DisziplinPunkteKopfIds[6] = {Msg::PunktekopfAbfahrt,      Msg::PunktekopfSuperG,
                                                  Msg::PunktekopfRiesenslalom, Msg::PunktekopfSlalom,
                                                  Msg::PunktekopfKOSlalom,     Msg::PunktekopfNordicBlading};

// Abbreviations of the elimination states 0 (none) to 4 (not started, not finished, disqualified,
// not qualified). AusscheidungKurz comes from the built-in table when the program starts and
// stays so whatever language file is loaded later; AusscheidungFIS are the codes of the FIS result
// file ("%d" takes the run).
extern const QString AusscheidungKurz[5];
extern const QString AusscheidungFIS[5];
