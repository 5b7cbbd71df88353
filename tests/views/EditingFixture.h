#pragma once

#include "document/MyDocument.h"
#include "support/TestSupport.h"
#include "views/MyViewKeyboard.h"
#include "views/ViewFixtures.h"

#include <QStringList>

#include <memory>

namespace alxtest {

// A document with its undo, the view laid out on it, and the keyboard; alerts are collected.
struct EditFixture {
    PrivateDefaults defaults;
    std::unique_ptr<MyDocument> doc;
    FixedTextMetrics metrics{7.0, 14.0};
    MyView view{&metrics};
    MyViewKeyboard keys{view};
    QStringList alerts;

    EditFixture() {
        MyDocument::initialize(*defaults);
        doc = std::make_unique<MyDocument>(*defaults);
        FactorDic& d = doc->factorDic();
        d.gSequenceArray.clear();
        d.gSuperSeqArray.clear();
        d.gCharPerLine = 10;
        d.gCharSpace = 10;
        d.gLineHeight = 15;
        d.gBoxMargin = 1;
        view.setMyDocument(doc.get());
        doc->setEditFinisher([this] { view.finishEdit(); });
        keys.alert = [this](const QString& key) { alerts << key; };
    }
    FactorDic& dic() { return doc->factorDic(); }
    SequencePtr add(const SequencePtr& s) {
        dic().gSequenceArray.push_back(s);
        dic().gSuperSeqArray.push_back(s);
        return s;
    }
    void layout() {
        view.setFactorDic(doc->sharedFactorDic());
        view.makeBOXs();
    }
    void cursorAfter(const SequencePtr& s, qint64 n) {
        view.bCursor = true;
        view.gCursorPoint = view.cursorPointAfter(s.get(), n);
    }
    // The row and the column the cursor stands after.
    std::pair<SequencePtr, qint64> cursor() const {
        qint64 n = -1;
        SequencePtr s = view.getSeqAndNumber(view.gCursorPoint, &n);
        return {s, n};
    }
    void key(char16_t c, quint32 flags = 0) { keys.keyDown(KeyEvent{QString(QChar(c)), flags}); }
    void type(const char* text, quint32 flags = 0) {
        for (const char* p = text; *p; ++p)
            key(char16_t(uchar(*p)), flags);
    }
    // Undoes every step, then lays the view out on the restored rows.
    void undoAll() {
        while (doc->myUndo()) {
        }
        view.makeBOXs();
    }
};

} // namespace alxtest
