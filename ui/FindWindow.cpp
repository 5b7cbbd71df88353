/*
 * Keeps the find sheet's widgets, the document and the background jobs in step. values() takes a
 * snapshot of the widgets, FindEngine turns it into a request, and startFind hands that to m_job;
 * the outcome returns as a queued call to findDidEnd, which records it and goes on to
 * followUpFound or replaceFound. A replacement takes the same route through m_replaceJob and
 * replaceDidEnd. The flags m_busy, m_cancelled and m_closed are used on the main thread only; the
 * progress callback shares just two atomics with it. Callbacks capture this, so cancelAndWait must
 * run before the sheet is destroyed.
 */
#include "ui/FindWindow.h"

#include "document/MyDocument.h"
#include "platform/Messages.h"
#include "ui/Alert.h"
#include "ui/MyDocumentWindow.h"
#include "ui/MyViewWidget.h"
#include "views/FindFollowUps.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The modes of findMatrix by tag.
const char* const kModeTitles[] = {
    QT_TRANSLATE_NOOP("FindWindow", "Independent terms"), QT_TRANSLATE_NOOP("FindWindow", "Both terms at one start"),
    QT_TRANSLATE_NOOP("FindWindow", "Items of a library group"), QT_TRANSLATE_NOOP("FindWindow", "Find and replace"),
    QT_TRANSLATE_NOOP("FindWindow", "Repeat notation")};

QLineEdit* numberField(QWidget* parent, const char* name) {
    auto* f = new QLineEdit(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setMaximumWidth(80);
    return f;
}

} // namespace

FindWindow::FindWindow(MyDocumentWindow* window) : QDialog(window), m_window(window) {
    setObjectName(QStringLiteral("findWindow"));
    setWindowTitle(tr("Find"));
    // Blocks input to the document window while the sheet is up, but not to the application's
    // other windows.
    setWindowModality(Qt::WindowModal);
    buildControls();
}

FindWindow::~FindWindow() {
    // Joined first, because the running jobs hold callbacks that capture this. Calls already
    // queued for this object are discarded by Qt when it is destroyed.
    cancelAndWait();
    // Hidden while whole: the focus leaves its fields now, and their handlers find the sheet intact.
    hide();
}

