#include "ui/MyDocumentWindow.h"

#include "ui/MyViewWidget.h"
#include "ui/PlotsWindow.h"

void MyDocumentWindow::plots() {
    if (!m_plotsWindow) m_plotsWindow = new PlotsWindow(m_document, &m_myView->view(), this);
    m_plotsWindow->showPlotsWindow();
}
