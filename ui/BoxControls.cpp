/*
 * Runs the bulk action on boxes, the drawer of per-shape switches and the colour panel that both
 * the bulk action and the box sheet use. The popups hold their choices as item data, which
 * deleteAllBOXs reads when the apply button is pressed and passes to the document with the panel's
 * colour. The drawer and the document keep each other in step through signals. Panel and drawer
 * are single widgets that are moved to whichever window they must appear over.
 */
#include "ui/BoxControls.h"

#include "document/MyDocument.h"
#include "ui/BoxWindow.h"
#include "ui/ColorConversion.h"
#include "ui/MyDocumentWindow.h"
#include "ui/MyViewWidget.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {
// These codes share the popups' item data with the tags of boxShapeTags(), so they must differ
// from every shape tag.
enum : int { ActionColor = 97, ActionNoColor = 98, ActionDelete = 99 };
enum : int { FilterAll = 100, FilterPalindromic = 101, FilterNotPalindromic = 102 };
} // namespace

BoxControls::BoxControls(MyDocumentWindow* window, QComboBox* boxSelectPopUp, QComboBox* palindromePopUp,
                         QPushButton* deleteAllBOXsButton, QPushButton* boxDisplayButton)
    : QObject(window), m_window(window), m_boxSelectPopUp(boxSelectPopUp), m_palindromePopUp(palindromePopUp),
      m_deleteAllBOXsButton(deleteAllBOXsButton) {
    m_colorPanel = new QColorDialog(window);
    m_colorPanel->setObjectName(QStringLiteral("colorPanel"));
    m_colorPanel->setOption(QColorDialog::ShowAlphaChannel, false);
    m_colorPanel->setOption(QColorDialog::NoButtons, false);

    m_boxSelectPopUp->clear();
    m_boxSelectPopUp->addItem(tr("Colour from the Colour Panel"), ActionColor);
    m_boxSelectPopUp->addItem(tr("Remove Colour"), ActionNoColor);
    m_boxSelectPopUp->addItem(tr("Delete"), ActionDelete);
    for (qint64 tag : boxShapeTags())
        m_boxSelectPopUp->addItem(tr("Make %1").arg(boxShapeText(tag)), int(tag));
    m_palindromePopUp->clear();
    m_palindromePopUp->addItem(tr("All boxes"), FilterAll);
    m_palindromePopUp->addItem(tr("Palindromic boxes"), FilterPalindromic);
    m_palindromePopUp->addItem(tr("Non-palindromic boxes"), FilterNotPalindromic);
    for (qint64 tag : boxShapeTags())
        m_palindromePopUp->addItem(boxShapeText(tag), int(tag));

    // activated comes only from the user and also when the current item is picked again, so
    // picking the colour item once more brings back a closed panel.
    connect(m_boxSelectPopUp, QOverload<int>::of(&QComboBox::activated), this, [this] { deleteAllBOXs(false); });
    connect(m_deleteAllBOXsButton, &QPushButton::clicked, this, [this] { deleteAllBOXs(true); });
    connect(boxDisplayButton, &QPushButton::clicked, this, [this] { toggleDrawer(m_window); });

    MyViewWidget* view = m_window->myView();
    // The sheet receives the shared panel, so m_colorPanel must be made before it. The callback
    // notes the change before it refreshes the view.
    m_boxWindow = new BoxWindow(window, view->view(), m_colorPanel, [view] {
        view->view().noteChange();
        view->refresh();
    });
    buildDrawer();
}

void BoxControls::buildDrawer() {
    MyDocument* doc = m_window->document();
    m_drawer = new QDialog(m_window, Qt::Tool);
    m_drawer->setObjectName(QStringLiteral("boxDisplayDrawer"));
    m_drawer->setWindowTitle(tr("Box Display"));
    auto* layout = new QVBoxLayout(m_drawer);
    for (qint64 tag : boxShapeTags()) {
        auto* cell = new QCheckBox(boxShapeText(tag), m_drawer);
        cell->setObjectName(QStringLiteral("boxDisplayMatrix%1").arg(tag));
        cell->setChecked(doc->boxDisplayMatrix(tag));
        connect(cell, &QCheckBox::toggled, doc, [doc, tag](bool on) { doc->setBoxDisplay(tag, on); });
        connect(doc, &MyDocument::boxDisplayChanged, cell, [cell, doc, tag] {
            // Without the blocker, setChecked would emit toggled and send the value straight back
            // to the document.
            const QSignalBlocker block(cell);
            cell->setChecked(doc->boxDisplayMatrix(tag));
        });
        layout->addWidget(cell);
    }
}

void BoxControls::showColorPanel(QWidget* over) {
    // setParent hides a widget, so it is called only for a new parent, and show() must follow it.
    if (m_colorPanel->parentWidget() != over) m_colorPanel->setParent(over, Qt::Dialog);
    m_colorPanel->show();
    m_colorPanel->raise();
}

void BoxControls::deleteAllBOXs(bool fromApplyButton) {
    const qint64 action = m_boxSelectPopUp->currentData().toLongLong();
    // Picking an action changes nothing in the document: it shows the panel for the colour action
    // and hides it for the others.
    if (!fromApplyButton) {
        if (action == ActionColor)
            showColorPanel(m_window);
        else
            m_colorPanel->hide();
        return;
    }
    const qint64 filter = m_palindromePopUp->currentData().toLongLong();
    // The colour is passed whatever the action is. Only a true answer from the document makes the
    // window take over its data again.
    if (m_window->document()->deleteAllBOXs(action, filter, colorFromQColor(m_colorPanel->currentColor())))
        m_window->setFactorDicToClasses();
}

void BoxControls::toggleDrawer(QWidget* over) {
    // Closes the drawer only if it is open over this same window. Open over the document window
    // and toggled from a sheet, it moves to the sheet instead.
    if (m_drawer->isVisible() && m_drawer->parentWidget() == over) {
        m_drawer->hide();
        return;
    }
    if (m_drawer->parentWidget() != over) m_drawer->setParent(over, Qt::Tool);
    m_drawer->show();
    m_drawer->raise();
}

void BoxControls::closeBoxDrawer() {
    m_drawer->hide();
    // Back to the document window, since a child left on a sheet would be destroyed with that
    // sheet.
    if (m_drawer->parentWidget() != m_window) m_drawer->setParent(m_window, Qt::Tool);
}

void BoxControls::validateFilters(bool nucleotide) {
    auto* model = qobject_cast<QStandardItemModel*>(m_palindromePopUp->model());
    if (!model) return;
    // findData gives -1 for a missing tag, and item(-1) is null, so an absent entry is skipped.
    for (int tag : {FilterPalindromic, FilterNotPalindromic})
        if (QStandardItem* item = model->item(m_palindromePopUp->findData(tag))) item->setEnabled(nucleotide);
    // Disabling an item does not deselect it, so a palindrome filter that is still current is
    // replaced by the one for all boxes.
    const int current = m_palindromePopUp->currentData().toInt();
    if (!nucleotide && (current == FilterPalindromic || current == FilterNotPalindromic))
        m_palindromePopUp->setCurrentIndex(m_palindromePopUp->findData(FilterAll));
}

void BoxControls::updateApplyButton() {
    const FactorDic& d = m_window->document()->factorDic();
    // With boxes present and bBoxUnView set, the button is enabled in mode 1 and disabled in any
    // other mode; without boxes it is disabled throughout.
    m_deleteAllBOXsButton->setEnabled(!d.gBoxArray.empty() && (d.gTheMode == 1 || !d.bBoxUnView));
}
