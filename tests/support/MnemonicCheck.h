#pragma once
// Finds access keys that two entries of one menu, or two controls a window shows together, share:
// Alt plus that letter then reaches only one of them, or toggles between them, and a key typed
// for the second opens the first.
#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

namespace MnemonicCheck {

// The letter after a single "&", upper case; none without one ("&&" is a plain "&").
inline QString LetterOf(const QString &text)
{
    const QKeySequence k = QKeySequence::mnemonic(text);
    if (k.isEmpty())
        return {};
    return QString(QChar(char16_t(k[0].key()))).toUpper();
}

// "letter: first / second" for each letter used more than once among `captions`.
inline QStringList Clashes(const QString &where, const QStringList &captions)
{
    QMap<QString, QStringList> byLetter;
    for (const QString &c : captions) {
        const QString l = LetterOf(c);
        if (!l.isEmpty())
            byLetter[l] << c;
    }
    QStringList out;
    for (auto it = byLetter.cbegin(); it != byLetter.cend(); ++it)
        if (it.value().size() > 1)
            out << QStringLiteral("%1: %2: %3").arg(where, it.key(), it.value().join(QStringLiteral(" / ")));
    return out;
}

// Every menu below the entries, each on its own (a submenu's entries against each other).
inline QStringList InMenus(const QList<QAction *> &entries, const QString &where)
{
    QStringList captions, out;
    for (QAction *a : entries) {
        if (a->isSeparator())
            continue;
        // Hidden entries count: they show in another mode. Two of one caption are alternatives.
        if (!captions.contains(a->text()))
            captions << a->text();
        if (a->menu())
            out << InMenus(a->menu()->actions(), where + QStringLiteral(" › ") + a->text());
    }
    return Clashes(where, captions) + out;
}

inline QStringList InMenuBar(QMenuBar *bar) { return InMenus(bar->actions(), QStringLiteral("Menü")); }

// The controls of `window` shown now that answer to an access key: buttons, labels with a buddy,
// group boxes, the tabs of a tab bar.
inline QStringList ShownCaptions(QWidget *window)
{
    QStringList captions;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window))
            continue;
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            captions << b->text();
        else if (auto *l = qobject_cast<QLabel *>(w); l && l->buddy())
            captions << l->text();
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            captions << g->title();
        else if (auto *t = qobject_cast<QTabBar *>(w))
            for (int i = 0; i < t->count(); ++i)
                if (t->isTabVisible(i))
                    captions << t->tabText(i);
    }
    return captions;
}

// Each page of each page control of `window` in turn, the rest of the window with it.
inline QStringList InWindow(QWidget *window)
{
    const QString name = window->windowTitle().isEmpty() ? window->objectName() : window->windowTitle();
    QStringList out = Clashes(name, ShownCaptions(window));
    const auto eachPage = [&](auto *pages) {
        const int current = pages->currentIndex();
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            for (const QString &c : Clashes(name, ShownCaptions(window)))
                if (!out.contains(c))
                    out << c;
        }
        pages->setCurrentIndex(current);
    };
    for (auto *t : window->findChildren<QTabWidget *>())
        eachPage(t);
    for (auto *s : window->findChildren<QStackedWidget *>())
        if (!qobject_cast<QTabWidget *>(s->parentWidget()))
            eachPage(s);
    return out;
}

} // namespace MnemonicCheck
