#pragma once
// The participant list of the entry frame: every participant of the competition read once into
// memory, in entry order or by name, shown in the three columns Name, Verein (or Nation, or
// Mannschaft) and Code. The view asks only for the rows it paints.
#include "registration/TeilnehmerDaten.h"

#include <QAbstractTableModel>
#include <QSqlDatabase>

#include <vector>

// What the second column shows.
enum class TZweiteSpalte {
    Verein,
    Nation,     // FIS types
    Mannschaft, // teams stand where clubs would
};

// The second column for a competition: the nation in the FIS types, otherwise the team when teams
// take the club's place (MannschaftStattVerein), else the club.
TZweiteSpalte ZweiteSpalteFuer(const TBewerb &bewerb, bool mannschaftStattVerein);

struct TTeilnehmerZeile {
    TTeilnehmerDaten daten;
    bool zugewiesen = false;
    QString mname; // name of the participant's team
    bool operator==(const TTeilnehmerZeile &) const = default;
};

class TTeilnehmerListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TTeilnehmerListModel(QObject *parent = nullptr);

    // Reads the list anew: by id (entry order) or by surname, first name (id breaking ties), with
    // the start numbers of `disziplin`. Throws EDatabaseError and leaves the list empty then.
    void Load(const QSqlDatabase &db, int disziplin, bool byEntry, TZweiteSpalte spalte);
    void Clear();
    // The file holds other rows than the list shows (read as Load would read them, the list kept).
    bool Veraltet(const QSqlDatabase &db, int disziplin) const;

    bool ByEntry() const { return m_byEntry; }
    const TTeilnehmerZeile &Zeile(int row) const { return m_rows.at(size_t(row)); }
    // The row of the participant, -1 when he is not in the list.
    int RowOfId(int id) const;
    // The first row in list order whose surname begins with `text`, ignoring case and accents
    // ("mü" finds "MÜLLER"); every character is taken as it is. -1 when none.
    int FindNachname(const QString &text) const;

    // Caption of a row: "NACHNAME, Vorname".
    static QString Caption(const TTeilnehmerZeile &z);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<TTeilnehmerZeile> m_rows;
    TZweiteSpalte m_spalte = TZweiteSpalte::Verein;
    bool m_byEntry = true;
};
