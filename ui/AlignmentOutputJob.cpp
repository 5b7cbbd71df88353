/*
 * Runs a Work function on a worker thread and brings its progress and result back to the thread of
 * this object. start() takes the snapshot and hands the body to m_worker; reports travel through
 * atomics and queued calls, and the outcome arrives in end(), which hides the sheet and emits
 * finished(). m_active is written on the object's thread only, and stays true until end() has run,
 * even if the worker has already stopped.
 */
#include "ui/AlignmentOutputJob.h"

#include "ui/QtTextMetrics.h"
#include "views/AlignmentSnapshot.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <memory>

AlignmentOutputJob::AlignmentOutputJob(QObject* owner, QWidget* window, const QString& message)
    : QObject(owner),
      m_sheet(new QProgressDialog(message, QCoreApplication::translate("EpsExport", "Cancel"), 0, 100, window)) {
    m_sheet->setObjectName(QStringLiteral("outputProgress"));
    m_sheet->setWindowModality(Qt::WindowModal);
    m_sheet->setMinimumDuration(400); // short jobs show nothing
    // Otherwise the sheet would reset and hide itself on reaching 100, before end() has heard the
    // result.
    m_sheet->setAutoClose(false);
    m_sheet->setAutoReset(false);
    m_sheet->reset();
    m_sheet->hide();
    connect(m_sheet, &QProgressDialog::canceled, this, [this] { m_worker.cancel(); });
}

AlignmentOutputJob::~AlignmentOutputJob() {
    // Before the queued reports go with this object.
    m_worker.cancel();
    // The body holds this object's pointer, so it must have ended before the members go.
    m_worker.wait();
    if (m_sheet && !m_sheet->parent()) delete m_sheet.data(); // a sheet on no window is the job's
}

bool AlignmentOutputJob::start(const MyView& view, Work work) {
    if (m_active || m_worker.isRunning()) return false;
    auto snapshot = std::make_shared<AlignmentSnapshot>(view, std::make_unique<QtTextMetrics>());
    m_done = 0;
    m_total = 0;
    m_posted = false;
    auto body = [this, snapshot, work = std::move(work), hook = m_hook](const std::atomic<bool>& gbContinue) {
        // The layout is done on the worker, so the caller of start() doesn't wait for it.
        snapshot->layout();
        const PrintProgress progress = [&](qsizetype done, qsizetype total) {
            if (hook) hook(gbContinue);
            if (!gbContinue.load()) return false;
            m_done = done;
            m_total = total;
            // If an update is already queued, it will read the newest counts when it runs, so
            // frequent reports can't flood the event queue.
            if (!m_posted.exchange(true)) // one hand-over at a time
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        // Cleared before the counts are read: a report that comes in after the
                        // reading then queues an update of its own and isn't lost.
                        m_posted = false;
                        const qsizetype done = m_done, total = m_total;
                        if (m_active && m_sheet && !m_sheet->wasCanceled())
                            m_sheet->setValue(total > 0 ? int(done * 100 / total) : 0);
                        Q_EMIT progressed(qint64(done), qint64(total));
                    },
                    Qt::QueuedConnection);
            return true;
        };
        QString error;
        const bool written = gbContinue.load() && work(snapshot->view(), progress, &error);
        if (!gbContinue.load()) error.clear(); // cancelled: no reason to give
        // Queued rather than blocking, so the worker can finish while the main thread sits in
        // m_worker.wait().
        QMetaObject::invokeMethod(
            this, [this, written, error] { end(written, error); }, Qt::QueuedConnection);
    };
    if (!m_sheet) return false; // its window is going
    m_worker.wait();            // the last job's thread, ended
    m_sheet->reset();
    m_sheet->setValue(0); // the sheet shows once the job has taken a while
    m_active = true;
    if (!m_worker.start(std::move(body))) {
        m_active = false;
        m_sheet->reset();
        m_sheet->hide();
        return false;
    }
    return true;
}

void AlignmentOutputJob::cancelAndWait() {
    m_worker.cancel();
    m_worker.wait();
}

void AlignmentOutputJob::end(bool written, const QString& error) {
    if (!m_active) return;
    m_active = false;
    if (m_sheet) {
        m_sheet->reset();
        m_sheet->hide();
    }
    Q_EMIT finished(written, error);
}
