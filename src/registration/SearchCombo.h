#pragma once
// Type-ahead over the items of a drop-down list whose items read "12 - Schüler": the characters
// typed within a second of each other build one search text, and the first item that begins with
// it (ignoring case and accents, no character a wildcard) is selected; when no item does, the
// first whose name (behind "12 - ") begins with it. A pause of more than a second starts a new
// search; leaving the combo forgets it. The combo's own first-letter search does not run.
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QComboBox;

class TSearchCombo : public QObject {
    Q_OBJECT
public:
    // Milliseconds of a steady clock.
    using Clock = std::function<qint64()>;

    explicit TSearchCombo(QComboBox *combo, Clock clock = {});
    ~TSearchCombo() override; // the combo gets its own key handling back

    // One character typed in the combo; Backspace is '\b'. True when it was taken (printable
    // characters and Backspace), false for others, which the combo handles itself.
    bool ComboKeyPress(QChar key);
    void ComboExit();

    QString SearchText() const { return FSearchText; }

Q_SIGNALS:
    // An item was selected by the search (also when it was selected already).
    void ItemSelected(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The item the search text chooses, -1 when none.
    int ItemFor(const QString &text) const;

    QPointer<QComboBox> FComboBox;
    Clock m_clock;
    QString FSearchText;
    qint64 FLastKeyTime = 0;
};
