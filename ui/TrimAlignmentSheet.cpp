/*
 * Trims and aligns the reads of a document from a window-modal sheet. endAlignment drives it: it
 * builds a request from the document and the settings, trims that request on the GUI thread, then
 * either writes the trim back or hands the request to a worker. The worker's outcome is posted to
 * the GUI thread, where alignmentDidEnd applies it and closes the sheet, or reports a cancel and
 * keeps it open. m_busy covers the time from the start to the handled outcome. revAndComp stands
 * apart and edits the selected ranges directly.
 */
#include "ui/TrimAlignmentSheet.h"

#include "analysis/ReadTrimming.h"
#include "analysis/ReverseComplement.h"
#include "document/DeleteSequence.h"
#include "document/MyDocument.h"
#include "platform/Messages.h"
#include "ui/Alert.h"
#include "ui/MyDocumentWindow.h"
#include "ui/MyViewWidget.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {
constexpr int kShortList = 10; // more unplaced names than this go to the alert's detail
}

TrimAlignmentSheet::TrimAlignmentSheet(MyDocumentWindow* window) : QDialog(window), m_window(window) {
    setWindowTitle(tr("Trim & Alignment"));
    setWindowModality(Qt::WindowModal);
    buildControls();
    upDateAlignment();
}

// The worker's callbacks capture this, so it has to end before the widgets go.
TrimAlignmentSheet::~TrimAlignmentSheet() {
    cancelAndWait();
}

void TrimAlignmentSheet::buildControls() {
    auto* layout = new QVBoxLayout(this);
    m_trimButton = new QCheckBox(tr("Trim the ends of low quality first"), this);
    // Checked before the connect, because the slot uses the two trim buttons, which are made
    // further down. The constructor calls upDateAlignment once they exist.
    m_trimButton->setChecked(true);
    connect(m_trimButton, &QCheckBox::toggled, this, &TrimAlignmentSheet::upDateAlignment);
    layout->addWidget(m_trimButton);

    auto* window = new QHBoxLayout;
    window->addWidget(new QLabel(tr("Window"), this));
    m_windowLength = new QSlider(Qt::Horizontal, this);
    m_windowLength->setObjectName(QStringLiteral("windowLength"));
    m_windowLength->setRange(5, 34);
    m_windowLength->setValue(10);
    m_windowLength->setPageStep(5);
    m_windowLength->setTickPosition(QSlider::TicksBelow);
    m_windowLength->setTickInterval(5);
    connect(m_windowLength, &QSlider::valueChanged, this, &TrimAlignmentSheet::showWindowLength);
    window->addWidget(m_windowLength, 1);
    m_windowLengthText = new QLabel(this);
    // Measured with the largest W, so the slider beside it keeps its length when the number grows
    // from one digit to two.
    m_windowLengthText->setMinimumWidth(
        m_windowLengthText->fontMetrics().horizontalAdvance(QStringLiteral("W 34, gaps 1  ")));
    window->addWidget(m_windowLengthText);
    layout->addLayout(window);
    // The slider got its value before it was connected, so the first text is set by hand.
    showWindowLength();

    m_useReference = new QCheckBox(tr("Keep the reference's letter at a mismatch"), this);
    m_useReference->setChecked(true);
    layout->addWidget(m_useReference);

    m_alignmentText = new QLabel(this);
    m_alignmentText->setObjectName(QStringLiteral("alignmentText"));
    m_alignmentText->setMinimumWidth(360);
    layout->addWidget(m_alignmentText);

    auto* buttons = new QHBoxLayout;
    m_close = new QPushButton(tr("Close"), this);
    m_trimOnly = new QPushButton(tr("Trim only"), this);
    m_trimAndAlignment = new QPushButton(this);
    m_trimAndAlignment->setDefault(true);
    buttons->addWidget(m_close);
    buttons->addStretch(1);
    buttons->addWidget(m_trimOnly);
    buttons->addWidget(m_trimAndAlignment);
    layout->addLayout(buttons);
    connect(m_trimAndAlignment, &QPushButton::clicked, this, [this] { endAlignment(TrimAndAlignment); });
    connect(m_trimOnly, &QPushButton::clicked, this, [this] { endAlignment(TrimOnly); });
    connect(m_close, &QPushButton::clicked, this, [this] { endAlignment(Close); });
}

void TrimAlignmentSheet::showWindowLength() {
    const int W = m_windowLength->value();
    m_windowLengthText->setText(tr("W %1, gaps %2").arg(W).arg(ReadTrimming::giGapOf(W)));
}

void TrimAlignmentSheet::upDateAlignment() {
    const bool on = m_trimButton->isChecked();
    m_trimOnly->setEnabled(on && !m_busy);
    // "&&": the title shows "&", not a mnemonic.
    m_trimAndAlignment->setText(on ? QStringLiteral("Trim && Alignment") : QStringLiteral("Alignment"));
}

