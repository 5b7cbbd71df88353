/*
 * Takes the user through an export: a save panel, questions about the text where needed, then the
 * writing. Text goes to a worker while the main thread runs a local event loop, and the worker's
 * progress, questions and result come back as calls queued to the main thread. Since events are
 * handled meanwhile, the window can close in the middle of an export, and the code after each wait
 * allows for that. Pictures take a shorter way: the chosen path is passed to a writer that runs in
 * the caller's thread.
 */
#include "ui/ExportSheet.h"

#include "document/DocumentExport.h"
#include "document/ExportJob.h"
#include "document/MyDocument.h"
#include "platform/Messages.h"
#include "ui/Alert.h"
#include "ui/MyDocumentWindow.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QPointer>
#include <QProgressDialog>

#include <atomic>

namespace {

// A function-local static, so it exists from its first use whatever the order of static
// initialization. Empty means the real dialog is shown.
ExportPanel& panelHook() {
    static ExportPanel hook;
    return hook;
}

QString tr(const char* text) {
    return QCoreApplication::translate("ExportSheet", text);
}

std::optional<ExportChoice> runPanel(QWidget* parent, const QString& suggested, bool gapBox) {
    if (panelHook()) return panelHook()(parent, suggested, gapBox);
    QFileDialog dialog(parent, tr("Export"), suggested);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectFile(suggested);
    QCheckBox* gaps = nullptr;
    if (gapBox) {
        gaps = new QCheckBox(tr("Delete gaps (\"-\")"), &dialog);
        // Rows count from 0, so rowCount() names the first free one: in a grid of 4 rows the box
        // goes into row 4, across all columns.
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
            grid->addWidget(gaps, grid->rowCount(), 0, 1, grid->columnCount());
    }
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    // The box belongs to the dialog, so it is read before the dialog goes out of scope. Without a
    // box the answer is false.
    return ExportChoice{dialog.selectedFiles().first(), gaps && gaps->isChecked()};
}

void alertKey(QWidget* parent, const QString& key, const QString& detail = QString()) {
    AlertRequest r;
    r.parent = parent;
    r.message = Messages::text(key);
    r.detail = detail;
    runAlert(r);
}

// The export on a worker, with a progress sheet whose Cancel stops it; the space prompt, asked from the
// worker, is answered here on the main thread. Waits for the end, taking events meanwhile.
ExportOutcome runExport(QWidget* window, ExportRequest request, const SpacePrompt& askHere) {
    // The sheet goes with its window, which may close meanwhile: the hand-overs go to an object of this function.
    QObject here;
    // The window owns the dialog and may delete it during the loop; the QPointer then turns null,
    // and the deletes further down do nothing.
    QPointer<QProgressDialog> progress = new QProgressDialog(tr("Exporting..."), tr("Cancel"), 0, 100, window);
    progress->setObjectName(QStringLiteral("exportProgress"));
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(400); // short exports show nothing
    // With these left on, reaching 100 would reset and hide the dialog while the job is still
    // finishing.
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setValue(0);
    ExportJob job;
    QObject::connect(progress, &QProgressDialog::canceled, &here, [&job] { job.cancel(); });
    // Closing the window stops the export, and nothing is written.
    bool closed = false;
    // Also runs when this function deletes the dialog itself, so what it captures must still be
    // alive then.
    auto close = [&job, &closed] {
        closed = true;
        job.cancel();
    };
    QObject::connect(progress, &QObject::destroyed, &here, close);
    if (auto* w = qobject_cast<MyDocumentWindow*>(window))
        QObject::connect(w, &MyDocumentWindow::windowWillClose, &here, close);
    std::atomic<int> percent{0};
    std::atomic<bool> posted{false};
    // Runs on the worker. The fraction is clamped and cut to a whole percent, 0.374 becoming 37.
    auto onProgress = [&](double f) {
        percent.store(int(qBound(0.0, f, 1.0) * 100));
        if (posted.exchange(true)) return; // one hand-over at a time
        QMetaObject::invokeMethod(
            &here,
            [&] {
                // Cleared before the percentage is read: a value stored after that read finds the
                // flag down and posts a new hand-over, so the latest one is not lost.
                posted.store(false);
                if (progress && !progress->wasCanceled()) progress->setValue(percent.load());
            },
            Qt::QueuedConnection);
    };
    // Called on the worker, which sleeps until the main thread has answered. `closed` can be a
    // plain bool because only the main thread touches it. The answer starts as cancel in case the
    // call is not delivered.
    SpacePrompt ask = [&here, &closed, &askHere] {
        SpaceAnswer answer = SpaceAnswer::cancelFASTA;
        QMetaObject::invokeMethod(
            &here,
            [&closed, &askHere] {
                if (closed) return SpaceAnswer::cancelFASTA; // the window went
                return askHere ? askHere() : SpaceAnswer::goFASTA;
            },
            Qt::BlockingQueuedConnection, &answer);
        return answer;
    };
    QEventLoop loop;
    ExportOutcome result;
    // Queued, so a job that ends before loop.exec() has begun still gets its quit() handled inside
    // the loop; a direct call at that point would be lost. The result is also written on the main
    // thread only.
    auto finished = [&](ExportOutcome outcome) {
        QMetaObject::invokeMethod(
            &loop,
            [&result, &loop, outcome = std::move(outcome)]() mutable {
                result = std::move(outcome);
                loop.quit();
            },
            Qt::QueuedConnection);
    };
    if (!job.start(request, ask, onProgress, finished)) { // no thread: here, without progress
        delete progress.data();
        // Gets askHere and not the wrapped prompt: a blocking queued call from the main thread to
        // itself would deadlock. Deleting the dialog just before has also set `closed`, which
        // would make the wrapper answer cancel.
        result.status = DocumentExport::writeTextExport(*request.snapshot, request.tag, request.path,
                                                        request.deleteGaps, request.encoding, askHere, &result.error);
        return result;
    }
    loop.exec();
    // The outcome is posted from within the worker's callback, so the thread may still be running
    // when the loop ends. Its callbacks hold references to locals here.
    job.wait();
    // Progress hand-overs still queued name this function's locals: they go before it returns.
    QCoreApplication::sendPostedEvents(&here);
    delete progress.data();
    return result;
}

} // namespace

