/*
 * Keeps a list of keyed notices and shows the newest of them in a narrow line of the frame, with a
 * count of those waiting behind it. New, closed and dismissed notices change the list and then
 * redraw the line from its last entry, so the list is the state and the widgets only mirror it. An
 * empty list hides the line.
 */
#include "timing/HinweisZeile.h"

#include "core/ResourceStrings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

// The paragraphs of a notice on one line, the newest (the last added) first: what is cut off at
// the line's end is the oldest.
QString Zeilentext(const QString &text)
{
    // The split below looks for two line feeds, so Windows line ends are reduced first.
    // "A\r\n\r\nB" comes out as "B A".
    const QString t = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList absaetze;
    for (const QString &a : t.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts))
        if (const QString zeile = a.simplified(); !zeile.isEmpty())
            absaetze.prepend(zeile);
    return absaetze.join(u' ');
}

} // namespace

THinweisZeile::THinweisZeile(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("HinweisZeile"));
    setFrameShape(QFrame::StyledPanel);
    setFocusPolicy(Qt::NoFocus);
    lblText = new QLabel(this);
    lblText->setWordWrap(true);
    lblText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblText->setTextFormat(Qt::PlainText);
    // Three lines at most: the rest is in its tip, the lists keep their rows.
    lblText->setMaximumHeight(3 * lblText->fontMetrics().lineSpacing() + 2);
    // Ignoring the width hint keeps a long notice from widening the frame.
    lblText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblWeitere = new QLabel(this);
    btnGelesen = new QPushButton(tr("Gelesen (F10)"), this);
    btnGelesen->setFocusPolicy(Qt::NoFocus);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(lblText, 1);
    layout->addWidget(lblWeitere);
    layout->addWidget(btnGelesen);
    connect(btnGelesen, &QPushButton::clicked, this, [this] { Dismiss(); });
    hide();
}

// Asks the parent, because the line itself is hidden whenever it has no notice.
bool THinweisZeile::takesNotices() const { return parentWidget() && parentWidget()->isVisible(); }

void THinweisZeile::notice(const QString &key, const UserDialogs::MessageRequest &req, UserDialogs::NoticeUpdate update)
{
    auto it = std::find_if(m_hinweise.begin(), m_hinweise.end(), [&key](const THinweis &h) { return h.key == key; });
    THinweis h{key, req.text, req.icon};
    if (it != m_hinweise.end()) {
        // The old text is read here, before the erase below ends the entry's life.
        if (update == UserDialogs::NoticeUpdate::Add)
            h.text = UserDialogs::AddedNoticeText(it->text, req.text);
        m_hinweise.erase(it);
    } else if (update == UserDialogs::NoticeUpdate::ReplaceOnly) {
        // An update for a notice already dismissed must not bring it back.
        return;
    }
    // What changed comes to the front, as a box brought up would.
    m_hinweise.push_back(std::move(h));
    Zeige();
}

void THinweisZeile::closeNotice(const QString &key)
{
    std::erase_if(m_hinweise, [&key](const THinweis &h) { return h.key == key; });
    Zeige();
}

bool THinweisZeile::Dismiss()
{
    if (m_hinweise.empty())
        return false;
    // The last entry is the one on show, so the next older one takes its place.
    m_hinweise.pop_back();
    Zeige();
    return true;
}

QStringList THinweisZeile::Texte() const
{
    QStringList texte;
    for (const THinweis &h : m_hinweise)
        texte << h.text;
    return texte;
}

void THinweisZeile::Zeige()
{
    if (m_hinweise.empty()) {
        hide();
        lblText->clear();
        return;
    }
    const THinweis &h = m_hinweise.back();
    lblText->setText(Zeilentext(h.text));
    lblText->setToolTip(h.text);
    // With three notices standing, one shows and the label counts 2.
    const int weitere = int(m_hinweise.size()) - 1;
    lblWeitere->setText(weitere > 0 ? LoadStrFmt(Msg::WeitereHinweise, {weitere}) : QString());
    lblWeitere->setVisible(weitere > 0);
    // The selector matches the object name set in the constructor, so the colour stays off the
    // label and button; renaming the object loses it.
    setStyleSheet(h.icon == UserDialogs::Icon::Error ? QStringLiteral("#HinweisZeile { background: #ffd0d0; }")
                                                     : QStringLiteral("#HinweisZeile { background: #fff2b0; }"));
    show();
}