// Creates the widgets first and connects them last, so setting them up triggers no handler. No
// mode is checked and no field hidden here; showFindWindow does both through setValues.
void FindWindow::buildControls() {
    auto* layout = new QVBoxLayout(this);

    // Columns are label, term, percent and count. Row 0 holds the heads, rows 1 and 2 the two
    // terms.
    auto* terms = new QGridLayout;
    m_term2Label = new QLabel(tr("Term 2"), this);
    m_percentLabel = new QLabel(tr("Percent"), this);
    m_countLabel = new QLabel(tr("Matches"), this);
    terms->addWidget(m_percentLabel, 0, 2);
    terms->addWidget(m_countLabel, 0, 3);
    terms->addWidget(new QLabel(tr("Term 1"), this), 1, 0);
    terms->addWidget(m_term2Label, 2, 0);
    m_findTerm1 = new QLineEdit(this);
    m_findTerm1->setObjectName(QStringLiteral("findTerm1"));
    m_findTerm2 = new QLineEdit(this);
    m_findTerm2->setObjectName(QStringLiteral("findTerm2"));
    m_findTerm1->setMinimumWidth(240);
    m_fingPercent1 = numberField(this, "fingPercent1");
    m_fingPercent2 = numberField(this, "fingPercent2");
    m_findNum1 = numberField(this, "findNum1");
    m_findNum2 = numberField(this, "findNum2");
    terms->addWidget(m_findTerm1, 1, 1);
    terms->addWidget(m_fingPercent1, 1, 2);
    terms->addWidget(m_findNum1, 1, 3);
    terms->addWidget(m_findTerm2, 2, 1);
    terms->addWidget(m_fingPercent2, 2, 2);
    terms->addWidget(m_findNum2, 2, 3);
    layout->addLayout(terms);

    auto* modes = new QGroupBox(tr("Mode"), this);
    auto* modeLayout = new QVBoxLayout(modes);
    m_findMatrix = new QButtonGroup(this);
    // The button id is the mode number that values() reads back and that the code compares with 2,
    // 3 and 4, so the titles must stay in this order and the limit must match their number.
    for (int tag = 0; tag < 5; ++tag) {
        auto* b = new QRadioButton(tr(kModeTitles[tag]), modes);
        m_findMatrix->addButton(b, tag);
        modeLayout->addWidget(b);
    }
    layout->addWidget(modes);

    m_findWithX = new QCheckBox(tr("\"X\" in a term matches any residue"), this);
    m_findHiFn = new QCheckBox(tr("Skip gaps in the sequences"), this);
    m_findWithCode = new QCheckBox(tr("Match by ambiguity codes"), this);
    m_findWithCodeOnlyTerm = new QCheckBox(tr("A code in a sequence matches only within the term's code"), this);
    m_findCodes = new QLabel(QStringLiteral("R=AG Y=CT M=AC K=GT S=CG W=AT B=CGT D=AGT H=ACT V=ACG N=ACGT"), this);
    m_findComp = new QCheckBox(tr("Search the complementary strand too"), this);
    // The list type is spelled out because the pointers have different classes, from which a plain
    // braced list could not deduce one type.
    for (QWidget* w : std::initializer_list<QWidget*>{m_findWithX, m_findHiFn, m_findWithCode, m_findWithCodeOnlyTerm,
                                                      m_findCodes, m_findComp})
        layout->addWidget(w);
    auto* use3 = new QHBoxLayout;
    m_findUse3 = new QCheckBox(tr("Use the last residues of each term:"), this);
    m_use3Text = numberField(this, "use3Text");
    use3->addWidget(m_findUse3);
    use3->addWidget(m_use3Text);
    use3->addStretch(1);
    layout->addLayout(use3);

    m_progress = new QProgressBar(this);
    // The bar counts in thousandths, the unit showProgress takes.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    layout->addWidget(m_progress);

    auto* buttons = new QHBoxLayout;
    m_findDelete = new QPushButton(tr("Clear Results"), this);
    m_findClose = new QPushButton(tr("Close"), this);
    m_findOK = new QPushButton(tr("Find"), this);
    // Buttons in a dialog are auto-default in Qt, so one holding the focus would take the Return
    // key. Switched off here, Return stays with Find.
    for (QPushButton* b : {m_findDelete, m_findClose})
        b->setAutoDefault(false);
    m_findOK->setDefault(true);
    buttons->addWidget(m_findDelete);
    buttons->addStretch(1);
    buttons->addWidget(m_findClose);
    buttons->addWidget(m_findOK);
    layout->addLayout(buttons);

    // editingFinished comes on Return and on loss of focus, not with each keystroke. The two count
    // fields name themselves, so that the check knows which number was typed; the other fields
    // share one sender value.
    connect(m_findNum1, &QLineEdit::editingFinished, this, [this] { findPercentAndNum(FindSender::Num1); });
    connect(m_findNum2, &QLineEdit::editingFinished, this, [this] { findPercentAndNum(FindSender::Num2); });
    for (QLineEdit* f : {m_findTerm1, m_findTerm2, m_fingPercent1, m_fingPercent2, m_use3Text})
        connect(f, &QLineEdit::editingFinished, this, [this] { findPercentAndNum(FindSender::Other); });
    // toggled also fires when code changes the switch, which is why setValues raises
    // m_inPercentAndNum.
    connect(m_findUse3, &QCheckBox::toggled, this, [this] { findPercentAndNum(FindSender::Other); });
    // idClicked fires for a user's click but not for setChecked, so setValues can select mode 2
    // without opening the library panel.
    connect(m_findMatrix, &QButtonGroup::idClicked, this, &FindWindow::modeClicked);
    connect(m_findWithCode, &QCheckBox::toggled, this, &FindWindow::findCodesSetHidden);
    for (QPushButton* b : {m_findOK, m_findClose})
        connect(b, &QPushButton::clicked, this, [this, b] { endFindWindow(b); });
    connect(m_findDelete, &QPushButton::clicked, this, &FindWindow::clearFindResults);
}

