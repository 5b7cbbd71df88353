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

// Document windows opened from FASTA text through the document controller, alerts answered with OK.
class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        MyDocument::initialize(*defaults);
        setAlertHook([](const AlertRequest&) { return 0; });
        controller = std::make_unique<DocumentController>(*defaults);
    }
    void TearDown() override {
        controller.reset();
        setAlertHook({});
    }
    MyDocumentWindow* open(const QByteArray& fasta) {
        const QString p = dir.filePath(QStringLiteral("a.fas"));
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

    alxtest::PrivateDefaults defaults;
    QTemporaryDir dir;
    std::unique_ptr<DocumentController> controller;
};
