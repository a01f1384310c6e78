#pragma once
// The dialog that asks for a start number of the current discipline or an ID number. Typing in
// one field empties the other, so at most one of the two numbers is set.
#include <QDialog>

class QLineEdit;
class QPushButton;

// The last search went by start number (true at program start); the dialog opens on that field.
extern bool LastSearchByStartnr;

class TTeilnehmersuche : public QDialog {
    Q_OBJECT
public:
    // Results of exec(): a number was given, none was given, or cancelled (Rejected).
    enum Ergebnis { Cancel = QDialog::Rejected, Yes = 100, No = 101 };

    explicit TTeilnehmersuche(QWidget *parent = nullptr);

    int FStartnr = 0;
    int FIDNr = 0;

    QLineEdit *edtStnr = nullptr;
    QLineEdit *edtIDNr = nullptr;
    QPushButton *btnSave = nullptr; // "Weiter (F2)"
    QPushButton *btnCancel = nullptr;

    // Leaving a field: its number goes into FStartnr or FIDNr, the field shows it (empty for 0).
    void edtStnrExit(QLineEdit *field);
    // "Weiter (F2)": closes with Yes when a number was given (remembering its kind), else No.
    void btnSaveClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void edtStnrChange();
    void edtIDNrChange();
    bool m_changing = false;
};