// Opening makes the sheet usable again after cancelAndWait: m_closed is cleared, otherwise the end
// handlers would drop each outcome. open() returns at once, so callers learn of a result through
// findEnded.
void FindWindow::showFindWindow() {
    const FactorDic& d = m_window->document()->factorDic();
    m_closed = false;
    // There is something to clear as soon as either of the two hit arrays has an entry.
    m_findDelete->setEnabled(!d.gFindDicArrayF.empty() || !d.gFindDicArrayR.empty());
    setValues(FindSheetValues::fromFactorDic(d));
    m_findUse3->setEnabled(true);
    m_use3Text->setEnabled(true);
    m_findOK->setEnabled(true);
    showProgress(0);
    m_findTerm1->selectAll();
    m_findTerm1->setFocus();
    open();
}

// A plain snapshot: the number fields stay text as typed and are checked later, by
// findPercentAndNum or when a request is made.
FindSheetValues FindWindow::values() const {
    FindSheetValues v;
    v.findTerm1 = m_findTerm1->text();
    v.findTerm2 = m_findTerm2->text();
    v.fingPercent1 = m_fingPercent1->text();
    v.fingPercent2 = m_fingPercent2->text();
    v.findNum1 = m_findNum1->text();
    v.findNum2 = m_findNum2->text();
    // checkedId() is -1 while no button is checked; that counts as mode 0.
    v.findMatrix = qMax(0, m_findMatrix->checkedId());
    v.findWithX = m_findWithX->isChecked();
    v.findHiFn = m_findHiFn->isChecked();
    v.findWithCode = m_findWithCode->isChecked();
    v.findWithCodeOnlyTerm = m_findWithCodeOnlyTerm->isChecked();
    v.findComp = m_findComp->isChecked();
    v.findUse3 = m_findUse3->isChecked();
    v.use3Text = m_use3Text->text();
    // Not a switch of the sheet but the state last given to setValues, carried along so that
    // values() followed by setValues() keeps it.
    v.codesEnabled = m_codesEnabled;
    return v;
}

// Writes a whole set of values with the consistency check held off, then brings visibility and
// enabled states into line. The check must stay off until the last field is written, or it would
// run on a mixture of old and new values.
void FindWindow::setValues(const FindSheetValues& v) {
    // The earlier state is restored at the end instead of plain false, so a call made while the
    // guard is already up does not lower it.
    const bool inside = m_inPercentAndNum;
    m_inPercentAndNum = true; // the toggles below would send findPercentAndNum: again
    m_findTerm1->setText(v.findTerm1);
    m_findTerm2->setText(v.findTerm2);
    m_fingPercent1->setText(v.fingPercent1);
    m_fingPercent2->setText(v.fingPercent2);
    m_findNum1->setText(v.findNum1);
    m_findNum2->setText(v.findNum2);
    // button() gives null for a number without a button; the checked mode then stays as it is.
    if (QAbstractButton* b = m_findMatrix->button(int(v.findMatrix))) b->setChecked(true);
    m_findWithX->setChecked(v.findWithX);
    m_findHiFn->setChecked(v.findHiFn);
    m_codesEnabled = v.codesEnabled;
    m_findWithCode->setEnabled(v.codesEnabled);
    m_findComp->setEnabled(v.codesEnabled);
    m_findWithCode->setChecked(v.findWithCode);
    m_findWithCodeOnlyTerm->setChecked(v.findWithCodeOnlyTerm);
    m_findComp->setChecked(v.findComp);
    m_findUse3->setChecked(v.findUse3);
    m_use3Text->setText(v.use3Text);
    m_inPercentAndNum = inside;
    // Both calls are needed here: setChecked sends no idClicked, and toggled stays silent when a
    // switch already had its value, even though m_codesEnabled may have changed.
    findMatrixSelected(int(v.findMatrix));
    findCodesSetHidden();
}

// Shows every field that depends on the mode before hiding some, so the result does not hang on
// the mode before. Modes 0 and 1 keep them all.
void FindWindow::findMatrixSelected(int tag) {
    for (QWidget* w : std::initializer_list<QWidget*>{m_findNum1, m_findTerm2, m_term2Label, m_fingPercent2, m_findNum2,
                                                      m_percentLabel, m_countLabel})
        w->setVisible(true);
    // Mode 4 works without counts but keeps both terms and their percents.
    if (tag == 4)
        for (QWidget* w : std::initializer_list<QWidget*>{m_findNum1, m_findNum2, m_countLabel})
            w->setVisible(false);
    // In mode 3 the second line is the replacement text, which replaceFound passes on as term2, so
    // it has no threshold of its own.
    if (tag == 3) {
        m_fingPercent2->setVisible(false);
        m_findNum2->setVisible(false);
    }
    // Only the first line with its percent is left; logicDicWasCreated writes the chosen group's
    // text there.
    if (tag == 2)
        for (QWidget* w : std::initializer_list<QWidget*>{m_findNum1, m_findTerm2, m_term2Label, m_fingPercent2,
                                                          m_findNum2, m_countLabel})
            w->setVisible(false);
}

