/*
 * Draws the plots of a document as a chart and lets the user choose the plot type, the row, the
 * window length and the row's colour. The controls lead to the private upDate, whose Sender says
 * what changed and thus which other controls must be brought into line; it then recomputes the
 * paths and asks for a repaint. Screen, print and export share PlotsWidget::picture(), which turns
 * the computed paths into a draw list for the widget's current size. showPlotsWindow must come
 * first, since it gives the plots their dictionary and fills the menus.
 */
#include "ui/PlotsWindow.h"

#include "document/DocumentExport.h"
#include "ui/EpsExport.h"
#include "ui/ExportSheet.h"

#include "document/MyDocument.h"
#include "ui/AlignmentPainter.h"
#include "ui/PagePrinter.h"

#include <QColorDialog>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

PlotsWidget::PlotsWidget(QWidget* parent) : QWidget(parent) {
    // Qt does not clear the background of an opaque widget, so the chart has to cover the whole
    // area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(300, 200);
}

// Made anew at each call from the current width and height, so a resize needs a repaint but no
// recomputation.
DrawList PlotsWidget::picture() const {
    DrawList list;
    m_plots.drawRect(width(), height(), m_metrics, list);
    return list;
}

void PlotsWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    AlignmentPainter ap(m_metrics, PlotsView::font());
    ap.setFlip(height(), 0, 0);
    ap.paint(painter, picture());
}

PlotsWindow::PlotsWindow(MyDocument* document, const MyView* myView, QWidget* parent)
    : QDialog(parent), m_document(document), m_myView(myView) {
    setObjectName(QStringLiteral("plotsWindow"));
    setWindowTitle(tr("Plots"));
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    auto* controls = new QHBoxLayout;
    m_pbType = new QComboBox(this);
    m_pbType->setObjectName(QStringLiteral("pbType"));
    m_pbSequences = new QComboBox(this);
    m_pbSequences->setObjectName(QStringLiteral("pbSequences"));
    m_pbSequences->setMinimumContentsLength(12);
    m_windowLength = new QComboBox(this);
    m_windowLength->setObjectName(QStringLiteral("windowLength"));
    // The lengths are odd, so a window has a middle position with equally many neighbours on both
    // sides: 7 is 3 + 1 + 3.
    for (int w : {3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 25, 31, 41, 51, 101})
        m_windowLength->addItem(QString::number(w));
    // Chosen before the signals are connected, so it does not start a computation while there is
    // no dictionary yet.
    m_windowLength->setCurrentText(QStringLiteral("7"));
    m_color = new QPushButton(this);
    m_color->setObjectName(QStringLiteral("color"));
    m_color->setFixedWidth(44);
    controls->addWidget(m_pbType);
    controls->addSpacing(12);
    controls->addWidget(new QLabel(tr("Sequence:"), this));
    controls->addWidget(m_pbSequences);
    controls->addWidget(m_color);
    controls->addSpacing(12);
    controls->addWidget(new QLabel(tr("Window:"), this));
    controls->addWidget(m_windowLength);
    controls->addStretch(1);
    layout->addLayout(controls);
    m_widget = new PlotsWidget(this);
    layout->addWidget(m_widget, 1);

    auto* buttons = new QHBoxLayout;
    auto* print = new QPushButton(tr("Print..."), this);
    print->setObjectName(QStringLiteral("printPlotsView"));
    connect(print, &QPushButton::clicked, this, [this] {
        printCompanionPicture(this, *m_document, m_widget->picture(), m_widget->size(), PlotsView::font());
    });
    auto* exportButton = new QPushButton(tr("Export..."), this);
    exportButton->setObjectName(QStringLiteral("exportPlotsView"));
    connect(exportButton, &QPushButton::clicked, this, [this] {
        // The sheet closes first, then the picture is written.
        const DrawList picture = m_widget->picture();
        // Taken together with the picture, whose coordinates hold for exactly this size.
        const QSizeF size = m_widget->size();
        done(0);
        // The sheet is closed by now, so the window beneath it serves as the parent. The writer
        // captures the local picture and size by reference and may be used only until this handler
        // returns.
        exportPicture(parentWidget(), *m_document, ExportTag::Plots, [&](const QString& path, QString* error) {
            return writePictureEps(picture, size, PlotsView::font(), path, error);
        });
    });
    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("endPlots"));
    connect(close, &QPushButton::clicked, this, [this] { done(0); });
    buttons->addStretch(1);
    buttons->addWidget(exportButton);
    buttons->addWidget(print);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // currentIndexChanged also fires when code changes a menu, so the places that fill or set one
    // block its signals to avoid extra computations.
    connect(m_pbType, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { upDate(Sender::Type); });
    connect(m_pbSequences, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this] { upDate(Sender::Sequences); });
    connect(m_windowLength, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this] { upDate(Sender::Window); });
    connect(m_color, &QPushButton::clicked, this, [this] {
        const auto rgba = m_wellColor.rgba();
        const QColor chosen = QColorDialog::getColor(QColor::fromRgbF(rgba[0], rgba[1], rgba[2], rgba[3]), this);
        // Cancelling the dialog gives an invalid colour, and the row then keeps its own.
        if (chosen.isValid())
            chooseColor(Color::rgb(float(chosen.redF()), float(chosen.greenF()), float(chosen.blueF()),
                                   float(chosen.alphaF())));
    });
    resize(860, 520);
}

