/*
 * Shows persons from a TNamensliste in a three-column table and reports the one the user takes
 * over. The model wraps changes to the list in a model reset, and cell texts are fetched when the
 * view asks for them. Oeffnen loads the list, Filtern then narrows it and may select a row. Enter
 * and a double click both end in Waehlen, which emits PersonGewaehlt. Selection, column widths and
 * the letters typed for the search belong to the view and are renewed after a filter.
 */
#include "registration/NamenslisteView.h"

#include "core/ResourceStrings.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

// ---- model ----------------------------------------------------------------------------------------

TNamenslisteModel::TNamenslisteModel(QObject *parent) : QAbstractTableModel(parent) { }

void TNamenslisteModel::Oeffnen(const QSqlDatabase &stammdat, const TNamenslisteArt &art, TNamenslisteCache *cache)
{
    beginResetModel();
    try {
        m_liste.Laden(stammdat, art, cache);
    } catch (...) {
        // The list is emptied and the reset closed before the error goes on; an unclosed reset
        // would leave attached views waiting on a model that never reports its new rows.
        m_liste.Leeren();
        endResetModel();
        throw;
    }
    endResetModel();
    // The head of column 1 depends on art, so sections 0 to 2 are announced as changed along with
    // the rows.
    emit headerDataChanged(Qt::Horizontal, 0, 2);
}

void TNamenslisteModel::Setzen(std::vector<TNamenPerson> personen, const TNamenslisteArt &art)
{
    beginResetModel();
    m_liste.Setzen(std::move(personen), art);
    endResetModel();
    emit headerDataChanged(Qt::Horizontal, 0, 2);
}

void TNamenslisteModel::Filtern(const QString &code, const QString &nachname, const QString &vorname, int codeLaenge)
{
    // The reset makes attached views drop their selection, because a row number means another
    // person after narrowing.
    beginResetModel();
    m_liste.Filtern(code, nachname, vorname, codeLaenge);
    endResetModel();
}

void TNamenslisteModel::Leeren()
{
    beginResetModel();
    m_liste.Leeren();
    endResetModel();
}

// Cells have no children: Qt asks with a valid parent too and must then get 0.
int TNamenslisteModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_liste.Anzahl(); }

int TNamenslisteModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 3; }

QVariant TNamenslisteModel::data(const QModelIndex &index, int role) const
{
    // The row is compared with the current count, so an index kept from a longer list yields an
    // empty value.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_liste.Anzahl())
        return QVariant();
    using D = TNamenslisteDaten;
    const int z = index.row();
    switch (index.column()) {
    case 0: {
        // The comma is added in any case: "Huber" and "Anna" give "Huber, Anna", an empty first
        // name gives "Huber, ".
        QString caption = m_liste.Text(z, D::Nachname).toString();
        caption += QLatin1String(", ");
        caption += m_liste.Text(z, D::Vorname);
        return caption;
    }
    case 1: return m_liste.Text(z, D::Verein).toString();
    case 2: return m_liste.Text(z, D::Code).toString();
    default: return QVariant();
    }
}

QVariant TNamenslisteModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case 0: return LoadStr(Msg::SpalteName);
    case 1: return LoadStr(m_liste.Art().nationSpalte ? Msg::SpalteNation : Msg::SpalteVerein);
    case 2: return LoadStr(Msg::SpalteCode);
    default: return QVariant();
    }
}

// ---- view -----------------------------------------------------------------------------------------

TNamenslisteView::TNamenslisteView(QWidget *parent) : QTableView(parent), m_model(new TNamenslisteModel(this))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    // Fixed row heights: the view never measures the rows it does not show.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    // The clicked index is not needed: the first press of the double click has already selected
    // the row that Waehlen reads.
    connect(this, &QAbstractItemView::doubleClicked, this, [this] { Waehlen(); });
}

QString TNamenslisteView::Oeffnen(const QSqlDatabase &stammdat, int typ, bool alternativListe, TNamenslisteCache *cache)
{
    const TNamenslisteArt art = NamenslisteFuer(typ, alternativListe);
    m_leerText.clear(); // a list that could not be read is not said to be missing
    m_model->Oeffnen(stammdat, art, cache);
    m_leerText = NamenslisteLeerText(art);
    // Comes after loading, since art decides how column 1 is measured.
    SpaltenBreiten();
    return NamenslisteTitel(stammdat, art);
}