void TrimAlignmentSheet::setButtonsEnabled(bool enabled) {
    m_trimAndAlignment->setEnabled(enabled);
    // Trim only also needs the check box on, the same rule as in upDateAlignment.
    m_trimOnly->setEnabled(enabled && m_trimButton->isChecked());
    m_trimButton->setEnabled(enabled);
    m_windowLength->setEnabled(enabled);
    m_useReference->setEnabled(enabled);
}

void TrimAlignmentSheet::showSheet() {
    m_alignmentText->clear();
    // open() returns at once, so the sheet works through the event loop and the caller goes on.
    if (!isVisible()) open();
}

// QDialog's own reject would hide the sheet while the worker runs; this way Escape cancels first.
void TrimAlignmentSheet::reject() {
    endAlignment(Close);
}

// m_closed is not reset: an outcome already queued when the wait ends must not be applied to a
// closing document.
void TrimAlignmentSheet::cancelAndWait() {
    m_closed = true;
    m_job.cancel();
    m_job.wait();
    m_busy = false;
}

bool TrimAlignmentSheet::deleteAllTrimedSequence(const SequencePtr& liveRow) {
    if (!liveRow) return false;
    AlertRequest r;
    r.parent = this;
    r.message =
        Messages::text(QStringLiteral("deleteTrimedSequence")).replace(QStringLiteral("%@"), liveRow->gSequenceName());
    // The order counts: runAlert gives the index of the pressed button, 0 for the deletion.
    r.buttons = QStringList{QStringLiteral("Delete sequence"), QStringLiteral("Stop trimming")};
    if (runAlert(r) == 0) {
        // This row only, in the press's undo step.
        MyDocument* doc = m_window->document();
        doc->changeWillOccur();
        DeleteSequence::deleteSequenceRow(doc->factorDic(), liveRow);
        doc->changeHadOccur();
        // The sheet is still open here, so the window gets the changed rows now and not first in
        // closeSheet.
        m_window->setFactorDicToClasses();
        m_window->myView()->refresh();
    }
    return false;
}

// The trimming works on the request's rows and runs before any worker starts, so the prompt can
// open an alert and the progress can be set directly.
bool TrimAlignmentSheet::trim(AlignmentRequest& request) {
    return ReadAlignmentEngine::trimCopy(
        request, [this](const SequencePtr& live) { return deleteAllTrimedSequence(live); },
        [this](double f) { m_window->setMyProgressBar(f); });
}

// A start tag is ignored while a run is going. Close cancels a running alignment and otherwise
// closes; no tag comes from alignmentDidEnd, after m_busy has been cleared.
void TrimAlignmentSheet::endAlignment(std::optional<int> tag) {
    if (tag && (*tag == TrimAndAlignment || *tag == TrimOnly)) {
        if (m_busy) return;
        MyDocument* doc = m_window->document();
        ReadAlignment::Settings settings;
        settings.W = m_windowLength->value();
        settings.useReference = m_useReference->isChecked();
        auto request =
            std::make_shared<AlignmentRequest>(ReadAlignmentEngine::makeAlignmentRequest(doc->factorDic(), settings));
        // TrimOnly trims whatever the check box says; for the alignment the box decides.
        const bool trimming = *tag == TrimOnly || m_trimButton->isChecked();
        if (trimming && !trim(*request)) return; // stopped at the prompt: the sheet stays
        m_window->myView()->view().bCursor = false;
        if (*tag == TrimAndAlignment) {
            // Nothing may follow this call but the return: without a worker thread the alignment
            // has already ended, and perhaps closed the sheet, when it comes back.
            startAlignment(std::move(request), trimming);
            return;
        }
        // Trim only writes the document here. Before an alignment the trimmed rows stay in the
        // request until applyAlignment, so a cancel leaves this trim out of the document.
        ReadAlignmentEngine::applyTrim(doc->factorDic(), *doc, *request);
    } else if (m_busy) {
        m_job.cancel(); // the worker ends, and the sheet stays open
        return;
    }
    closeSheet();
}

// Plain closing takes this path too, so these steps must also suit an unchanged document. The
// refresh comes after the sort and the noted change, so that it shows both.
void TrimAlignmentSheet::closeSheet() {
    done(0);
    m_window->setFactorDicToClasses();
    m_window->myView()->view().sortDicArrayByLength();
    m_window->myView()->view().noteChange();
    m_window->myView()->refresh();
    m_window->validateMenuItems();
}

