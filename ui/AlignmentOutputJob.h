#pragma once

#include "document/WorkerThread.h"
#include "ui/PagePrinter.h"

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>

#include <atomic>
#include <functional>

class MyView;
class QWidget;

// A print or an EPS picture of the alignment, made on a worker over a snapshot of the view while a
// window-modal progress sheet (shown when it takes a while) offers Cancel. The document may change
// meanwhile: the worker reads its own copy only. Destroying the job cancels and joins it.
class AlignmentOutputJob : public QObject {
    Q_OBJECT
public:
    // On the worker, over the snapshot (laid out): reports the pages or bands done of all, and stops when the
    // report answers false. False when it stopped or failed, with the reason of a failure in *error.
    using Work = std::function<bool(const MyView& view, const PrintProgress& progress, QString* error)>;

    // The sheet stands on the window; the job and its sheet belong to owner.
    AlignmentOutputJob(QObject* owner, QWidget* window, const QString& message);
    ~AlignmentOutputJob() override;

    // Takes the snapshot here and starts; false when a job runs already or no thread could start.
    bool start(const MyView& view, Work work);
    // The document closes: the worker stops at its next report and is joined.
    void cancelAndWait();
    bool isRunning() const { return m_active; }
    QProgressDialog* sheet() const { return m_sheet; }
    // Tests: called on the worker at each report, before the running flag is read.
    void setWorkerProgressHook(std::function<void(const std::atomic<bool>& gbContinue)> hook) {
        m_hook = std::move(hook);
    }

Q_SIGNALS:
    void progressed(qint64 done, qint64 total);
    // On the main thread once the worker has ended: written, or not (error empty when cancelled).
    void finished(bool written, const QString& error);

private:
    void end(bool written, const QString& error);

    QPointer<QProgressDialog> m_sheet;
    WorkerThread m_worker;
    std::function<void(const std::atomic<bool>&)> m_hook;
    std::atomic<qsizetype> m_done{0}, m_total{0};
    std::atomic<bool> m_posted{false};
    bool m_active = false;
};