void TNamenslisteView::Filtern(const QString &code, const QString &nachname, const QString &vorname, int codeLaenge)
{
    m_model->Filtern(code, nachname, vorname, codeLaenge);
    // Letters typed against the previous rows must not be continued on the new ones.
    m_suche.clear();
    // Names typed in full choose their person, so that Enter takes him over.
    if (const int genau = m_model->Liste().EinzigeGenaue(nachname, vorname); genau >= 0)
        ZeileWaehlen(genau);
    SpaltenBreiten();
    viewport()->update();
}

int TNamenslisteView::AusgewaehlteZeile() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

std::optional<TNamenPerson> TNamenslisteView::UebernahmePerson() const
{
    const int zeile = m_model->Liste().UebernahmeZeile(AusgewaehlteZeile());
    if (zeile < 0)
        return std::nullopt;
    return m_model->Liste().Person(zeile);
}

void TNamenslisteView::ZeileWaehlen(int zeile)
{
    // Covers -1 as well as a row beyond the narrowed list. Only the selection goes; the current
    // index stays.
    if (zeile < 0 || zeile >= m_model->rowCount()) {
        clearSelection();
        return;
    }
    const QModelIndex index = m_model->index(zeile, 0);
    // The Rows flag selects all three cells. selectedRows() reports only fully selected rows, so
    // without it AusgewaehlteZeile would return -1.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

void TNamenslisteView::SpaltenBreiten()
{
    const QFontMetrics fm = fontMetrics();
    // Example for a club list: frei 398 and code 100 give zweite (398 - 100) / 2 = 149 and a name
    // column of 398 - 100 - 149 - 20 = 129. In a very narrow view these turn negative, so the
    // minimums of 40 and 20 apply.
    const int frei = width() - 2 * frameWidth();
    const int code = fm.horizontalAdvance(QStringLiteral("WWWWWWWWW")) + 10;
    // A nation column is as wide as its head ("Nation") or three letters.
    const int nation = std::max(
        fm.horizontalAdvance(QStringLiteral("WWW")),
        horizontalHeader()->fontMetrics().horizontalAdvance(m_model->headerData(1, Qt::Horizontal).toString()));
    const int zweite = m_model->Liste().Art().nationSpalte ? nation + 10 : (frei - code) / 2;
    setColumnWidth(0, std::max(40, frei - code - zweite - 20));
    setColumnWidth(1, std::max(20, zweite));
    setColumnWidth(2, code);
}

void TNamenslisteView::keyboardSearch(const QString &search)
{
    if (search.isEmpty())
        return;
    // Keys typed in quick succession add up: "h" then "u" searches "hu", but after a pause longer
    // than the interval "u" starts anew. The timer is invalid until the first key.
    if (!m_letzteTaste.isValid() || m_letzteTaste.elapsed() > QApplication::keyboardInputInterval())
        m_suche.clear();
    m_letzteTaste.start();
    m_suche += search;
    // Without a match the selection stays where it is and the letters are kept, so further typing
    // extends the same text.
    const int zeile = m_model->Liste().SucheCaption(m_suche);
    if (zeile >= 0)
        ZeileWaehlen(zeile);
}

void TNamenslisteView::keyPressEvent(QKeyEvent *event)
{
    // The keypad flag is not in the mask, so Enter on the number pad counts too. With Shift, Ctrl
    // or Alt the key goes to the table.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
        Waehlen();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

// Asks for the total, not the narrowed rows: a filter that matches nobody shows no text.
QString TNamenslisteView::LeerText() const { return m_model->Liste().Gesamt() == 0 ? m_leerText : QString(); }

void TNamenslisteView::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    const QString text = LeerText();
    if (text.isEmpty())
        return;
    // The event belongs to the viewport, so the painter must open on it and not on the view; the
    // base class has painted first and the text lies on top.
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    painter.drawText(viewport()->rect().adjusted(8, 8, -8, -8), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                     text);
}

void TNamenslisteView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    // Replaces widths the user has dragged, as Filtern does too.
    SpaltenBreiten();
}

// Without a person to take over nothing is emitted and the view is just repainted.
void TNamenslisteView::Waehlen()
{
    if (const std::optional<TNamenPerson> person = UebernahmePerson()) {
        emit PersonGewaehlt(*person);
    } else {
        viewport()->update();
    }
}
