/*
 * Shows a fixed-size box whose painted picture fills the window, with the version texts and the OK
 * button laid on top. Clicks, keys and a timer all end in accept(), whichever comes first. Events
 * meant for the child widgets are caught by an event filter, those that reach the dialog itself by
 * its own handlers.
 */
#include "core/ui/About.h"

#include "core/ResourceStrings.h"
#include "core/Settings.h"
#include "platform/Format.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The program's picture: a slalom slope below the mountains, drawn to any size.
class AboutPicture : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Coordinates are fractions of the widget's width and height, so the scene scales with it. The
    // order of painting matters: mountains, slope, gates and title each cover part of what was
    // painted before them.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal w = width(), h = height();

        QLinearGradient sky(0, 0, 0, h);
        sky.setColorAt(0.0, QColor(18, 52, 110));
        sky.setColorAt(0.6, QColor(120, 170, 220));
        p.fillRect(rect(), sky);

        QPainterPath far;
        far.moveTo(0, h * 0.62);
        far.lineTo(w * 0.18, h * 0.34);
        far.lineTo(w * 0.30, h * 0.46);
        far.lineTo(w * 0.52, h * 0.22);
        far.lineTo(w * 0.70, h * 0.44);
        far.lineTo(w * 0.84, h * 0.30);
        far.lineTo(w, h * 0.50);
        far.lineTo(w, h);
        far.lineTo(0, h);
        far.closeSubpath();
        p.fillPath(far, QColor(206, 218, 232));

        QPainterPath slope;
        slope.moveTo(0, h * 0.78);
        slope.cubicTo(w * 0.35, h * 0.55, w * 0.65, h * 0.58, w, h * 0.48);
        slope.lineTo(w, h);
        slope.lineTo(0, h);
        slope.closeSubpath();
        p.fillPath(slope, QColor(250, 252, 255));

        // Gates down the slope, red and blue in turn.
        for (int i = 0; i < 6; ++i) {
            // The gates run from right to left and downwards: gate 0 stands at 0.92 of the width
            // and 0.52 of the height, gate 5 at 0.22 and 0.745.
            const qreal x = w * (0.92 - i * 0.14);
            const qreal y = h * (0.52 + i * 0.045);
            p.setPen(QPen(i % 2 ? QColor(30, 70, 200) : QColor(210, 30, 40), qMax(2.0, w / 200)));
            p.drawLine(QPointF(x, y), QPointF(x, y - h * 0.07));
        }

        QFont f = font();
        f.setBold(true);
        // At the box height of 300 this gives 48 pixels; 12 is the floor for a very small picture.
        f.setPixelSize(qMax(12, int(h * 0.16)));
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(w * 0.05, h * 0.04, w * 0.9, h * 0.2), Qt::AlignLeft | Qt::AlignVCenter,
                   LoadStr(Msg::ProduktName));
    }
};

} // namespace

QString AboutVersionText(const TVersionInfo &version)
{
    return LoadStr(Msg::Version) + QLatin1Char(' ')
        + FormatArgs(LoadStr(Msg::VersionFormat), int(version.Major), int(version.Minor), int(version.Release),
                     int(version.Build));
}

TAboutForm::TAboutForm(QWidget *parent, int closeAfterMs)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(LoadStr(Msg::UeberTorvana));

    Image1 = new AboutPicture(this);
    // The labels and the button are children of the picture, so they are drawn above it and move
    // with it.
    VersionString = new QLabel(AboutVersionText(VersionInfo), Image1);
    lblPRGJAHR = new QLabel(LoadStr(Msg::ProduktSuffix), Image1);
    for (QLabel *l : {VersionString, lblPRGJAHR})
        l->setStyleSheet(QStringLiteral("color: #12346e;"));
    Button1 = new QPushButton(LoadStr(Msg::KnopfOK), Image1);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

    auto *texts = new QVBoxLayout;
    texts->addWidget(VersionString);
    texts->addWidget(lblPRGJAHR);
    auto *bottom = new QHBoxLayout;
    bottom->addLayout(texts);
    bottom->addStretch();
    bottom->addWidget(Button1, 0, Qt::AlignBottom);
    auto *inner = new QVBoxLayout(Image1);
    inner->addStretch();
    inner->addLayout(bottom);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(Image1);
    setFixedSize(460, 300);

    // The box sees every key and every click on its picture and texts before they do.
    for (QWidget *w : {static_cast<QWidget *>(Image1), static_cast<QWidget *>(VersionString),
                       static_cast<QWidget *>(lblPRGJAHR), static_cast<QWidget *>(Button1)})
        w->installEventFilter(this);

    // Single shot, since one timeout closes the box. The time runs from the construction of the
    // box, not from its showing.
    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setInterval(closeAfterMs);
    connect(Timer1, &QTimer::timeout, this, &QDialog::accept);
    Timer1->start();
}

// A mouse press on the button is let through so that it can become a click; a key press closes the
// box even when the button has the focus. Returning true keeps the event from the child.
bool TAboutForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress || (event->type() == QEvent::MouseButtonPress && watched != Button1)) {
        accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Takes the place of QDialog's key handling, so Escape ends in accept() too and not in reject().
void TAboutForm::keyPressEvent(QKeyEvent *) { accept(); }

void TAboutForm::mousePressEvent(QMouseEvent *) { accept(); }
