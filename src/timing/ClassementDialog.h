#pragma once
// The dialog "Classement-Empfang": the configured device's driver in stored-results mode, the
// records it delivers in a list, and their save (timing/Classement.h holds the logic).
#include "core/Services.h"
#include "core/Settings.h"
#include "timing/Classement.h"
#include "timing/devices/DeviceRegistry.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QPixmap>

#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QTimer;

// What the dialog opens with.
struct TClassementStart {
    TClassementKontext kontext;
    const TDeviceTypeList *types = nullptr;
    TSettings settings; // the device, its port and line
    TDriverPacing driverPacing;
};

// The received records as the list shows them.
class TClassementModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TClassementModel(const TClassementListe &liste, QString vierteSpalte, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The list changed: rows and the reasons a save would leave them.
    void Reset(std::vector<TClassementGrund> gruende);

private:
    const TClassementListe &m_liste;
    QString m_vierte;
    std::vector<TClassementGrund> m_gruende;
};

class TClassement : public QDialog {
    Q_OBJECT
public:
    // Null when a check or the driver failed (the message has been shown).
    static std::unique_ptr<TClassement> Create(TClassementStart start, QWidget *parent = nullptr);
    ~TClassement() override;

    // The dialog's actions, for its keys and for tests.
    void AddRecord(TClassementSatz satz);
    void Speichern();
    void Loeschen();
    void ZurListe();
    void Abbrechen();
    // One tick of the second timer; the driver's queue is drained on its own faster timer.
    void Tick();
    void Drain();

    TClassementListe &Liste() { return m_liste; }
    TComProt *Driver() const { return m_driver.get(); }
    TClassementTyp Typ() const;

    QComboBox *cbbTyp = nullptr;
    QComboBox *cbbDurchgang = nullptr;
    QLabel *lblBereit = nullptr;
    QLabel *Image1 = nullptr;
    QTableView *lvOnline = nullptr;
    QPushButton *btnLoeschen = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;
    TClassementModel *model = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    TClassement(TClassementStart start, QWidget *parent);
    bool StartDriver();
    void Bereit();
    void ShowIndicator(int image);
    void Aktualisiere();
    void TypGewaehlt();
    void DurchgangGewaehlt();
    int GewaehlterDurchgang() const;

    TClassementStart m_start;
    TClassementListe m_liste;
    const TComProtType *m_type = nullptr;
    std::shared_ptr<TTimeQueue> m_queue = std::make_shared<TTimeQueue>();
    TComProtPtr m_driver;
    QTimer *Timer1 = nullptr;
    QTimer *m_drain = nullptr;
    bool m_dataReceived = false;
    bool m_splitNoticeShown = false;
    bool m_runNoticeShown = false;
    bool m_blink = false;
    bool m_geaendert = false; // the reasons are to be read again
    bool m_autoSend = true;
    QPixmap m_images[2]; // the indicator at rest and just after a record arrived
};

struct TBefehlsKontext;
// The start of the command's competition, discipline, settings and device registry.
TClassementStart ClassementStartAus(const TBefehlsKontext &c);

// Opens the dialog modally; No when it refused to open, Ok when everything received was stored.
TModalResult RunClassement(TClassementStart start, QWidget *parent = nullptr);
