/*
 * Carries out the document window's export, print, overview and schematic commands. The picture
 * job, the print window and the sheets are created at first use with the window as parent and kept
 * in members, so a later call meets the same object again. Exports divide by tag: the alignment
 * picture asks for a path and goes to the job, while the other formats go straight to the save
 * function. The alignment view must exist before these commands run, since the sheets and the job
 * are handed its drawing model.
 */
#include "ui/MyDocumentWindow.h"

#include "document/DocumentExport.h"
#include "document/MyDocument.h"
#include "ui/AlignmentOutputJob.h"
#include "ui/EpsExport.h"
#include "ui/ExportSheet.h"
#include "ui/MyViewWidget.h"
#include "ui/OverViewWindow.h"
#include "ui/PlasmidMapWindow.h"
#include "ui/PrintWindow.h"
#include "ui/SchemeWindow.h"

#include <QAction>
#include <QMenu>

void MyDocumentWindow::buildExportMenu(QMenu* menu) {
    // The submenu stands for saveOtherFormat: in the enabling rules.
    menu->menuAction()->setObjectName(QStringLiteral("saveOtherFormat:"));
    // The items made below carry the same object name but are not entered here, so action()
    // returns the submenu's own action for this key.
    m_actions.insert(QStringLiteral("saveOtherFormat:"), menu->menuAction());
    const std::pair<int, const char*> items[] = {
        {ExportTag::FASTA, QT_TR_NOOP("&FASTA...")},
        {ExportTag::Consensus, QT_TR_NOOP("&Consensus...")},
        {ExportTag::Alignment, QT_TR_NOOP("&Alignment Picture (EPS)...")},
    };
    for (auto [tag, title] : items) {
        QAction* a = menu->addAction(tr(title));
        a->setObjectName(QStringLiteral("saveOtherFormat:"));
        a->setData(tag);
        // The tag is copied by an init-capture: the loop variable is gone when the item is
        // triggered, and C++17 cannot capture a structured binding by its bare name.
        connect(a, &QAction::triggered, this, [this, tag = tag] {
            if (tag != ExportTag::Alignment) {
                saveOtherFormat(this, *m_document, tag);
                return;
            }
            // An empty optional means there is no path, and the command ends without starting the
            // job.
            if (const std::optional<QString> path = picturePath(this, *m_document, tag)) writeAlignmentPicture(*path);
        });
    }
}

void MyDocumentWindow::schemeView() {
    // The type is read at each call, so a document whose type has changed opens the other kind of
    // sheet next time.
    if (m_document->factorDic().gBioProperty == BioProperty::CircularDNA) {
        plasmidMapWindow()->showPlasmidMap();
        return;
    }
    if (!m_schemeWindow) m_schemeWindow = new SchemeWindow(m_document.get(), &m_myView->view(), this);
    if (!m_schemeWindow->showSchemeWindow()) alertKey(QStringLiteral("dpNoRange"));
}

void MyDocumentWindow::overView() {
    // The connection belongs inside this branch: made at each opening, it would add one more
    // refresh per closing every time.
    if (!m_overViewWindow) {
        m_overViewWindow = new OverViewWindow(m_document.get(), &m_myView->view(), this);
        // endOverWindow: the alignment view is drawn again.
        connect(m_overViewWindow, &QDialog::finished, this, [this] { m_myView->refresh(); });
    }
    m_overViewWindow->showOverViewWindow();
}

AlignmentOutputJob* MyDocumentWindow::epsJob() {
    if (!m_epsJob) {
        m_epsJob = new AlignmentOutputJob(this, this, tr("Exporting..."));
        // The success flag is ignored; an alert appears just when there is an error text, so a run
        // that ends without one stays silent.
        connect(m_epsJob, &AlignmentOutputJob::finished, this, [this](bool, const QString& error) {
            if (!error.isEmpty()) alertExportFailed(this, error);
        });
    }
    return m_epsJob;
}

// The path is captured by value because the worker still needs it after this call has returned and
// the caller's string may be gone.
bool MyDocumentWindow::writeAlignmentPicture(const QString& path) {
    // Band by band on the worker; a cancelled picture leaves no file (and an old one whole).
    return epsJob()->start(m_myView->view(), [path](const MyView& view, const PrintProgress& progress, QString* error) {
        return writeAlignmentEps(view, path, error, progress);
    });
}

void MyDocumentWindow::cancelOutputJobs() {
    // The members are tested directly, since epsJob() and printWindow() would create an object
    // merely to cancel it.
    if (m_epsJob) m_epsJob->cancelAndWait();
    if (m_printWindow) m_printWindow->cancelAndWait();
}

PrintWindow* MyDocumentWindow::printWindow() {
    if (!m_printWindow) m_printWindow = new PrintWindow(m_myView->view(), this);
    return m_printWindow;
}

void MyDocumentWindow::connectExportCommands() {
    // action() returns null for a name not in m_actions, so these commands must be entered before
    // this method runs. The print window itself is made at the first trigger, not here.
    connect(action(QStringLiteral("printView:")), &QAction::triggered, this, [this] { printWindow()->printView(); });
    connect(action(QStringLiteral("printDocument:")), &QAction::triggered, this,
            [this] { printWindow()->printDocument(); });
    connect(action(QStringLiteral("overView:")), &QAction::triggered, this, &MyDocumentWindow::overView);
    connect(action(QStringLiteral("schemeView:")), &QAction::triggered, this, &MyDocumentWindow::schemeView);
    connect(action(QStringLiteral("plots:")), &QAction::triggered, this, &MyDocumentWindow::plots);
    connect(action(QStringLiteral("degeneratePrimer:")), &QAction::triggered, this,
            &MyDocumentWindow::degeneratePrimer);
    connect(action(QStringLiteral("addConsensus:")), &QAction::triggered, this, [this] {
        if (m_document->addConsensus()) m_myView->refresh();
    });
}
