/*
 * Opens the plots and degenerate-primer sheets, each made once at first use; the primer sheet
 * reaches back into the window through callbacks.
 */
#include "ui/MyDocumentWindow.h"

#include "ui/MyViewWidget.h"
#include "ui/PlotsWindow.h"
#include "ui/PrimerWindow.h"

void MyDocumentWindow::plots() {
    if (!m_plotsWindow) m_plotsWindow = new PlotsWindow(m_document.get(), &m_myView->view(), this);
    m_plotsWindow->showPlotsWindow();
}

void MyDocumentWindow::degeneratePrimer() {
    if (!m_primerWindow) {
        PrimerWindow::Hooks hooks;
        hooks.setMyProgressBar = [this](double f) { setMyProgressBar(f); };
        hooks.deleteFindResults = [this] { clearFindResults(); };
        hooks.redrawAlignment = [this] {
            // The change is noted before the view is laid out again, and the commands are
            // validated last, against the updated state.
            m_myView->view().noteChange();
            m_myView->refresh();
            validateMenuItems();
        };
        m_primerWindow = new PrimerWindow(m_document.get(), &m_myView->view(), m_bioFunctions.get(), std::move(hooks), this);
    }
    m_primerWindow->showDegenerateWindow();
}
