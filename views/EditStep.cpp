/*
 * Brackets an edit between the document's changeWillOccur and changeHadOccur, calling each at most
 * once however often touch() and finish() are called.
 */
#include "views/EditStep.h"

#include "document/MyDocument.h"
#include "views/MyView.h"

void EditStep::touch() {
    if (m_touched) return;
    m_touched = true;
    if (MyDocument* doc = m_view.myDocument()) doc->changeWillOccur();
}

bool EditStep::finish() {
    if (!m_touched || m_finished) return false;
    m_finished = true;
    if (MyDocument* doc = m_view.myDocument())
        doc->changeHadOccur(); // runs the view's finishEdit first
    else
        m_view.finishEdit();
    return true;
}
