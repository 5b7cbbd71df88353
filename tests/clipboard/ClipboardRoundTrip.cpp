// Copies residues with a box in this process and pastes them in a second one through the
// system clipboard; run under an X server (xvfb-run). Exit code 0 when the box arrived.
#include "views/MyViewClipboard.h"
#include "ui/QtPasteboard.h"

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <cstdio>

namespace {

// A one-row document with its view, enough for the clipboard code to work on. The row is entered
// in both sequence arrays before the view gets the dictionary.
struct Document {
    std::shared_ptr<FactorDic> dic = std::make_shared<FactorDic>();
    FixedTextMetrics metrics;
    MyView view{&metrics};
    SequencePtr row;
    explicit Document(const QByteArray& residues) {
        row = std::make_shared<Sequence>();
        row->setgSequenceName(QStringLiteral("row"));
        row->setgSequence(residues);
        dic->gSequenceArray.push_back(row);
        dic->gSuperSeqArray.push_back(row);
        view.setFactorDic(dic);
        view.makeBOXs();
    }
};

// Copies columns 11 to 20 with a box on 12 to 15, then starts this same program as the pasting
// side and compares what it prints.
int copySide(const QString& program) {
    Document doc("ACGTACGTACGTACGTACGT");
    auto box = std::make_shared<BoxDic>();
    box->Sequence = doc.row;
    box->charNo = 12;
    box->charNo2 = 15;
    box->Comment = QStringLiteral("site");
    box->BoxColor = Color::rgb(0, 0.5f, 1);
    doc.dic->gBoxArray.push_back(box);
    auto sel = std::make_shared<SelectionDic>();
    sel->Sequence = doc.row;
    sel->charNo = 11;
    sel->charNo2 = 20;
    doc.dic->gSelectedDicArray.push_back(sel);
    QtPasteboard pasteboard;
    MyViewKeyboard keyboard(doc.view);
    MyViewClipboard(doc.view, keyboard, pasteboard).copy();
    // The clipboard's owner must keep answering while the other process reads it.
    QProcess peer;
    // The peer's errors go straight to the terminal, which keeps its standard output clean for the
    // comparison.
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QEventLoop loop;
    QObject::connect(&peer, &QProcess::finished, &loop, &QEventLoop::quit);
    // Ends the wait if the peer hangs or never starts, since finished is not emitted for a failed
    // start. The output then does not match and the result is 1.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    peer.start(program, {QStringLiteral("paste")});
    loop.exec();
    const QByteArray out = peer.readAllStandardOutput().trimmed();
    std::printf("peer: %s\n", out.constData());
    // The box began one column into the selection. Pasted after residue 40 the selection starts at
    // 41, so 12..15 becomes 42..45.
    return out == "GTACGTACGT 42..45 site 0.000/0.500/1.000" ? 0 : 1;
}

int pasteSide() {
    Document doc(QByteArray(60, 'T'));
    doc.view.bCursor = true;
    // All residues are T, so the pasted ones stand out after the fortieth.
    doc.view.gCursorPoint = doc.view.cursorPointAfter(doc.row.get(), 40);
    QtPasteboard pasteboard;
    MyViewKeyboard keyboard(doc.view);
    MyViewClipboard clip(doc.view, keyboard, pasteboard);
    // An empty string from paste counts as success here; the comma prints the message and then
    // returns 1.
    if (!clip.paste(true).isEmpty() || doc.dic->gBoxArray.size() != 1) return std::printf("no box\n"), 1;
    const BoxDic& b = *doc.dic->gBoxArray.front();
    const auto c = b.BoxColor.value_or(Color{}).rgba();
    // mid counts from 0, so this is columns 41 to 50.
    std::printf("%s %lld..%lld %s %.3f/%.3f/%.3f\n", doc.row->gSequence().mid(40, 10).constData(), b.charNo, b.charNo2,
                qPrintable(b.Comment.value_or(QString())), c[0], c[1], c[2]);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "paste") return pasteSide();
    return copySide(QApplication::applicationFilePath());
}
