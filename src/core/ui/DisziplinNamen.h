#pragma once
// The dialog in which the names of the six disciplines on printed lists are set: those of the
// open competition (list-header item 94), or with no competition open the defaults that every
// new competition takes.
#include "core/BewerbUnit.h"

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

namespace DisziplinNamen {

using Namen = std::array<QString, DisziplinCount>;

// What the six edits show: the open competition's names (a default where one is empty), or the
// defaults.
Namen Anzeige();
// Stores the names: as typed into the open competition and its file, or trimmed as the defaults
// into the settings file (read again afterwards). False when storing failed; the error has been
// shown by then. A failure of the settings file leaves the defaults as they were.
bool Speichern(const Namen &namen);

} // namespace DisziplinNamen

class TDisziplinNamen : public QDialog {
    Q_OBJECT
public:
    explicit TDisziplinNamen(QWidget *parent = nullptr);

    void FormCreate();
    void btnSpeichernClick();
    void btnCancelClick();

    std::array<QLabel *, DisziplinCount> Label{};
    std::array<QLineEdit *, DisziplinCount> Edit{}; // Edit1 .. Edit6; index = discipline index
    QPushButton *btnSpeichern = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
