/*
 * Runs a long read on a worker thread while an application-modal dialog shows its progress and
 * offers Cancel. The worker never touches the widgets: progress and the end of the read are posted
 * to the main thread as queued calls. Cancel only asks the worker to stop, and the dialog closes
 * when the posted end arrives. The flags for ended and cancelled are not reset, so each sheet
 * serves one run.
 */
#include "ui/ReadProgressSheet.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace {
std::function<void(ReadProgressSheet*)>& shownHook() {
    static std::function<void(ReadProgressSheet*)> hook;
    return hook;
}
} // namespace

bool ReadProgressSheet::isBigFile(const QString& path) {
    // The limit itself counts as big. A file that does not exist has size 0 and does not.
    return QFileInfo(path).size() >= kBigFile;
}

void ReadProgressSheet::setShownHook(std::function<void(ReadProgressSheet*)> hook) {
    shownHook() = std::move(hook);
}

ReadProgressSheet::ReadProgressSheet(QWidget* parent, const QString& message) : QDialog(parent) {
    setObjectName(QStringLiteral("readProgressSheet"));
    setWindowTitle(tr("Alignarix"));
    // Nothing else may change while the read runs: its result is applied to what was there when it began.
    setWindowModality(Qt::ApplicationModal);
    m_message = new QLabel(message, this);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 1000);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_bar->setMinimumWidth(320);
    m_amount = new QLabel(this);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &ReadProgressSheet::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_amount, 1);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_message);
    layout->addWidget(m_bar);
    layout->addLayout(buttons);
    showProgress(0, 0);
}

ReadProgressSheet::~ReadProgressSheet() {
    m_worker.cancel();
    // The worker's functions use this object, so it has to be finished before the members go.
    m_worker.wait();
}

bool ReadProgressSheet::run(const std::function<void(const ReadProgress& progress)>& read) {
    const ReadProgress progress = [this](qint64 done, qint64 all) {
        const int permille = all > 0 ? int(std::min(done, all) * 1000 / all) : 0;
        // Posts only when the permille changes, so that many small reads don't flood the event
        // queue: 3,000,000 of 12,000,000 bytes is 250, and 3,001,000 is still 250. The initial -1
        // lets the first 0 through.
        if (m_posted.exchange(permille) != permille)
            QMetaObject::invokeMethod(
                this, [this, done, all] { showProgress(done, all); }, Qt::QueuedConnection);
        // Tells the read whether to go on; this is how a cancel reaches it.
        return m_worker.gbContinue();
    };
    // What the read throws (a failed allocation) is thrown again here, on the main thread, where commands
    // answer it.
    std::exception_ptr failure;
    const bool started = m_worker.start(
        [&read, &failure, progress](const std::atomic<bool>&) {
            try {
                read(progress);
            } catch (...) {
                failure = std::current_exception();
            }
        },
        [this] {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_ended = true;
                    done(QDialog::Accepted);
                },
                Qt::QueuedConnection);
        });
    if (!started) {
        read({}); // no thread to be had: read here, without the sheet
        return true;
    }
    // A worker that ends before this line loses nothing: its queued call waits for the event loop
    // that exec starts.
    exec();
    // failure and read are captured by reference, so the worker must be done with them before
    // failure is looked at and run returns.
    m_worker.wait();
    if (failure) std::rethrow_exception(failure);
    return !m_cancelled.load();
}

void ReadProgressSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shownHook()) shownHook()(this);
}

void ReadProgressSheet::reject() {
    // Until the posted end sets m_ended, the dialog stays open and only the request to stop is
    // noted.
    if (m_ended) return QDialog::reject();
    m_cancelled.store(true);
    m_worker.cancel();
    m_cancel->setEnabled(false);
    m_message->setText(tr("Cancelling..."));
}

void ReadProgressSheet::showProgress(qint64 bytesRead, qint64 bytesInAll) {
    const QLocale locale;
    m_bar->setValue(bytesInAll > 0 ? int(std::min(bytesRead, bytesInAll) * 1000 / bytesInAll) : 0);
    m_amount->setText(tr("%1 of %2")
                          .arg(locale.formattedDataSize(bytesRead, 1, QLocale::DataSizeSIFormat),
                               locale.formattedDataSize(bytesInAll, 1, QLocale::DataSizeSIFormat)));
    Q_EMIT progressed(bytesRead, bytesInAll);
}
