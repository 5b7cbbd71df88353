#pragma once

// A page of a printed PDF as pixels, and how far it is from the screen's picture of the same view.
#include "support/TestSupport.h"
#include "ui/PrintWindow.h"

#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <optional>

namespace alxtest {

// Presses a Print button with the print panel answered: the pages go to the PDF file. The page layout
// the printer had, or nothing when there is no such button.
inline std::optional<QPageLayout> printToPdf(QWidget* owner, const QString& button, const QString& pdf) {
    auto* print = owner->findChild<QPushButton*>(button);
    if (!print) return std::nullopt;
    QPageLayout layout;
    PrintWindow::setPrintPanelHook([&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        layout = printer.pageLayout();
        return true;
    });
    print->click();
    PrintWindow::setPrintPanelHook({});
    return layout;
}

// Page n (from 1) of the PDF at 72 dpi (a pixel a point), by poppler's pdftoppm; null when missing.
inline QImage printedPage(const QString& pdf, int page) {
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("p"));
    bool ok = false;
    runProgram(QStringLiteral("pdftoppm"),
               {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"), QString::number(page),
                QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf,
                base},
               {}, &ok);
    return ok ? QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32) : QImage();
}

// The screen's picture as a picture printer puts it on the first page: shrunk to the printable width,
// at the printable area's top left (below the header line), on white paper of the page's size.
inline QImage expectedFirstPage(const QImage& screen, const QPageLayout& layout, double headerHeight = 0) {
    const QRectF area = layout.paintRect(QPageLayout::Point).adjusted(0, headerHeight, 0, -headerHeight);
    const QSizeF paper = layout.fullRect(QPageLayout::Point).size();
    QImage out(QSize(int(std::lround(paper.width())), int(std::lround(paper.height()))), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double k = std::min(1.0, area.width() / screen.width());
    p.setClipRect(area);
    p.drawImage(QRectF(area.x(), area.y(), screen.width() * k, screen.height() * k), screen);
    return out;
}

// Mean difference of two pictures of one size, colour channels over averages of block x block pixels,
// 0 to 1 (fine patterns resampled differently still match in larger blocks).
inline double meanDifference(const QImage& a, const QImage& b, int block = 4) {
    double d = 0;
    qint64 n = 0;
    for (int y = 0; y + block <= std::min(a.height(), b.height()); y += block)
        for (int x = 0; x + block <= std::min(a.width(), b.width()); x += block) {
            double sa[3] = {0, 0, 0}, sb[3] = {0, 0, 0};
            for (int j = 0; j < block; ++j)
                for (int i = 0; i < block; ++i) {
                    const QRgb pa = a.pixel(x + i, y + j), pb = b.pixel(x + i, y + j);
                    sa[0] += qRed(pa), sa[1] += qGreen(pa), sa[2] += qBlue(pa);
                    sb[0] += qRed(pb), sb[1] += qGreen(pb), sb[2] += qBlue(pb);
                }
            for (int c = 0; c < 3; ++c)
                d += std::abs(sa[c] - sb[c]) / double(block * block);
            n += 3;
        }
    return n ? d / (255.0 * double(n)) : 1;
}

} // namespace alxtest
