#pragma once
// The list of start places both start-number frames show: row i is start number i + 1, a place
// nobody holds shows 28 asterisks. Rows are made on request from a map of the held numbers.
#include <QAbstractTableModel>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <map>

struct TStartplatz {
    int id = 0;
    QString name; // "NACHNAME, Vorname"
    QString text; // fourth column
};

inline const QString FreierPlatzText = QStringLiteral("****************************");

// The active participants of discipline d that hold a number, by number. `textSql` is the fourth
// column's expression over t (tblTeilnehmer) and kl (their class). Throws EDatabaseError.
std::map<int, TStartplatz> LeseStartplaetze(const QSqlDatabase &db, int d, const QString &textSql);
// The highest start number of discipline d held by anybody in the file, 0 when none.
int HoechsteStartnr(const QSqlDatabase &db, int d);

class TStartplatzModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void Set(int rows, std::map<int, TStartplatz> plaetze);
    void SetRowCount(int rows);
    void SetViertesFeld(const QString &caption);
    // Whom place `startnr` holds, or null.
    const TStartplatz *Platz(int startnr) const;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 4; }
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    // Which places may be edited (the manual frame) and what an edit does; none by default.
    std::function<bool(int startnr)> Editierbar;
    std::function<void(int startnr, const QString &text)> Bearbeitet;

private:
    int m_rows = 0;
    std::map<int, TStartplatz> m_plaetze;
    QString m_viertes;
};
