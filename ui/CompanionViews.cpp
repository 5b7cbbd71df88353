/*
 * Opens and feeds the secondary windows of a document window. The first launch builds a window,
 * makes its connections if it has some, and keeps it in a pointer; later launches reuse it and
 * bring its contents up to date. A null pointer therefore means not launched yet, and the other
 * methods test for it. Trace edits made in the alignment view travel as the document's
 * waveDataWasEdited signal, so the trace window need not exist when they happen.
 */
#include "ui/CompanionViews.h"

#include "document/MyDocument.h"
#include "ui/AminoViewWindow.h"
#include "ui/MyViewWidget.h"
#include "ui/NtViewSheet.h"
#include "ui/WaveViewWindow.h"

#include <QLabel>

CompanionViews::CompanionViews(QWidget* window, MyDocument* document, MyViewWidget* myView, const BioFunctions* bio,
                               Hooks hooks)
    : m_window(window), m_document(document), m_myView(myView), m_bio(bio), m_hooks(std::move(hooks)) {
    // QDWaveDataWasEdited from the alignment view's keys and clicks.
    auto post = [document] { Q_EMIT document->waveDataWasEdited(); };
    m_myView->keyboard().waveDataWasEdited = post;
    m_myView->mouse().waveDataWasEdited = post;
}

void CompanionViews::waveView() {
    // The connections sit inside this test because connecting again on a later launch would run
    // upDate several times for one change.
    if (!m_waveWindow) {
        m_waveWindow = new WaveViewWindow(m_myView, m_window);
        m_waveWindow->setDocument(m_document);
        QObject::connect(m_document, &MyDocument::waveDataWasEdited, m_waveWindow, &WaveViewWindow::upDate);
        QObject::connect(m_document, &MyDocument::changeOccurred, m_waveWindow, &WaveViewWindow::upDate);
        m_myView->setCursorHandler([this](const SequencePtr& row, qint64 column) {
            if (column > 0) m_waveWindow->setgPosition(row, column);
        });
    }
    m_waveWindow->setWindowTitle(m_document->displayName() + QObject::tr(" - Trace"));
    m_waveWindow->setFactorDic(m_document->sharedFactorDic());
    // Columns count as valid from 1; with 0 the trace window is not moved.
    qint64 column = 0;
    const SequencePtr row = m_myView->cursorRow(&column);
    if (column > 0) m_waveWindow->waveView().setgPosition(row, column);
    m_waveWindow->show();
    m_waveWindow->raise();
    m_waveWindow->upDate();
    m_hooks.setViews();
    m_hooks.validateMenuItems();
}

void CompanionViews::aminoView() {
    if (!m_aminoWindow) {
        m_aminoWindow = new AminoViewWindow(m_document, m_bio, m_myView, m_window);
        m_aminoWindow->view()->setStatusHandler([this](const QString& text) { m_hooks.translationStatus(text); });
        // Refreshed after every change of the document while it is visible and not the key window.
        auto refresh = [this] {
            if (m_aminoWindow->isVisible() && !m_aminoWindow->isActiveWindow()) m_aminoWindow->scheduleRefresh();
        };
        QObject::connect(m_document, &MyDocument::changeOccurred, m_aminoWindow, refresh);
        QObject::connect(m_document, &MyDocument::factorDicReplaced, m_aminoWindow, refresh);
        m_aminoWindow->setAfterMouseUp([this](bool showCursor, const SequencePtr& row, qint64 column) {
            MyView& v = m_myView->view();
            // Without a row the cursor point stays where it is, and only its visibility changes.
            if (row) v.gCursorPoint = v.cursorPointAfter(row.get(), column);
            v.bCursor = showCursor;
            m_myView->refresh();
        });
    }
    m_aminoWindow->setWindowTitle(m_document->displayName() + QObject::tr(" - Translation"));
    m_aminoWindow->setFactorDic();
    m_aminoWindow->show();
    m_aminoWindow->raise();
    m_hooks.setViews();
    m_hooks.validateMenuItems();
}

void CompanionViews::NtView() {
    if (!m_ntView) m_ntView = new NtViewSheet(m_bio, m_window);
    // The sheet is kept between launches, so it takes the current dictionary before its text is
    // drawn.
    m_ntView->setFactorDic(m_document->sharedFactorDic());
    m_ntView->drawText();
    m_ntView->open();
}

void CompanionViews::setFactorDic() {
    if (m_waveWindow) m_waveWindow->setFactorDic(m_document->sharedFactorDic());
    // A hidden translation window is left alone, since aminoView calls its setFactorDic before
    // showing it again.
    if (m_aminoWindow && m_aminoWindow->isVisible()) m_aminoWindow->scheduleRefresh();
    if (m_ntView) m_ntView->setFactorDic(m_document->sharedFactorDic());
}

void CompanionViews::cursorTimer() {
    // translationWindowVisible also tests the pointer, so m_aminoWindow can be used here without
    // its own check.
    if (translationWindowVisible()) m_aminoWindow->view()->cursorTimer(m_aminoWindow->isActiveWindow());
}

bool CompanionViews::traceWindowIsKey() const {
    return m_waveWindow && m_waveWindow->isActiveWindow();
}

bool CompanionViews::traceWindowVisible() const {
    return m_waveWindow && m_waveWindow->isVisible();
}

bool CompanionViews::translationWindowVisible() const {
    return m_aminoWindow && m_aminoWindow->isVisible();
}

void CompanionViews::closeWindows() {
    if (m_waveWindow) m_waveWindow->close();
    if (m_aminoWindow) m_aminoWindow->close();
}
