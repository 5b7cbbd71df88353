/*
 * Helpers shared by the tests: hex text to bytes and back, running outside programs to their end,
 * splitting FASTA text by name, and copying a document with rows and records of its own. A program
 * is found and run in separate calls, so a test can skip when findProgram returns an empty path.
 * deepCopy sends each row through one map from old to new, so a row reached from several arrays
 * stays a single row in the copy.
 */
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <unordered_map>

namespace alxtest {

PrivateDefaults::PrivateDefaults() {
    m_path = m_dir.filePath(QStringLiteral("defaults.ini"));
    m_defaults = std::make_unique<UserDefaults>(m_path);
}

QByteArray hex(const char* text) {
    QByteArray clean;
    // isspace accepts no negative values, so each char goes through uchar first.
    for (const char* p = text; *p; ++p)
        if (!isspace(uchar(*p))) clean.append(*p);
    return QByteArray::fromHex(clean);
}

QString toHex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' '));
}

QString findProgram(const QString& name) {
    return QStandardPaths::findExecutable(name);
}

QByteArray runProgram(const QString& program, const QStringList& args, const QByteArray& input, bool* ok) {
    QProcess p;
    p.start(program, args);
    *ok = p.waitForStarted(10000);
    if (!*ok) return {};
    p.write(input);
    // Gives the program its end of input; one that reads to the end would otherwise wait out the
    // two minutes.
    p.closeWriteChannel();
    *ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    // Output is returned after a failed run too, so callers must look at *ok.
    return p.readAllStandardOutput();
}

std::map<QByteArray, QByteArray> fastaByName(const QByteArray& text) {
    std::map<QByteArray, QByteArray> out;
    QByteArray name;
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith('>')) {
            name = line.mid(1).split(' ').first().trimmed();
            // Indexing alone makes the entry, so a name without residues still appears, with an
            // empty value.
            out[name];
        } else if (!name.isEmpty()) {
            out[name] += line.trimmed();
        }
    }
    return out;
}

QString dataPath(const QString& name) {
    return QStringLiteral(ALX_TEST_DATA_DIR "/") + name;
}

FactorDic deepCopy(const FactorDic& d) {
    FactorDic out = d;
    std::unordered_map<const Sequence*, SequencePtr> rows;
    auto row = [&rows](const SequencePtr& s) -> SequencePtr {
        if (!s) return nullptr;
        SequencePtr& c = rows[s.get()];
        if (!c) {
            c = s->copyWithZone();
            // Building from pointer and size copies the bytes; plain assignment would share Qt's
            // buffer.
            c->gSequence() = QByteArray(s->gSequence().constData(), s->gSequence().size());
            c->gSequenceName() = QString(s->gSequenceName().constData(), s->gSequenceName().size());
            c->setPosition(SharedArray<SeqPos>(s->Position().values()));
            c->setA(SharedArray<SeqSample>(s->A().values()));
            c->setC(SharedArray<SeqSample>(s->C().values()));
            c->setG(SharedArray<SeqSample>(s->G().values()));
            c->setT(SharedArray<SeqSample>(s->T().values()));
        }
        return c;
    };
    auto rowsOf = [&row](SequenceArray& a) {
        for (auto& s : a)
            s = row(s);
    };
    auto records = [&row](auto& a) {
        for (auto& r : a) {
            // The record is copied before its row is replaced, so the source record keeps its own
            // row.
            r = std::make_shared<typename std::decay_t<decltype(*r)>>(*r);
            r->Sequence = row(r->Sequence);
        }
    };
    rowsOf(out.gSuperSeqArray);
    rowsOf(out.gSequenceArray);
    records(out.gBoxArray);
    records(out.gSelectedDicArray);
    records(out.gFindDicArrayF);
    records(out.gFindDicArrayR);
    records(out.gDeltaBoxArray);
    records(out.gDeltaSelectedDicArray);
    records(out.gDeltaFindDicArrayF);
    records(out.gDeltaFindDicArrayR);
    out.gRootDic = copyLibrary(d.gRootDic, row);
    return out;
}

} // namespace alxtest