void PlotsWindow::showPlotsWindow() {
    // setFactorDic: the type menu by document type, its first item, then upDate: as the view itself.
    m_widget->plots().setFactorDic(m_document->sharedFactorDic(), m_myView);
    {
        // Without the block, clearing and filling the menu would run upDate on a half-built menu.
        // The call with Sender::Self below does the work once.
        const QSignalBlocker block(m_pbType);
        m_pbType->clear();
        m_pbType->addItems(m_widget->plots().typeTitles());
        m_pbType->setCurrentIndex(0);
    }
    upDate(Sender::Self);
    if (!isVisible()) open();
}

void PlotsWindow::upDate() {
    // The Sequences path refills no menu, so the chosen type, row and window length survive; the
    // colour well is read again from the row.
    upDate(Sender::Sequences);
}

void PlotsWindow::chooseColor(const Color& color) {
    // Stored before the call because the Well branch of upDate takes the colour from this member.
    m_wellColor = color;
    upDate(Sender::Well);
}

SequencePtr PlotsWindow::chosenRow() const {
    const SequenceArray& rows = m_document->factorDic().gSequenceArray;
    const int i = m_pbSequences->currentIndex();
    // The menu lists the rows in the document's order, so its index is the row's index. The result
    // is null for an empty menu (index -1) or when the document now has fewer rows than the menu.
    return i >= 0 && size_t(i) < rows.size() ? rows[size_t(i)] : nullptr;
}

void PlotsWindow::showWellColor(const Color& color) {
    m_wellColor = color;
    const auto rgba = color.rgba();
    // The button shows the colour without its alpha, as name() gives just red, green and blue;
    // m_wellColor keeps the full value.
    m_color->setStyleSheet(
        QStringLiteral("background-color: %1;").arg(QColor::fromRgbF(rgba[0], rgba[1], rgba[2]).name()));
}

void PlotsWindow::upDate(Sender sender) {
    if (sender == Sender::Self) {
        // Blocked so that refilling the names does not call upDate again from inside itself.
        const QSignalBlocker block(m_pbSequences);
        m_pbSequences->clear();
        for (const SequencePtr& s : m_document->factorDic().gSequenceArray)
            m_pbSequences->addItem(s->gSequenceName());
        m_pbSequences->setCurrentIndex(0);
    }
    const SequencePtr row = chosenRow();
    // The well is the one sender that writes a colour into the document. For the others the colour
    // flows the opposite way, from the row to the well, with black when there is no row.
    if (sender == Sender::Well) {
        PlotsView::setRowColor(*m_document, row, m_wellColor);
        showWellColor(m_wellColor);
    } else
        showWellColor(row ? PlotsView::rowColor(*row) : Color::black());
    if (sender == Sender::Type) {
        const qint64 w = WindowPlots::windowForType(m_pbType->currentIndex(), m_document->factorDic().gBioProperty,
                                                    m_windowLength->currentText().toLongLong());
        const QSignalBlocker block(m_windowLength);
        // A plot type may ask for another window length. It is taken only if the menu has it: 19
        // is listed, 20 is not and would leave the present choice. The block saves a second
        // computation.
        if (m_windowLength->findText(QString::number(w)) >= 0) m_windowLength->setCurrentText(QString::number(w));
    }
    // An empty type menu has index -1, which counts as the first type. The paths must be ready
    // before the repaint, as painting computes none.
    m_widget->plots().recompute(std::max(0, m_pbType->currentIndex()), m_windowLength->currentText().toLongLong());
    m_widget->update();
}