void setExportPanelHook(ExportPanel panel) {
    panelHook() = std::move(panel);
}

// Accepts only the two text tags. The checks that can end the export come before the worker
// starts; false covers refusal, cancelling and failure alike.
bool saveOtherFormat(QWidget* window, MyDocument& document, int tag) {
    const FactorDic& d = document.factorDic();
    if (tag != ExportTag::FASTA && tag != ExportTag::Consensus) return false;
    if (tag == ExportTag::FASTA && d.gTheMode == 1 && d.gBoxArray.empty()) {
        alertKey(window, QStringLiteral("noBoxAtFasta"));
        return false;
    }
    const QFileInfo source(document.fileName());
    // A document whose name is not an absolute path has no folder to offer, so the panel opens in
    // the home directory.
    const QString folder = source.isAbsolute() ? source.absolutePath() : QDir::homePath();
    const QString suggested = QDir(folder).filePath(
        DocumentExport::withExtension(DocumentExport::defaultName(tag, document.fileName()), tag));
    const std::optional<ExportChoice> choice = runPanel(window, suggested, tag == ExportTag::FASTA);
    if (!choice) return false;

    // checkFASTASequence
    if (tag == ExportTag::FASTA)
        for (const SequencePtr& row : DocumentExport::rowsWithFASTAMark(d))
            alertKey(window, QStringLiteral("FASTA has >"), row->gSequenceName());

    // Shift JIS unless some text cannot be written in it; then the user chooses between UTF-8 and
    // giving up. Only button 0 continues, so any other result of the alert cancels.
    TextEncoding encoding = TextEncoding::ShiftJIS;
    if (const std::optional<QString> text = DocumentExport::firstTextWithoutShiftJIS(d, tag)) {
        AlertRequest r;
        r.parent = window;
        r.message = Messages::text(QStringLiteral("noShiftJIS")).arg(*text);
        r.buttons = QStringList{tr("Write UTF-8"), tr("Cancel")};
        if (runAlert(r) != 0) return false;
        encoding = TextEncoding::UTF8;
    }

    // Holds the bare window pointer. runExport() does not call it once the window has closed, and
    // any answer beyond the first two buttons counts as cancel.
    const SpacePrompt ask = [window] {
        AlertRequest r;
        r.parent = window;
        r.message = Messages::text(QStringLiteral("FASTA has space"));
        r.buttons =
            QStringList{Messages::text(QStringLiteral("goFASTA")), Messages::text(QStringLiteral("chage space")),
                        Messages::text(QStringLiteral("cancelFASTA"))};
        switch (runAlert(r)) {
        case 0:
            return SpaceAnswer::goFASTA;
        case 1:
            return SpaceAnswer::changeSpace;
        default:
            return SpaceAnswer::cancelFASTA;
        }
    };
    // The request carries a snapshot taken here, before the worker starts, in place of the
    // document, which may change or go while events run. The extension is applied again because
    // the user can type any name.
    ExportRequest request{DocumentExport::exportSnapshot(d), tag, DocumentExport::withExtension(choice->path, tag),
                          choice->deleteGaps, encoding};
    // Taken before the wait. If the window is gone afterwards, no alert may use it as parent, and
    // only the status is reported.
    const QPointer<QWidget> alive(window);
    const ExportOutcome outcome = runExport(window, std::move(request), ask);
    if (!alive) return outcome.status == ExportStatus::Written; // closed meanwhile
    if (outcome.status == ExportStatus::Failed) {
        alertKey(window, QStringLiteral("cannotExport"), outcome.error);
        return false;
    }
    return outcome.status == ExportStatus::Written;
}

std::optional<QString> picturePath(QWidget* window, MyDocument& document, int tag) {
    // A range test, so it relies on the picture tags lying between these two values.
    if (tag < ExportTag::Alignment || tag > ExportTag::Overview) return std::nullopt;
    const QFileInfo source(document.fileName());
    const QString folder = source.isAbsolute() ? source.absolutePath() : QDir::homePath();
    const QString suggested = QDir(folder).filePath(
        DocumentExport::withExtension(DocumentExport::defaultName(tag, document.fileName()), tag));
    const std::optional<ExportChoice> choice = runPanel(window, suggested, false);
    if (!choice) return std::nullopt;
    return DocumentExport::withExtension(choice->path, tag);
}

void alertExportFailed(QWidget* window, const QString& error) {
    alertKey(window, QStringLiteral("cannotExport"), error);
}

// An empty writer is turned away before the panel, so no file is asked for in vain. The writer
// runs to its end here, without the worker or progress dialog of the text exports.
bool exportPicture(QWidget* window, MyDocument& document, int tag, const PictureWriter& write) {
    if (!write) return false;
    const std::optional<QString> path = picturePath(window, document, tag);
    if (!path) return false;
    QString error;
    if (!write(*path, &error)) {
        if (!error.isEmpty()) alertExportFailed(window, error); // empty: cancelled
        return false;
    }
    return true;
}
