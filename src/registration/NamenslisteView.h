#pragma once
// The list view of the name or points list in participant entry, with its model over the list in
// memory (Namensliste.h). The view asks only for the rows it paints, so a list of tens of
// thousands of persons scrolls and narrows without delay.
//
// Use from the participant frame:
//   - Oeffnen(cxnStammdat, typ, DisplayAlternativeList, cache) once when the frame is built; it returns
//     the tab caption (a database error is thrown and leaves the list empty);
//   - Filtern(code, surname, first name, codeLaenge) on the timer tick after a typed change;
//   - UebernahmePerson() for the person Enter takes over (selected, else the only one);
//   - PersonGewaehlt is emitted on a double click, and on Enter when the key reaches the view
//     itself (the main window's key routing hands Enter to the frame instead).
// Typing letters in the view jumps to the first person whose "NACHNAME, Vorname" begins with them.
#include "registration/Namensliste.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QTableView>

#include <optional>

class TNamenslisteModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TNamenslisteModel(QObject *parent = nullptr);

    TNamensliste &Liste() { return m_liste; }
    const TNamensliste &Liste() const { return m_liste; }

    // Reads the list, or takes it from `cache`; no rows until the first Filtern. Throws
    // EDatabaseError, empty then.
    void Oeffnen(const QSqlDatabase &stammdat, const TNamenslisteArt &art, TNamenslisteCache *cache = nullptr);
    void Setzen(std::vector<TNamenPerson> personen, const TNamenslisteArt &art);
    void Filtern(const QString &code, const QString &nachname, const QString &vorname, int codeLaenge);
    void Leeren();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    TNamensliste m_liste;
};

class TNamenslisteView : public QTableView {
    Q_OBJECT
public:
    explicit TNamenslisteView(QWidget *parent = nullptr);

    TNamenslisteModel *Modell() const { return m_model; }

    // The list for the competition type; returns the caption of its tab. Throws EDatabaseError
    // (the list stays empty, the caption is then the frame's).
    QString Oeffnen(const QSqlDatabase &stammdat, int typ, bool alternativListe, TNamenslisteCache *cache = nullptr);
    // Narrows the rows to the texts typed (see TNamensliste::Filtern) and sets the column widths;
    // the one person whose names are the typed ones in full is selected.
    void Filtern(const QString &code, const QString &nachname, const QString &vorname, int codeLaenge);

    // The selected row, -1 when none.
    int AusgewaehlteZeile() const;
    // The person to take over: the selected one, else the only one; none when there is neither.
    std::optional<TNamenPerson> UebernahmePerson() const;
    // Selects, focuses and shows a row (-1 clears the selection).
    void ZeileWaehlen(int zeile);

    // Code as wide as nine W, the second column half of the rest (only three W for the FIS
    // nation), the name the remainder.
    void SpaltenBreiten();

    void keyboardSearch(const QString &search) override;

    // What the view shows in place of rows while the opened list holds nobody ("Keine
    // Schüler-Punkteliste importiert"); empty otherwise.
    QString LeerText() const;

signals:
    // The person Enter or a double click takes over.
    void PersonGewaehlt(const TNamenPerson &person);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void Waehlen();

    TNamenslisteModel *m_model;
    QString m_leerText;
    QString m_suche;
    QElapsedTimer m_letzteTaste;
};
