#pragma once

#include "document/WorkerThread.h"
#include "platform/MappedFile.h"

#include <QDialog>

#include <atomic>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

// A big file read on a worker while this sheet shows how far it has come (bytes read of bytes in all),
// with a Cancel button that stops the read. The read runs over the file alone: its caller applies the
// result once the read has ended, so that a cancelled read changes nothing.
class ReadProgressSheet : public QDialog {
    Q_OBJECT
public:
    // Files from this size up are read with the sheet.
    static constexpr qint64 kBigFile = qint64(8) << 20;
    static bool isBigFile(const QString& path);

    ReadProgressSheet(QWidget* parent, const QString& message);
    ~ReadProgressSheet() override;

    // Runs read on a worker and waits, with the sheet shown, until it has ended. False when it was cancelled.
    bool run(const std::function<void(const ReadProgress& progress)>& read);

    QProgressBar* bar() const { return m_bar; }
    QLabel* amount() const { return m_amount; }
    QPushButton* cancelButton() const { return m_cancel; }
    // Tests: called with each sheet once it is shown.
    static void setShownHook(std::function<void(ReadProgressSheet*)> hook);

Q_SIGNALS:
    void progressed(qint64 bytesRead, qint64 bytesInAll);

protected:
    void showEvent(QShowEvent* event) override;
    // Escape and Cancel stop the read; the sheet closes when the worker has ended.
    void reject() override;

private:
    void showProgress(qint64 bytesRead, qint64 bytesInAll);

    QLabel* m_message;
    QLabel* m_amount;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    WorkerThread m_worker;
    std::atomic<bool> m_cancelled{false};
    std::atomic<int> m_posted{-1}; // the last permille handed to the main thread
    bool m_ended = false;
};