void FindWindow::findCodesSetHidden() {
    // A switch that is checked but disabled counts as off, so the code list stays hidden when
    // codes are not enabled.
    const bool on = m_codesEnabled && m_findWithCode->isChecked();
    m_findCodes->setVisible(on);
    m_findWithCodeOnlyTerm->setEnabled(on);
}

// Sends the snapshot through the free function of the same name and writes the percents, counts
// and use3Text back from it. The terms are only read. A non-empty key names the message to show
// after the fields have been corrected.
void FindWindow::findPercentAndNum(FindSender sender) {
    if (m_inPercentAndNum) return;
    FindSheetValues v = values();
    // The leading :: is needed; without it the name would find this member function.
    const QString key = ::findPercentAndNum(v, sender);
    m_inPercentAndNum = true;
    m_fingPercent1->setText(v.fingPercent1);
    m_fingPercent2->setText(v.fingPercent2);
    m_findNum1->setText(v.findNum1);
    m_findNum2->setText(v.findNum2);
    m_use3Text->setText(v.use3Text);
    if (!key.isEmpty()) alert(key); // the alert takes the focus: no second round meanwhile
    m_inPercentAndNum = false;
}

// Tells the buttons apart by pointer. The sheet closes here only when no job is running.
void FindWindow::endFindWindow(QAbstractButton* sender) {
    if (sender == m_findOK) {
        if (!m_busy) startFind();
        return;
    }
    // All three jobs are cancelled without asking which one runs. m_busy stays set and Find stays
    // disabled until the job's end handler arrives. m_cancelled covers a worker that had already
    // finished, whose result is still waiting in the event queue.
    if (m_busy) {
        // A press while a find runs cancels it; the sheet stays.
        m_cancelled = true;
        m_job.cancel();
        m_replaceJob.cancel();
        m_libraryJob.cancel();
        return;
    }
    done(0);
}

// Qt also calls reject when the dialog's window is closed, so that route too cancels a running job
// first and leaves the sheet open.
void FindWindow::reject() {
    endFindWindow(m_findClose);
}

void FindWindow::clearFindResults() {
    m_window->clearFindResults();
    // showFindWindow enables the button again once the document has hits.
    m_findDelete->setEnabled(false);
}

// Stops the work for good: the flags go up first, so an outcome already queued is dropped by the
// m_closed test. Waiting on the main thread cannot deadlock with the callbacks, because they post
// queued calls and do not wait for an answer.
void FindWindow::cancelAndWait() {
    m_closed = true;
    m_cancelled = true;
    m_job.cancel();
    m_replaceJob.cancel();
    m_libraryJob.cancel();
    m_job.wait();
    m_replaceJob.wait();
    m_libraryJob.wait();
    // Cleared here because the end handlers return early when m_closed is set and never reach
    // their own reset.
    m_busy = false;
}

// Handles modes 0, 1 and 3; modes 2 and 4 branch off to their own job. A request that is not ok
// shows its alert and leaves the sheet ready for correction.
void FindWindow::startFind() {
    const qint64 mode = values().findMatrix;
    if (mode == 2 || mode == 4) {
        startLibraryFind();
        return;
    }
    FindRequest request = FindEngine::makeFindRequest(m_window->document()->factorDic(), values());
    if (!request.ok()) {
        alert(request.alert);
        return;
    }
    // The request carries the sheet's values as it will use them, and the fields are made to show
    // the same.
    setValues(request.sheet);
    // A copy stays here because the request itself is moved into the job. findDidEnd needs it to
    // apply the outcome, and so does the search without a thread.
    m_request = request;
    m_busy = true;
    m_cancelled = false;
    m_findOK->setEnabled(false);
    showProgress(0);

    auto progress = workerProgress();
    // Called on the worker. The outcome is copied into a queued call, so findDidEnd runs on the
    // main thread, after startFind has returned.
    auto finished = [this](const FindOutcome& outcome) {
        QMetaObject::invokeMethod(
            this, [this, outcome] { findDidEnd(outcome); }, Qt::QueuedConnection);
    };
    if (!m_job.start(std::move(request), progress, finished, m_threads)) {
        // No worker thread could be started: the search runs here.
        const std::atomic<bool> running{true};
        // This blocks the main thread until the search is done. The flag never changes and no
        // progress function is given, so this run can be neither cancelled nor followed. m_request
        // is used because request may have been moved from.
        findDidEnd(FindEngine::runFind(m_request, running, {}, m_threads));
    }
}

