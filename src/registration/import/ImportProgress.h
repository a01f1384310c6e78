#pragma once
// What a long import needs of its progress dialog: a caption, a bar and the cancel flag.
// The progress dialog is one implementation; tests and benchmarks use others.
#include <QElapsedTimer>
#include <QString>
#include <QtGlobal>

class TProgressForm;

class TImportProgress {
public:
    virtual ~TImportProgress() = default;
    virtual void SetCaption(const QString &text) = 0;
    virtual void SetRange(qint64 maximum) = 0; // minimum 0
    virtual void SetPosition(qint64 position) = 0;
    // Lets pending window events run (so that the cancel button can be pressed) and tells
    // whether the user cancelled. Called after every record.
    virtual bool Poll() = 0;
};

// Null object: no dialog, never cancelled.
class TNoProgress : public TImportProgress {
public:
    void SetCaption(const QString &) override { }
    void SetRange(qint64) override { }
    void SetPosition(qint64) override { }
    bool Poll() override { return false; }
};

// The progress dialog behind an import. The cancel flag is read after every record; window
// events run at most every 25 ms, since a list of 50,000 lines would otherwise spend more time
// repainting the bar than importing. A null dialog is allowed (never cancelled).
class TProgressFormAdapter : public TImportProgress {
public:
    explicit TProgressFormAdapter(TProgressForm *form) : m_form(form) { }
    void SetCaption(const QString &text) override;
    void SetRange(qint64 maximum) override;
    void SetPosition(qint64 position) override;
    bool Poll() override;

private:
    TProgressForm *m_form;
    qint64 m_position = 0;
    qint64 m_shown = -1;
    QElapsedTimer m_sinceEvents;
};
