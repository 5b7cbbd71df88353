/*
 * Connects a combo box and a button to a search for the best position of the selected segment. A
 * click passes the combo's tag to the search, then either shows an alert and stops, or lays the
 * view out again, scrolls to the result and reports a count.
 */
#include "ui/BestPositionButton.h"

#include "platform/Messages.h"
#include "ui/Alert.h"
#include "ui/MyDocumentWindow.h"
#include "ui/MyViewWidget.h"
#include "views/MyViewBestPosition.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>

#include <memory>

void connectBestPosition(MyDocumentWindow* window, MyViewWidget* view, QPushButton* searchButton,
                         QComboBox* searchMatrix) {
    searchMatrix->setObjectName(QStringLiteral("searchMatrix"));
    // The item data is the tag that the search receives. The items go in before the handler is
    // connected, so filling the box clears no search results.
    searchMatrix->addItem(QObject::tr("Identical columns"), 1);
    searchMatrix->addItem(QObject::tr("Longest run"), 0);
    searchMatrix->setToolTip(QObject::tr("How the best position of a selected segment is scored"));
    searchButton->setObjectName(QStringLiteral("searchButton"));
    searchButton->setToolTip(QObject::tr("Move the selected segment to its best position"));
    // searchMatrix:
    QObject::connect(searchMatrix, qOverload<int>(&QComboBox::currentIndexChanged), view,
                     [view] { view->view().cleargSearchArray(); });
    // Shared with the click handler below, which keeps the search alive for as long as its
    // connection lasts.
    auto search = std::make_shared<MyViewBestPosition>(view->view());
    search->setMyProgressBar = [window](double fraction) { window->setMyProgressBar(fraction); };
    // searchButton:
    QObject::connect(searchButton, &QPushButton::clicked, view, [window, view, searchMatrix, search] {
        const BestPositionOutcome out = search->searchButton(searchMatrix->currentData().toLongLong());
        if (!out.alert.isEmpty()) {
            showAlert(window, Messages::text(out.alert));
            return;
        }
        view->afterLayout();
        // Scrolling comes after afterLayout, and is skipped when the outcome has no centre.
        if (out.centre) {
            const QSizeF frame(view->viewport()->width(), view->viewport()->height());
            view->scrollPoint(MyView::getArcCenterPoint(*out.centre, frame));
        }
        if (out.manySearched > 0)
            showAlert(window, Messages::text(QStringLiteral("manySearched")).arg(out.manySearched));
    });
}
