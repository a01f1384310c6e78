#pragma once
// The two lists from which the output dialogs pick what to print: the available entries (F11)
// on the left, the selected ones (F12) on the right, and the buttons ">", ">>", "<", "<<"
// between them. Shared by the labels, the start cards and the entry-fee confirmations.
#include <QString>
#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

struct TAuswahlEintrag {
    int id = 0;      // what the caller gets back: a participant's id, a group's index
    QString caption; // first column
    QString name;    // second column (empty with one column)
};

enum class TAuswahlSortierung {
    NachId,     // ascending id (participants)
    NachCaption // caption without regard to case, in the German order (groups)
};

class TAuswahlListen : public QWidget {
    Q_OBJECT
public:
    // `spalten`: the column heads of the left and right lists; an empty list shows one column
    // without heads.
    TAuswahlListen(const QString &linksText, const QString &rechtsText, const QStringList &spaltenLinks,
                   const QStringList &spaltenRechts, TAuswahlSortierung sortierung, QWidget *parent = nullptr);

    // Every entry on the left, none on the right.
    void SetEintraege(const std::vector<TAuswahlEintrag> &eintraege);
    // Every entry of the right list back to the left.
    void AlleZurueck();

    // The selected entries of one side moved to the other; the entry now at the position of the
    // first moved one (or the last) is selected and focused.
    void MoveRight();
    void MoveAllRight();
    void MoveLeft();
    void MoveAllLeft();

    void FocusLinks();
    void FocusRechts();

    int LinksCount() const;
    int RechtsCount() const;
    // The ids of the right (or left) list in its order.
    std::vector<int> RechtsIds() const;
    std::vector<int> LinksIds() const;

    QLabel *lblLinks = nullptr;
    QLabel *lblRechts = nullptr;
    QTreeWidget *lv = nullptr;
    QTreeWidget *lv2 = nullptr;
    QPushButton *btnRechts = nullptr;
    QPushButton *btnAlleRechts = nullptr;
    QPushButton *btnLinks = nullptr;
    QPushButton *btnAlleLinks = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTreeWidgetItem *NewItem(const TAuswahlEintrag &e) const;
    void Move(QTreeWidget *from, QTreeWidget *to);
    void Sort(QTreeWidget *list) const;
    static std::vector<int> Ids(const QTreeWidget *list);

    TAuswahlSortierung m_sortierung;
};