// Progress reported on a worker, handed to the main thread one report at a time.
std::function<void(double)> FindWindow::workerProgress() {
    // The hook is copied now, so a hook set later takes effect with the next job.
    return [this, hook = m_workerHook](double fraction) {
        if (hook) hook(fraction);
        // Stored before the flag is tested: a report that finds a hand-over pending still leaves
        // its value for that call to show. 0.5 is stored as 500, and 1.7 is bounded to 1000.
        m_progressPermille.store(int(qBound(0.0, fraction, 1.0) * 1000));
        if (m_progressPosted.exchange(true)) return; // one hand-over at a time
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Lowered before the value is read, so a report arriving in between posts a new
                // call and is not lost.
                m_progressPosted.store(false);
                // A report that arrives after the end would move the bar away from 0 again, so it
                // is ignored.
                if (m_busy) showProgress(m_progressPermille.load());
            },
            Qt::QueuedConnection);
    };
}

// Takes the result on the main thread. The sheet is made ready before anything else, since some
// branches return early or start a new job that sets the busy state again.
void FindWindow::findDidEnd(const FindOutcome& finished) {
    if (m_closed) return; // the document is closing
    m_busy = false;
    m_findOK->setEnabled(true);
    showProgress(0);
    FindOutcome outcome = finished;
    // Marking the copy as cancelled and dropping its hits makes applyFind treat it like a search
    // that stopped in time.
    if (m_cancelled) { // cancelled after the worker had finished
        outcome.cancelled = true;
        outcome.hits.reset();
    }
    m_cancelled = false;
    MyDocument* doc = m_window->document();
    switch (FindEngine::applyFind(doc->factorDic(), *doc, m_request, outcome)) {
    case FindApplied::Cancelled:
        break;
    case FindApplied::Stale: // the rows changed while the find ran: again over the rows as they are
        // The request is built anew from the sheet. This round does not emit findEnded, because
        // the find is not settled yet.
        startFind();
        return;
    // The sheet stays open here, so that the terms can be changed and tried again.
    case FindApplied::NotFound:
        m_window->setFactorDicToClasses();
        alert(QStringLiteral("notFound"));
        break;
    case FindApplied::Found:
        doc->setgFoundNum(-1);
        m_window->setFactorDicToClasses();
        // The mode comes from the request that ran, not from the buttons.
        if (m_request.gFindMatrix == 3) {
            // When this returns true, replaceDidEnd takes over closing the sheet and emitting
            // findEnded. When false, the hits stay recorded and the sheet closes below.
            if (replaceFound(*outcome.hits)) return; // the sheet stays while the replacement runs
        } else {
            followUpFound(*outcome.hits);
        }
        m_window->validateMenuItems();
        done(0);
        break;
    }
    Q_EMIT findEnded();
}

// The hits are recorded; what the "Found" alert offers continues the find's undo step.
void FindWindow::followUpFound(const FindResult& hits) {
    MyDocument* doc = m_window->document();
    FactorDic& d = doc->factorDic();
    const QString trimming = QStringLiteral("Trimming"), makeBox = QStringLiteral("make BOX");
    QStringList buttons{QStringLiteral("OK")};
    // Trimming is offered only if _trimOuter has a result for these hits. The same call supplies
    // the trimming below, then with the flag the user chose.
    if (!FindEngine::_trimOuter(d, hits.F, hits.R, false).empty()) buttons << trimming;
    buttons << makeBox;
    // The answer is turned into its title because positions shift: "make BOX" is index 2 when
    // Trimming is offered, else 1. An index outside the list gives an empty string, which matches
    // neither branch.
    const QString pressed =
        buttons.value(alert(QStringLiteral("Found"), buttons, qint64(hits.F.size() + hits.R.size())));
    if (pressed == makeBox) {
        FindEngine::makeFindBoxes(d, hits.F, hits.R);
        doc->changeHadOccur();
    } else if (pressed == trimming) {
        const QStringList how{QStringLiteral("Delete search terms"), QStringLiteral("Cancel"),
                              QStringLiteral("Leave search terms")};
        const int answer = alert(QStringLiteral("Trimming"), how);
        // Only 0 (delete the terms) and 2 (leave them) go on. Any other answer leaves the recorded
        // hits and changes nothing else.
        if (answer != 0 && answer != 2) return;
        MyViewWidget* view = m_window->myView();
        FindEngine::_trimOuter(view->view(), view->keyboard(), FindEngine::_trimOuter(d, hits.F, hits.R, answer == 0));
    }
}

