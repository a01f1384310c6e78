#pragma once
// The participant overview: every active participant of a discipline with identity data, points
// and each run's state, from one ranking run in overview mode. Its columns are objects of the
// `TFeld` family (heading, order of two rows, cell text); the model sorts the rows by the keys the
// user chose and keeps the column order, widths and keys that the settings file stores.
#include "core/TimeUtils.h"
#include "results/ranking/RanglisteTypes.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class IniFile;
class TBewerb;

// What the columns and their cells depend on: the competition's switches and the discipline.
struct TUebersichtKontext {
    int typ = 0;
    int durchgaenge = 1;
    int dezimalen = 2; // min(the discipline's time decimals, TimeDecimals)
    TZeitGenauigkeit genauigkeit;
    bool austrian = false;
    bool code = false;
    bool jahrgang = false;
    bool nation = false;
    bool verein = false;
    bool punkte = false;
    bool klassen = false;
    bool team = false;
    bool gruppen = false; // class evaluation and at least one row with a group name
};

// The context of competition `b` for the ranking `r` made of it.
TUebersichtKontext UebersichtKontextOf(const TBewerb &b, const TRanglisteErgebnis &r, int timeDecimals);

// One column. Compare and GetText depend on the column's class only.
class TFeld {
public:
    virtual ~TFeld() = default;
    virtual int Compare(const TPersonRang &a, const TPersonRang &b) const = 0;
    virtual QString GetText(const TPersonRang &e) const = 0;
    // A column that compares texts appends their key (SqliteCollation::AppendSortKey), whose plain
    // order is that of Compare, and returns true; the others compare through Compare alone.
    virtual bool AppendSortKey(const TPersonRang &, std::u32string &) const { return false; }

    int Id = 0;
    int Index = 0;     // position in the grid, from 0
    QString Caption;   // heading
    int Alignment = 0; // 0 left, 1 centred, 2 right
    int Width = 0;     // pixels
    int SortDir = 0;   // 0 not a sort key, 1 ascending, -1 descending
    QString Muster;    // the sample text the width is measured on

protected:
    explicit TFeld(const TUebersichtKontext &k) : m_k(k) { }
    const TUebersichtKontext &m_k;
};

using TFeldListe = std::vector<std::unique_ptr<TFeld>>;

// The id of the third-run column; the others have 0 to 15.
inline constexpr int FeldIdZ3 = 16;

// The columns that apply in `k`, in creation order, each measured with `textWidth` (pixels of a
// text in the grid's font) plus 10. `k` must outlive them.
TFeldListe CreateFelder(const TUebersichtKontext &k, const std::function<int(const QString &)> &textWidth);

// The section of the settings file the overview keeps its columns in.
inline constexpr const char *UebersichtSection = "OVERVIEW";

class TUebersichtModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Works on the rows of `ranking` and the columns of `k`; `k` must outlive the model.
    TUebersichtModel(const TUebersichtKontext &k, const std::function<int(const QString &)> &textWidth,
                     QObject *parent = nullptr);
    ~TUebersichtModel() override;

    // The rows of a ranking run; the sort keys stay and are applied.
    void SetEintraege(TRangListe rows);
    int Eintraege() const { return int(m_rows.size()); }
    // The entry shown in `row`, or null (the empty row of an empty grid).
    const TPersonRang *Eintrag(int row) const;
    int RowOfId(int id) const;

    // Columns in grid order.
    int Felder() const { return int(m_felder.size()); }
    const TFeld &Feld(int column) const { return *m_felder[size_t(column)]; }
    int ColumnOfId(int id) const; // -1 when the column is absent
    // The sort-key columns in key order.
    const std::vector<TFeld *> &SortFelder() const { return m_sortFelder; }

    // Positions, widths and sort keys from the settings; defaults are the current values.
    void ReadSettings(const IniFile &ini);
    // Every present column's keys and the sort keys; keys of absent columns stay.
    void WriteSettings(IniFile &ini) const;

    // Makes the column a sort key (appended) or turns its direction.
    void ToggleSortFeld(int column);
    void ClearSort();
    // Sorts the rows by the keys.
    void ApplySort();
    // "Sortierung: Name, Total (abw.)" or "Sortierung: keine."
    QString SortierungText() const;

    // The columns at `from` and `to` exchange their places. false when either is out of range.
    bool MoveFeld(int from, int to);
    void SetWidth(int column, int width);

    // The export: heading and rows in the current order, cells trimmed, TAB separated, CR LF, in
    // Windows-1252 while every letter fits it, else UTF-8 with a byte-order mark.
    QByteArray ExportText() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // A text column's order of every row as a number, by the row's place as loaded, equal texts
    // equal: a re-sort compares these instead of the texts, folded once when the rows came.
    using TTextRang = std::vector<uint32_t>;

    void SortFelderByIndex();
    // Returns the new row of each row.
    std::vector<uint32_t> SortRows();
    // The ranks of a text column, made on its first sort after the rows came; null for a column
    // that compares otherwise.
    const TTextRang *TextRang(const TFeld *f);

    const TUebersichtKontext &m_k;
    TRangListe m_rows;
    std::vector<uint32_t> m_geladen; // per shown row: its place in the rows as loaded
    std::vector<std::pair<const TFeld *, std::unique_ptr<TTextRang>>> m_textRang;
    TFeldListe m_felder;
    std::vector<TFeld *> m_sortFelder;
};

// The name the export proposes for the open competition: the discipline's competition number, or
// the file's name without its extension, made safe; a FIS competition keeps 7 characters.
QString UebersichtExportName(const TBewerb &b, int disziplin);
