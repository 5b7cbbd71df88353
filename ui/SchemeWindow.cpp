/*
 * Shows the scheme picture in a scrollable sheet, with a switch for its characters and buttons to
 * print and export it. One draw list, built for the widget's current size, serves the screen, the
 * printer and the exported file, so all three show the same picture. The sheet decides the
 * widget's size from its viewport, and the view must have its dictionary before that size is
 * worked out.
 */
#include "ui/SchemeWindow.h"

#include "document/DocumentExport.h"
#include "document/MyDocument.h"
#include "ui/AlignmentPainter.h"
#include "ui/EpsExport.h"
#include "ui/ExportSheet.h"
#include "ui/PagePrinter.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

SchemeWidget::SchemeWidget(QWidget* parent) : QWidget(parent) {
    // Qt no longer clears the background before painting, so the picture has to cover the whole
    // widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

DrawList SchemeWidget::picture() const {
    DrawList list;
    m_scheme.drawRect(width(), height(), m_metrics, list);
    return list;
}

void SchemeWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const DrawList list = picture();
    AlignmentPainter ap(m_metrics, m_scheme.font());
    ap.setFlip(height(), 0, 0);
    ap.paint(painter, list);
}

SchemeWindow::SchemeWindow(MyDocument* document, const MyView* myView, QWidget* parent)
    : QDialog(parent), m_document(document), m_myView(myView) {
    setObjectName(QStringLiteral("schemeWindow"));
    setWindowTitle(tr("Scheme"));
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    m_scroll = new QScrollArea(this);
    // The scroll area leaves the widget's size alone; sizeToViewport sets it.
    m_scroll->setWidgetResizable(false);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_widget = new SchemeWidget;
    m_scroll->setWidget(m_widget);
    layout->addWidget(m_scroll, 1);

    auto* buttons = new QHBoxLayout;
    m_hideChar = new QCheckBox(tr("Hide Characters"), this);
    m_hideChar->setObjectName(QStringLiteral("hideChar"));
    connect(m_hideChar, &QCheckBox::toggled, this, [this](bool on) {
        m_widget->scheme().setHideChar(on);
        m_widget->update();
    });
    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("endSchemeWindow"));
    connect(close, &QPushButton::clicked, this, [this] { done(0); });
    auto* print = new QPushButton(tr("Print..."), this);
    print->setObjectName(QStringLiteral("printSchemeView"));
    connect(print, &QPushButton::clicked, this, [this] {
        printCompanionPicture(this, *m_document, m_widget->picture(), m_widget->size(), m_widget->scheme().font());
    });
    auto* exportButton = new QPushButton(tr("Export..."), this);
    exportButton->setObjectName(QStringLiteral("exportSchemeView"));
    connect(exportButton, &QPushButton::clicked, this, [this] {
        // The sheet closes first, then the picture is written.
        const DrawList picture = m_widget->picture();
        // Picture, size and font are copied before the sheet closes. The writer below holds them
        // by reference, so it has to run before this handler returns.
        const QSizeF size = m_widget->size();
        const Font font = m_widget->scheme().font();
        done(0);
        // The parent window is passed as the sheet's own window is closed by now.
        exportPicture(parentWidget(), *m_document, ExportTag::Scheme, [&](const QString& path, QString* error) {
            return writePictureEps(picture, size, font, path, error);
        });
    });
    buttons->addWidget(m_hideChar);
    buttons->addStretch(1);
    buttons->addWidget(exportButton);
    buttons->addWidget(print);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    resize(840, 480);
}

bool SchemeWindow::showSchemeWindow() {
    // A refusal returns before anything is sized or opened. On a sheet already visible the call
    // just takes the new data and repaints.
    if (!m_widget->scheme().setFactorDic(m_document->sharedFactorDic(), m_myView)) return false;
    sizeToViewport();
    if (!isVisible()) open();
    m_widget->update();
    return true;
}

void SchemeWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    sizeToViewport();
}

void SchemeWindow::sizeToViewport() {
    const QSize visible = m_scroll->viewport()->size();
    const int scrollBar = m_scroll->verticalScrollBar()->sizeHint().width();
    // The height the view asks for decides whether room for a scroll bar is taken off the width.
    // With a viewport of 800 by 400 and a bar 15 wide, a need of 1000.3 gives 785 by 1001, and a
    // need of 400 gives 800 by 400.
    const double need = m_widget->scheme().heightFor(visible.height());
    const int width = need > visible.height() ? visible.width() - scrollBar : visible.width();
    // Rounding up keeps a fraction of a pixel from cutting the last line off; the width never
    // falls below 40.
    m_widget->resize(std::max(width, 40), int(std::ceil(need)));
}