void TrimAlignmentSheet::startAlignment(std::shared_ptr<AlignmentRequest> request, bool trimmed) {
    // Kept for alignmentDidEnd, which applies the outcome to the same request the worker was
    // given.
    m_request = request;
    m_busy = true;
    setButtonsEnabled(false);
    m_alignmentText->clear();
    auto status = [this](const QString& text) {
        QMetaObject::invokeMethod(
            this,
            [this, text] {
                // A text still queued when the run ends would cover the final message.
                if (m_busy) m_alignmentText->setText(text);
            },
            Qt::QueuedConnection);
    };
    auto checkFASTA = [this](const SequencePtr& row) {
        // The name is taken before posting, so the queued alert holds a string of its own and
        // doesn't read the row later. The job does not wait for the alert to be answered.
        const QString name = row->gSequenceName();
        QMetaObject::invokeMethod(
            this,
            [this, name] {
                AlertRequest r;
                r.parent = this;
                r.message = Messages::text(QStringLiteral("FASTA has >")).replace(QStringLiteral("%@"), name);
                runAlert(r);
            },
            Qt::QueuedConnection);
    };
    // No generation number is needed: m_busy blocks a new start until this outcome has been
    // handled, so one outcome at most is on its way.
    auto finished = [this](const AlignmentOutcome& outcome) {
        QMetaObject::invokeMethod(
            this, [this, outcome] { alignmentDidEnd(outcome); }, Qt::QueuedConnection);
    };
    auto progress = [window = m_window](double f) { window->setMyProgressBar(f); };
    if (!m_job.start(request, trimmed, progress, status, checkFASTA, finished)) {
        // No worker thread could be started: the alignment runs here.
        const std::atomic<bool> running{true};
        ReadAlignment::Hooks hooks;
        hooks.gbContinue = &running;
        // running stays true and no other hook is set, so this run blocks the GUI thread, shows no
        // status and can't be cancelled.
        alignmentDidEnd(ReadAlignmentEngine::runAlignment(*request, trimmed, hooks));
    }
}

void TrimAlignmentSheet::alignmentDidEnd(const AlignmentOutcome& outcome) {
    if (m_closed) return; // the document is closing
    m_busy = false;
    setButtonsEnabled(true);
    m_window->setMyProgressBar(0);
    // Moving the pointer out empties m_request, so the sheet holds no rows after this run.
    const std::shared_ptr<AlignmentRequest> request = std::move(m_request);
    MyDocument* doc = m_window->document();
    // The order matters: a cancelled run or a lacking request stops the test before applyAlignment
    // can touch the document. If applyAlignment itself fails, the sheet shows the same text as for
    // a cancel.
    if (outcome.cancelled || !request ||
        !ReadAlignmentEngine::applyAlignment(doc->factorDic(), *doc, *request, outcome)) {
        m_alignmentText->setText(QStringLiteral("Alignment was canceled."));
        Q_EMIT alignmentEnded();
        return;
    }
    m_alignmentText->clear();
    // m_busy is already false, so this call reaches closeSheet; were it still true, it would
    // cancel the job and leave the sheet open.
    endAlignment(std::nullopt);
    if (!outcome.unplaced.isEmpty()) {
        AlertRequest r;
        // The sheet has just closed, so the alert belongs to the document window.
        r.parent = m_window;
        const QString all = ReadAlignment::notAlignedMessage(outcome.unplaced);
        // With 12 unplaced names the message shows the first 10 and "…", and the detail has all
        // 12; with exactly 10 the message has them all.
        if (outcome.unplaced.size() > kShortList) {
            r.message = ReadAlignment::notAlignedMessage(QStringList(outcome.unplaced.mid(0, kShortList))
                                                         << QStringLiteral("…"));
            r.detail = all;
        } else {
            r.message = all;
        }
        runAlert(r);
    }
    // Sent after the alert has been run, so a listener finds the sheet closed and the names
    // reported.
    Q_EMIT alignmentEnded();
}

void revAndComp(MyDocumentWindow* window) {
    MyDocument* doc = window->document();
    MyView& view = window->myView()->view();
    auto ask = [window](const QString& key) {
        AlertRequest r;
        r.parent = window;
        r.message = Messages::text(key);
        r.buttons = QStringList{QStringLiteral("OK"), QStringLiteral("Cancel")};
        // Any answer but the first button, OK, counts as a refusal.
        return runAlert(r) == 0;
    };
    // A copy, so the ranges worked on stay as they were when the command was given, even if the
    // document's selection changes meanwhile.
    const SelectionDicArray selections = doc->factorDic().gSelectedDicArray;
    const bool changed =
        ReverseComplement::revAndComp(doc->factorDic(), selections, ask, [doc] { doc->changeWillOccur(); });
    // Cleared even when nothing changed, so the command drops the search marks after a refusal
    // too.
    view.gSearchArray.clear(); // cleargSearchArray
    // changeWillOccur is handed over as a callback; its counterpart is called here, and just for a
    // real change.
    if (changed) doc->changeHadOccur();
    view.noteChange();
    window->myView()->refresh();
}
