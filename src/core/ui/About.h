#pragma once
// The About box: the program's picture and version. It closes on OK, on any key, on a click on
// the picture or a text, or by itself after a few seconds.
#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;
struct TVersionInfo;

// "Version 4.3.1  (Build 172)".
QString AboutVersionText(const TVersionInfo &version);

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    // closeAfterMs: how long the box stays when left alone.
    explicit TAboutForm(QWidget *parent = nullptr, int closeAfterMs = 7000);

    QWidget *Image1;
    QLabel *VersionString;
    QLabel *lblPRGJAHR;
    QPushButton *Button1;
    QTimer *Timer1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};
