/*
 * Computes a tree from a document's rows on a worker thread and shows it as picture and text.
 * begin starts the job, in full or from the kept matrix; its callbacks are posted to the GUI
 * thread, where treeDidEnd takes the outcome, fills the view and lays it out. m_busy marks a run
 * whose outcome is awaited, m_generation tells the current run from replaced ones, and m_closed
 * shuts out late results. Slider moves touch the layout alone.
 */
#include "ui/TreeWindow.h"

#include "document/DocumentExport.h"
#include "ui/EpsExport.h"
#include "ui/ExportSheet.h"
#include "ui/PagePrinter.h"

#include "platform/Messages.h"
#include "ui/Alert.h"
#include "ui/MyDocumentWindow.h"
#include "ui/TreeViewWidget.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSplitter>
#include <QVBoxLayout>

#include <climits>

TreeWindow::TreeWindow(MyDocumentWindow* window) : QDialog(window), m_window(window) {
    setObjectName(QStringLiteral("treeWindow"));
    setWindowTitle(tr("Tree"));
    setWindowModality(Qt::WindowModal);
    buildControls();
    resize(720, 640);
}

// The job's callbacks capture this, so the worker has to finish before the members go.
TreeWindow::~TreeWindow() {
    cancelAndWait();
}

void TreeWindow::buildControls() {
    auto* layout = new QVBoxLayout(this);
    auto* controls = new QHBoxLayout;
    m_method = new QComboBox(this);
    m_method->setObjectName(QStringLiteral("gMethodButton"));
    m_method->addItem(tr("Neighbor joining"), TreeMethod::NeighborJoining);
    m_method->addItem(tr("UPGMA"), TreeMethod::UPGMA);
    controls->addWidget(new QLabel(tr("Method"), this));
    controls->addWidget(m_method);
    controls->addSpacing(12);
    // Zoom v from -2 to 4 in tenths: 4^v x 100 points per distance unit.
    m_zoom = new QSlider(Qt::Horizontal, this);
    m_zoom->setObjectName(QStringLiteral("gZoomSlider"));
    m_zoom->setRange(-20, 40);
    // Slider 10 is v = 1, so 400 points per distance unit.
    m_zoom->setValue(10);
    controls->addWidget(new QLabel(tr("Zoom"), this));
    controls->addWidget(m_zoom, 1);
    // Spread k from 0.05 to 1: at 0 every UPGMA leaf would stand on one line.
    m_sakura = new QSlider(Qt::Horizontal, this);
    m_sakura->setObjectName(QStringLiteral("gSakuraSlider"));
    m_sakura->setRange(5, 100);
    m_sakura->setValue(5);
    controls->addWidget(new QLabel(tr("Spread"), this));
    controls->addWidget(m_sakura, 1);
    layout->addLayout(controls);

    auto* split = new QSplitter(Qt::Vertical, this);
    m_scroll = new QScrollArea(split);
    m_scroll->setBackgroundRole(QPalette::Base);
    m_scroll->setWidgetResizable(false);
    m_treeView = new TreeViewWidget(m_scroll);
    m_scroll->setWidget(m_treeView);
    m_text = new QPlainTextEdit(split);
    m_text->setObjectName(QStringLiteral("gTreeText"));
    m_text->setReadOnly(true);
    split->addWidget(m_scroll);
    split->addWidget(m_text);
    split->setStretchFactor(0, 4);
    split->setStretchFactor(1, 1);
    split->setSizes({480, 110});
    layout->addWidget(split, 1);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("treeStatus"));
    m_status->setWordWrap(true);
    layout->addWidget(m_status);
    auto* bottom = new QHBoxLayout;
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    bottom->addWidget(m_progress, 1);
    auto* exportButton = new QPushButton(tr("Export..."), this);
    exportButton->setObjectName(QStringLiteral("exportTreeView"));
    exportButton->setAutoDefault(false);
    auto* print = new QPushButton(tr("Print..."), this);
    print->setObjectName(QStringLiteral("printTreeView"));
    print->setAutoDefault(false);
    m_close = new QPushButton(tr("Close"), this);
    m_close->setObjectName(QStringLiteral("endTreeWindow"));
    m_close->setAutoDefault(false);
    bottom->addWidget(exportButton);
    bottom->addWidget(print);
    bottom->addWidget(m_close);
    // The whole picture of the last layout, from its frame's corner.
    auto picture = [this](QRectF* frame) {
        const TreeView& view = m_treeView->view();
        *frame = view.frame();
        return view.drawRect(*frame);
    };
    connect(exportButton, &QPushButton::clicked, this, [this, picture] {
        QRectF frame;
        const DrawList list = picture(&frame);
        if (frame.isEmpty()) return;
        const Font font = m_treeView->view().labelFont();
        // Ending the sheet clears the tree, so the list, frame and font are copied out before it.
        endTreeWindow();
        exportPicture(m_window, *m_window->document(), ExportTag::Tree, [&](const QString& path, QString* error) {
            return writePictureEps(list, frame.size(), font, path, error, frame.topLeft());
        });
    });
    connect(print, &QPushButton::clicked, this, [this, picture] {
        QRectF frame;
        const DrawList list = picture(&frame);
        if (frame.isEmpty()) return;
        printCompanionPicture(this, *m_window->document(), list, frame.size(), m_treeView->view().labelFont(),
                              frame.topLeft());
    });
    layout->addLayout(bottom);

    // Connected after the setup: filling the combo box emits currentIndexChanged, and upDate would
    // then use widgets not yet made.
    connect(m_method, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { upDate(); });
    connect(m_zoom, &QSlider::valueChanged, this, [this] { reDrawRect(); });
    connect(m_sakura, &QSlider::valueChanged, this, [this] { reDrawRect(); });
    connect(m_close, &QPushButton::clicked, this, &TreeWindow::endTreeWindow);
}

