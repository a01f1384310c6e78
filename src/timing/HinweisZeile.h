#pragma once
// The notices of time capture in a line of its frame, in place of boxes that would stand over the
// lists: the newest shows, the others wait behind it until dismissed. "Gelesen (F10)" dismisses
// the one shown; the line takes no focus from the time input.
#include "platform/UserDialogs.h"

#include <QFrame>
#include <QStringList>

#include <vector>

class QLabel;
class QPushButton;

class THinweisZeile : public QFrame, public UserDialogs::NoticePlace {
    Q_OBJECT
public:
    explicit THinweisZeile(QWidget *parent);

    // UserDialogs::NoticePlace: while the frame is shown.
    bool takesNotices() const override;
    void notice(const QString &key, const UserDialogs::MessageRequest &req, UserDialogs::NoticeUpdate update) override;
    void closeNotice(const QString &key) override;

    // Dismisses the notice shown; false when none stands.
    bool Dismiss();
    // The notices standing, the one shown last.
    QStringList Texte() const;

    QLabel *lblText = nullptr;
    QLabel *lblWeitere = nullptr;
    QPushButton *btnGelesen = nullptr;

private:
    void Zeige();

    struct THinweis {
        QString key, text;
        UserDialogs::Icon icon = UserDialogs::Icon::Warning;
    };
    std::vector<THinweis> m_hinweise; // the newest last
};
