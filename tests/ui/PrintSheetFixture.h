#pragma once

// A document window over 40 rows x 600 columns whose print panel prints to a PDF file of the test's folder.
#include "support/TestSupport.h"
#include "ui/MyDocumentWindow.h"
#include "ui/PrintWindow.h"
#include "ui/WindowFixture.h"

#include <QPrinter>

namespace alxtest {

class PrintSheetFixture : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        QByteArray fasta;
        for (int r = 0; r < 40; ++r) {
            fasta += ">clone" + QByteArray::number(r) + "\n";
            for (int c = 0; c < 600; ++c)
                fasta += "ACGT"[(c * 7 + r * (c % 5 == 0)) % 4];
            fasta += "\n";
        }
        window = open(fasta);
        ASSERT_TRUE(window);
        pdf = dir.filePath(QStringLiteral("out.pdf"));
        PrintWindow::setPrintPanelHook([this](QPrinter& printer, QWidget*) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        });
    }
    void TearDown() override {
        PrintWindow::setPrintPanelHook({});
        WindowFixture::TearDown();
    }
    MyDocumentWindow* window = nullptr;
    QString pdf;
};

// The page count of a PDF by poppler's pdfinfo; -1 when it cannot tell.
inline int pdfPages(const QString& path) {
    bool ok = false;
    const QByteArray info = runProgram(QStringLiteral("pdfinfo"), {path}, {}, &ok);
    for (const QByteArray& line : info.split('\n'))
        if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
    return -1;
}

} // namespace alxtest
