#pragma once
// The four list-header dialogs: FIS, association and entry list as one form built from the field
// table of Listenkopf.h, and the free header with its rich-text area. Each edits the discipline
// of the command's context and saves the competition record.
#include "core/BefehlsKontext.h"
#include "results/output/Listenkopf.h"

#include <QDialog>
#include <QHash>
#include <QPointer>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTextEdit;
class QTimer;

// Shared by the four: Enter moves on (never on a button), F2 saves through the focus, Esc
// cancels, a field that refuses to be left keeps the focus.
class TListenkopfBase : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

    QPushButton *btnSpeichern = nullptr;
    QPushButton *btnCancel = nullptr;

    // "Speichern (F2)": the field being left must accept first.
    void SaveIfValid();

protected:
    // Applies the field's rule when it is left; false keeps the focus there.
    virtual bool LeaveControl(QWidget *w) = 0;
    // Prepares the field for editing when it gets the focus.
    virtual void EnterControl(QWidget *) { }
    virtual bool Save() = 0;
    virtual void CancelRequested() { QDialog::reject(); }
    // Enter in this widget is its own (the free header's text area).
    virtual bool OwnsEnter(const QWidget *) const { return false; }
    void WatchChildren();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override;

    bool m_refocusPending = false;
    bool m_cancelling = false;
};

class TListenkopfForm : public TListenkopfBase {
    Q_OBJECT
public:
    // FIS, RKB or Nennliste.
    TListenkopfForm(const TBefehlsKontext &c, TListenkopfArt art, QWidget *parent = nullptr);

    TListenkopfArt art() const { return m_art; }
    QLineEdit *edit(int item) const { return m_edits.value(item); }
    QGroupBox *lauf1Box = nullptr;
    QGroupBox *lauf2Box = nullptr;
    QLabel *lblTdNummer = nullptr; // FIS: beside the TD, the number the competition number gives

protected:
    bool LeaveControl(QWidget *w) override;
    void EnterControl(QWidget *w) override;
    bool Save() override;

private:
    TBefehlsKontext m_k;
    TListenkopfArt m_art;
    QVector<TLkFeld> m_felder;
    QHash<int, QLineEdit *> m_edits;
    QHash<QLineEdit *, TLkFeld> m_feldOf;
    bool m_zweiLaeufe = true;
};

class TListenkopfFrei : public TListenkopfBase {
    Q_OBJECT
public:
    explicit TListenkopfFrei(const TBefehlsKontext &c, QWidget *parent = nullptr);

    QLineEdit *edtAuswertung = nullptr;     // item 0
    QLineEdit *edtZeitmessung = nullptr;    // item 1
    QLineEdit *edtSchiedsrichter = nullptr; // item 5
    QTextEdit *memoLK = nullptr;            // item 100
    QStatusBar *sbarStatus = nullptr;
    QLabel *lblZeile = nullptr;
    QLabel *lblModus = nullptr;

    bool Modified() const { return m_modified; }
    bool InsertMode() const { return m_insert; }
    // Ctrl+B: bold off when the selection (or the typing format) is bold, else on.
    void ToggleBold();
    void ToggleInsertMode();
    void Timer1Timer();

protected:
    bool LeaveControl(QWidget *w) override;
    bool Save() override;
    void CancelRequested() override;
    bool OwnsEnter(const QWidget *w) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TBefehlsKontext m_k;
    bool m_modified = false;
    bool m_insert = true;
    int m_lastLine = -1;
    QTimer *m_timer = nullptr;
};

// Opens the fitting dialog for the context's discipline; Ok after a save.
TModalResult ShowListenkopfDialog(const TBefehlsKontext &c, TListenkopfArt art, QWidget *parent = nullptr);