// "Found2": on OK the hits are replaced in the find's undo step, the complementary ones by the reverse
// complement of the text. The rows are made on a worker, with progress; the close button cancels, and a
// cancelled replacement changes nothing.
bool FindWindow::replaceFound(const FindResult& hits) {
    const qint64 count = qint64(hits.F.size() + hits.R.size());
    if (alert(QStringLiteral("Found2"), {QStringLiteral("OK"), QStringLiteral("Cancel")}, count) != 0) return false;
    MyDocument* doc = m_window->document();
    // Kept as a member because replaceDidEnd needs the same plan to put the finished rows into the
    // document.
    m_replacePlan = makeReplacePlan(doc->factorDic().gSequenceArray, hits.F, hits.R, m_request.term2,
                                    doc->factorDic().gBioProperty);
    if (!m_replacePlan.ok()) {
        alert(m_replacePlan.alert);
        return false;
    }
    m_busy = true;
    m_cancelled = false;
    m_findOK->setEnabled(false);
    showProgress(0);
    // An empty optional means that no rows were made; replaceDidEnd treats it as cancelled.
    auto finished = [this](std::optional<std::vector<RowReplaced>> rows) {
        QMetaObject::invokeMethod(
            this, [this, rows = std::move(rows)] { replaceDidEnd(rows); }, Qt::QueuedConnection);
    };
    if (!m_replaceJob.start(m_replacePlan, workerProgress(), finished)) {
        const std::atomic<bool> running{true};
        // Without a worker the whole replacement, with closing the sheet and findEnded, has
        // happened by the time this returns. True is still the right answer, as the caller must
        // not end the find a second time.
        replaceDidEnd(runReplace(m_replacePlan, running));
    }
    return true;
}

// Nothing in the document is touched until this point, so a cancelled replacement needs no
// undoing. The rows are read only when they exist and no cancel came in.
void FindWindow::replaceDidEnd(const std::optional<std::vector<RowReplaced>>& rows) {
    if (m_closed) return; // the document is closing
    m_busy = false;
    m_findOK->setEnabled(true);
    showProgress(0);
    const bool cancelled = m_cancelled || !rows;
    m_cancelled = false;
    if (!cancelled) {
        MyViewWidget* view = m_window->myView();
        FindEngine::_replace(view->view(), m_replacePlan, *rows);
        m_window->document()->changeHadOccur();
        m_window->setFactorDicToClasses();
    }
    // Dropped only now, since _replace above still needs it.
    m_replacePlan = ReplacePlan();
    m_window->validateMenuItems();
    // After a cancel the sheet stays open, ready for another find.
    if (!cancelled) done(0);
    Q_EMIT findEnded();
}

// Drives two bars with different units: 250 sets the sheet's bar to 250 of 1000 and the window's
// to 0.25.
void FindWindow::showProgress(int permille) {
    m_progress->setValue(permille);
    m_window->setMyProgressBar(permille / 1000.0);
}

// Returns what runAlert gives, which callers use as an index into buttons. A negative count leaves
// the message as it is; a count of 12 puts "12" in place of each %d. An empty list keeps the
// default buttons of AlertRequest.
int FindWindow::alert(const QString& key, const QStringList& buttons, qint64 count) {
    AlertRequest r;
    r.parent = this;
    r.message = Messages::text(key);
    if (count >= 0) r.message.replace(QLatin1String("%d"), QString::number(count));
    if (!buttons.isEmpty()) r.buttons = buttons;
    return runAlert(r);
}