// makeTreeRequest replaces the whole request, so the thread count is set after it. The kept matrix
// belongs to the former rows and is dropped once the worker has stopped; begin(false) then
// computes the distances anew.
void TreeWindow::setgSeqArray(const FactorDic& dic) {
    m_request = makeTreeRequest(dic, m_method->currentData().toInt());
    m_foreColor = dic.gForeColor;
    m_request.threads = m_threads;
    m_job.cancel();
    m_job.wait();
    m_job.dropMatrix();
    begin(false);
}

// Without a kept matrix the run starts from the distances, with the rows in m_request.
void TreeWindow::upDate() {
    begin(m_job.hasMatrix());
}

void TreeWindow::begin(bool rejoin) {
    if (m_busy) { // the old outcome, still on its way, is dropped by its generation
        m_job.cancel();
        m_job.wait();
    }
    // If run 4 has its outcome queued when run 5 begins, 4 no longer equals m_generation and the
    // outcome is dropped.
    const quint64 generation = ++m_generation;
    clearTree();
    m_busy = true;
    showProgress(0);
    auto progress = [this](double fraction) {
        // Called from the job. A fraction of 0.4567 is stored as 456; while a hand-over is
        // pending, later values just overwrite it, so updates don't pile up in the event queue.
        m_progressPermille.store(int(qBound(0.0, fraction, 1.0) * 1000));
        if (m_progressPosted.exchange(true)) return; // one hand-over at a time
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The flag is lowered before the value is read: a report that found it raised has
                // stored its value already, and a later one posts again, so the last value isn't
                // lost.
                m_progressPosted.store(false);
                // A hand-over that arrives after the end would overwrite the 0 set by treeDidEnd.
                if (m_busy) showProgress(m_progressPermille.load());
            },
            Qt::QueuedConnection);
    };
    auto finished = [this, generation](const TreeOutcome& outcome) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, outcome] {
                if (generation == m_generation) treeDidEnd(outcome);
            },
            Qt::QueuedConnection);
    };
    const int method = m_method->currentData().toInt();
    // Written into the request too, since the fallback below runs from m_request, even after a
    // failed rejoin.
    m_request.method = method;
    const bool started = rejoin ? m_job.rejoin(method, progress, finished) : m_job.start(m_request, progress, finished);
    if (!started) {
        // No worker thread: the tree is computed here.
        const std::atomic<bool> running{true};
        // This blocks the GUI thread, and running stays true, so such a run can't be cancelled. No
        // generation check is needed, as the outcome is handled within the same call.
        treeDidEnd(TreeJob::run(m_request, running, {}));
    }
}

void TreeWindow::treeDidEnd(const TreeOutcome& outcome) {
    // An outcome queued before cancelAndWait can still be delivered after it.
    if (m_closed) return;
    m_busy = false;
    showProgress(0);
    if (!outcome.ok()) {
        clearTree();
        // A failed outcome without an alert key ends quietly with the sheet emptied.
        if (!outcome.alert.isEmpty()) {
            AlertRequest r;
            r.parent = this;
            r.message = Messages::text(outcome.alert);
            r.detail = outcome.detail;
            runAlert(r);
        }
        Q_EMIT treeEnded();
        return;
    }
    m_text->setPlainText(outcome.text);
    // tr takes its %n count as an int, so the 64-bit number is capped: 3,000,000,000 becomes
    // 2,147,483,647. arg then fills %1.
    if (outcome.saturated > 0)
        m_status->setText(tr("%n pair(s) too distant to measure, the first %1: they take the largest distance.", "",
                             int(std::min<qint64>(outcome.saturated, INT_MAX)))
                              .arg(outcome.firstSaturated));
    m_treeView->view().setTree(outcome.tree, outcome.names);
    reDrawRect();
    Q_EMIT treeEnded();
}

void TreeWindow::clearTree() {
    m_text->clear();
    m_status->clear();
    m_treeView->view().clearTree();
    // Laid out again so that the widget's size and picture follow the emptied view.
    reDrawRect();
}

// The slider values and the colour are pushed into the view at each layout, so changes of the tree
// need not care for them. A spread slider at 5 is passed as 0.05.
void TreeWindow::reDrawRect() {
    TreeView& view = m_treeView->view();
    view.setZoom(zoomOf(m_zoom->value()));
    view.setSakura(sakuraOf(m_sakura->value()));
    view.setForeColor(m_foreColor);
    m_treeView->reDrawRect();
}

void TreeWindow::showProgress(int permille) {
    m_progress->setValue(permille);
}

// While busy, a call just cancels and the sheet stays open; m_busy falls when the outcome arrives,
// and a further call closes.
void TreeWindow::endTreeWindow() {
    if (m_busy) {
        m_job.cancel(); // the cancelled outcome empties text and picture
        return;
    }
    m_job.dropMatrix();
    clearTree();
    done(0);
}

// QDialog's own reject would hide the sheet with a run still going. The title bar's close button
// comes through here as well.
void TreeWindow::reject() {
    endTreeWindow();
}

// m_closed is not reset, so an outcome still queued at this point is dropped by treeDidEnd when it
// arrives.
void TreeWindow::cancelAndWait() {
    m_closed = true;
    m_job.cancel();
    m_job.wait();
    m_busy = false;
}
