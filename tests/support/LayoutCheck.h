/*
 * Walks the widgets below a given one and compares the room each has with the room its text needs,
 * giving back one readable line per fault; an empty list means none was found. Faults() drives it:
 * Inner() drops widgets that are not to be judged, TextWidth() measures captions, and Name()
 * labels the findings. It reads geometry as it stands and neither shows nor lays out anything, so
 * the window must have its size and layout before the call.
 */
#pragma once
// What a window shows cut off at its size: a control reaching outside its parent, a label, button
// or fixed-format field narrower than its text, a list column narrower than its head.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTabBar>
#include <QTextDocument>

#include <algorithm>

namespace LayoutCheck {

// Builds a label by which a person can find the widget: nearest named ancestor, own object name or
// else class name, then the text in quotes, as in page/okButton "OK".
inline QString Name(const QWidget *w)
{
    QString text;
    if (auto *l = qobject_cast<const QLabel *>(w))
        text = l->text();
    else if (auto *b = qobject_cast<const QAbstractButton *>(w))
        text = b->text();
    else if (auto *e = qobject_cast<const QLineEdit *>(w))
        text = e->displayText();
    QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    // Names starting with qt_ are given by Qt itself and would not help to find the place, so the
    // climb goes past them.
    for (const QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (!p->objectName().isEmpty() && !p->objectName().startsWith(QLatin1String("qt_"))) {
            name = p->objectName() + QLatin1Char('/') + name;
            break;
        }
    return text.isEmpty() ? name : name + QStringLiteral(" \"") + text + QLatin1Char('"');
}

// Qt's own parts of a compound control, and what moves inside a scroll area's viewport, below
// `top`: a frame the main window hosts in its scroll box is checked whole.
inline bool Inner(const QWidget *w, const QWidget *top)
{
    // The climb begins at the parent and stops at top, so a compound control is itself still
    // checked, and a viewport that encloses top does not count.
    for (const QWidget *p = w->parentWidget(); p && p != top && !p->isWindow(); p = p->parentWidget()) {
        if (qobject_cast<const QComboBox *>(p) || qobject_cast<const QAbstractSpinBox *>(p)
            || qobject_cast<const QTabBar *>(p))
            return true;
        if (auto *area = qobject_cast<const QAbstractScrollArea *>(p->parentWidget()); area && area->viewport() == p)
            return true;
    }
    return false;
}

// Width in pixels of the widest line in the widget's own font, without margins; callers add their
// own allowance.
inline int TextWidth(const QWidget *w, QString text)
{
    // The mark of an access key is not drawn as a character, so it must not add to the width.
    text.remove(QLatin1Char('&'));
    int width = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        width = std::max(width, w->fontMetrics().horizontalAdvance(line));
    return width;
}

// The faults of every control shown in `top`, one line each; a window's title fits its width
// beside the title bar's buttons.
inline QStringList Faults(const QWidget *top)
{
    QStringList faults;
    if (top->isWindow() && !top->windowTitle().isEmpty()) {
        // 120 pixels stand for the title bar's buttons: a title 300 wide needs 420, so a window of
        // 400 is reported.
        const int needs = TextWidth(top, top->windowTitle()) + 120;
        if (needs > top->width())
            faults << QStringLiteral("title \"%1\" is cut (%2 wide, needs %3)")
                          .arg(top->windowTitle())
                          .arg(top->width())
                          .arg(needs);
    }
    const QList<QWidget *> all = top->findChildren<QWidget *>();
    for (const QWidget *w : all) {
        // Visibility is asked relative to top, so this also works while top itself is not shown;
        // pages hidden behind the current one are left out.
        if (w->isWindow() || !w->isVisibleTo(top) || Inner(w, top))
            continue;
        const QWidget *p = w->parentWidget();
        // Both rectangles are in the parent's coordinates: a control at x 90 and 20 wide sticks
        // out of a parent 100 wide.
        if (p && !p->rect().contains(w->geometry()))
            faults << QStringLiteral("%1 lies outside %2 (%3,%4 %5x%6 in %7x%8)")
                          .arg(Name(w), Name(p))
                          .arg(w->x())
                          .arg(w->y())
                          .arg(w->width())
                          .arg(w->height())
                          .arg(p->width())
                          .arg(p->height());
        if (auto *l = qobject_cast<const QLabel *>(w)) {
            if (l->text().isEmpty() || !l->pixmap().isNull())
                continue;
            // Two texts over each other (column heads placed by hand).
            for (const QObject *o : l->parent()->children()) {
                auto *other = qobject_cast<const QLabel *>(o);
                // Both labels of a pair come by here in turn; comparing the addresses lets one of
                // them report, so each overlap is listed once.
                if (other && other != l && other->isVisibleTo(top) && !other->text().isEmpty() && l < other
                    && l->geometry().intersects(other->geometry()))
                    faults << QStringLiteral("%1 and %2 overlap").arg(Name(l), Name(other));
            }
            // A wrapping label gives way in height, so the height its text takes at the present
            // width counts; a label without wrapping is judged by width.
            const bool cut =
                l->wordWrap() ? l->heightForWidth(l->width()) > l->height() : l->minimumSizeHint().width() > l->width();
            if (cut)
                faults << QStringLiteral("%1 is cut (%2 wide, needs %3)")
                              .arg(Name(l))
                              .arg(l->width())
                              .arg(l->minimumSizeHint().width());
        } else if (auto *b = qobject_cast<const QAbstractButton *>(w)) {
            if (b->text().isEmpty())
                continue;
            // A push button is held to its text plus 8 pixels, less than its roomier size hint:
            // text 60 wide needs 68. Check boxes and the like also draw an indicator, which their
            // size hint includes.
            const int needs =
                qobject_cast<const QPushButton *>(b) ? TextWidth(b, b->text()) + 8 : b->sizeHint().width();
            if (needs > b->width())
                faults << QStringLiteral("%1 is cut (%2 wide, needs %3)").arg(Name(b)).arg(b->width()).arg(needs);
        } else if (auto *e = qobject_cast<const QLineEdit *>(w)) {
            // A field shows all it holds when the window opens.
            const int needs = TextWidth(e, e->displayText().isEmpty() ? e->placeholderText() : e->displayText()) + 8;
            if (needs > e->width())
                faults << QStringLiteral("%1 is cut (%2 wide, needs %3)").arg(Name(e)).arg(e->width()).arg(needs);
        } else if (auto *s = qobject_cast<const QAbstractSpinBox *>(w)) {
            // The inner line edit is skipped by Inner(), so the spin box answers for its text
            // here, through the hint Qt works out for it.
            if (s->minimumSizeHint().width() > s->width())
                faults << QStringLiteral("%1 is cut (%2 wide, needs %3)")
                              .arg(Name(s))
                              .arg(s->width())
                              .arg(s->minimumSizeHint().width());
        } else if (auto *h = qobject_cast<const QHeaderView *>(w)) {
            if (h->orientation() != Qt::Horizontal || !h->model())
                continue;
            for (int i = 0; i < h->count(); ++i) {
                // A hidden section has size 0 and would be reported as cut.
                if (h->isSectionHidden(i))
                    continue;
                const QString head = h->model()->headerData(i, Qt::Horizontal).toString();
                const int needs = TextWidth(h, head) + 8;
                if (!head.isEmpty() && needs > h->sectionSize(i))
                    faults << QStringLiteral("%1 column \"%2\" is cut (%3 wide, needs %4)")
                                  .arg(Name(h), head)
                                  .arg(h->sectionSize(i))
                                  .arg(needs);
            }
        }
    }
    return faults;
}

} // namespace LayoutCheck
