#pragma once

#include "app/DocumentController.h"
#include "document/MyDocument.h"
#include "support/TestSupport.h"
#include "ui/Alert.h"
#include "ui/MyDocumentWindow.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace alxtest {

// Document windows opened on FASTA text, with alerts answered here: each alert's message and detail
// are kept, and the button pressed is the first of `press` that it offers (else its first).
class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        MyDocument::initialize(*defaults);
        setAlertHook([this](const AlertRequest& r) {
            alerts << r.message;
            details << r.detail;
            for (int i = 0; i < r.buttons.size(); ++i)
                if (press.contains(r.buttons[i])) return i;
            return 0;
        });
        controller = std::make_unique<DocumentController>(*defaults);
    }
    void TearDown() override {
        controller.reset();
        setAlertHook({});
    }
    MyDocumentWindow* open(const QByteArray& fasta) { return openFasta(fasta); }
    MyDocumentWindow* openFasta(const QByteArray& fasta) {
        const QString p = dir.filePath(QStringLiteral("f%1.fas").arg(++files));
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(fasta);
        f.close();
        return controller->openDocument(p);
    }
    // A box on a shown row, put straight into the document (no undo step).
    static BoxDicPtr addBox(MyDocumentWindow* w, int row, qint64 c1, qint64 c2, qint64 property, const QString& comment,
                            std::optional<bool> fwd = {}, std::optional<bool> back = {}) {
        FactorDic& d = w->document()->factorDic();
        auto b = alxtest::record<BoxDic>(d.gSequenceArray[size_t(row)], c1, c2);
        if (property != 0) b->Property = property;
        b->Comment = comment;
        b->arrowForward = fwd;
        b->arrowBackward = back;
        d.gBoxArray.push_back(b);
        return b;
    }

    PrivateDefaults defaults;
    QTemporaryDir dir;
    int files = 0;
    std::unique_ptr<DocumentController> controller;
    QStringList alerts, details;
    QStringList press; // the buttons to press in alerts; the first when an alert has none of them
};

} // namespace alxtest
