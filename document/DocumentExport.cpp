/*
 * Turns a document's rows and boxes into text and writes it to a file. writeTextExport picks the
 * content by tag and mode: the consensus, a box report or the FASTA text of the shown rows, where
 * the box report itself calls the FASTA writer for a box's columns. Each stage passes Written,
 * Cancelled or Failed upwards, and the file is committed only after Written with some bytes out.
 * exportSnapshot makes a detached document for these calls to read, and the other functions check
 * texts or form file names.
 */
#include "document/DocumentExport.h"

#include <QFileInfo>

#include <algorithm>
#include <unordered_map>

namespace {

// A name on one line: line breaks in a name would break the FASTA header.
QString headerName(const QString& name, bool changeSpace) {
    QString n = name;
    for (QChar& c : n)
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    if (changeSpace) n.replace(u' ', u'_');
    return n;
}

bool writeSlice(TextSink& out, const QByteArray& slice) {
    return out.ascii(slice) && out.ascii("\n\n", 2);
}

} // namespace

namespace DocumentExport {

// Columns count from 1, and the row's residues start at column front space + 1. An empty result
// becomes nullopt, so FASTASequence leaves out the header as well.
std::optional<QByteArray> FASTASequenceOf(qint64 from, qint64 to, const Sequence& row, bool deleteGaps) {
    const QByteArray& r = row.gSequence();
    const qint64 f = row.gFrontSpace();
    QByteArray slice;
    if (from == 0 && to == 0) {
        if (!deleteGaps && f > 0) slice.fill('-', qsizetype(f));
        slice += r;
    } else {
        // The range is clipped to the columns that hold residues. With a front space of 3 and 10
        // residues, columns 2 to 6 give a = 4 and b = 6, so mid(0, 3) returns the first three
        // residues.
        const qint64 a = std::max(from, f + 1), b = std::min(to, f + qint64(r.size()));
        if (a > b) return std::nullopt;
        slice = r.mid(qsizetype(a - f - 1), qsizetype(b - a + 1));
    }
    if (deleteGaps) slice.truncate(qsizetype(std::remove(slice.begin(), slice.end(), '-') - slice.begin()));
    if (slice.isEmpty()) return std::nullopt;
    return slice;
}

ExportStatus FASTASequence(const FactorDic& d, qint64 from, qint64 to, bool deleteGaps, const SpacePrompt& ask,
                           TextSink& out, const ExportControl& control) {
    // Stays empty until the first exported name with a space; a row that yields no slice never
    // causes the prompt.
    std::optional<SpaceAnswer> answer;
    const size_t rows = d.gSequenceArray.size();
    for (size_t i = 0; i < rows; ++i) {
        if (control.cancelled()) return ExportStatus::Cancelled;
        control.report(double(i) / double(rows));
        const SequencePtr& row = d.gSequenceArray[i];
        const std::optional<QByteArray> slice = FASTASequenceOf(from, to, *row, deleteGaps);
        if (!slice) continue;
        const QString& name = row->gSequenceName();
        if (!answer && name.contains(u' ')) {
            // Without a prompt function the names keep their spaces.
            answer = ask ? ask() : SpaceAnswer::goFASTA;
            if (*answer == SpaceAnswer::cancelFASTA) return ExportStatus::Cancelled;
        }
        const bool change = answer == SpaceAnswer::changeSpace;
        if (!out.ascii(">", 1) || !out.text(headerName(name, change)) || !out.ascii("\n", 1) ||
            !writeSlice(out, *slice))
            return ExportStatus::Failed;
    }
    return ExportStatus::Written;
}

ExportStatus boxReport(const FactorDic& d, bool deleteGaps, const SpacePrompt& ask, TextSink& out,
                       const ExportControl& control) {
    const size_t boxes = d.gBoxArray.size();
    for (size_t i = 0; i < boxes; ++i) {
        if (control.cancelled()) return ExportStatus::Cancelled;
        control.report(double(i) / double(boxes));
        const BoxDicPtr& box = d.gBoxArray[i];
        if (!box || !box->Sequence) continue;
        const qint64 a = box->charNo, b = box->charNo2;
        const QString head =
            QStringLiteral("Comment       : %1\nLock sequence : %2\nRange         : %3~%4\n\n")
                .arg(box->Comment.value_or(QString()), headerName(box->Sequence->gSequenceName(), false))
                .arg(box->Sequence->ResidueNumber(a, d.gb0UnCount))
                .arg(box->Sequence->ResidueNumber(b, d.gb0UnCount));
        if (!out.text(head)) return ExportStatus::Failed;
        // Only the flag is handed on, with no progress function, since the inner call would report
        // row fractions in between the box fractions reported here.
        const ExportStatus s = FASTASequence(d, a, b, deleteGaps, ask, out, {control.gbContinue, {}});
        if (s != ExportStatus::Written) return s;
        if (!out.ascii("\n", 1)) return ExportStatus::Failed;
    }
    return ExportStatus::Written;
}

std::vector<SequencePtr> rowsWithFASTAMark(const FactorDic& d) {
    std::vector<SequencePtr> rows;
    for (const SequencePtr& row : d.gSequenceArray)
        if (row->gSequence().contains('>')) rows.push_back(row);
    return rows;
}

// Comments are tested only in mode 1, the mode in which writeTextExport can choose the box report;
// the consensus export writes residues alone, so it has no such text to test.
std::optional<QString> firstTextWithoutShiftJIS(const FactorDic& d, int tag) {
    if (tag != ExportTag::FASTA) return std::nullopt;
    for (const SequencePtr& row : d.gSequenceArray)
        if (!toShiftJIS(row->gSequenceName())) return row->gSequenceName();
    if (d.gTheMode == 1)
        for (const BoxDicPtr& box : d.gBoxArray)
            if (box && box->Comment && !toShiftJIS(*box->Comment)) return *box->Comment;
    return std::nullopt;
}

Consensus consensusOf(const FactorDic& d) {
    ConsensusSettings s;
    s.bioProperty = d.gBioProperty;
    s.useGaps = d.bUseHiFnInConsensus;
    s.findWithCodeOnlyTerm = d.findWithCodeOnlyTerm.value_or(false);
    // The leading :: names the global function rather than the one being defined here.
    return ::consensusOf(d.gSequenceArray, s);
}

ExportStatus writeTextExport(const FactorDic& d, int tag, const QString& path, bool deleteGaps, TextEncoding encoding,
                             const SpacePrompt& ask, QString* error, const ExportControl& control) {
    TextFileWriter file(path, encoding);
    auto failed = [&] {
        // The reason is taken before the cancel, while it still belongs to the step that failed.
        if (error) *error = file.errorString();
        file.cancel();
        return ExportStatus::Failed;
    };
    if (!file.open()) return failed();
    ExportStatus status = ExportStatus::Written;
    if (tag == ExportTag::Consensus) {
        QByteArray c = consensusOf(d).residues;
        c.replace("-", "");
        if (control.cancelled())
            status = ExportStatus::Cancelled;
        else if (!file.ascii(c))
            return failed();
    } else if (d.gTheMode == 1 && !d.gBoxArray.empty()) {
        status = boxReport(d, deleteGaps, ask, file, control);
    } else {
        // The range 0, 0 asks for whole rows, front space included.
        status = FASTASequence(d, 0, 0, deleteGaps, ask, file, control);
    }
    // A cancel after the last row still writes nothing.
    if (status == ExportStatus::Written && control.cancelled()) status = ExportStatus::Cancelled;
    if (status == ExportStatus::Failed) return failed();
    // A run that produced no bytes, for example because all rows are empty, ends as cancelled
    // instead of committing an empty file.
    if (status == ExportStatus::Cancelled || file.bytesWritten() == 0) {
        file.cancel();
        return ExportStatus::Cancelled;
    }
    if (!file.commit()) return failed();
    return ExportStatus::Written;
}

// A setting that a text export starts to read must be copied here too, or the export would see the
// default of a new FactorDic.
std::shared_ptr<const FactorDic> exportSnapshot(const FactorDic& d) {
    // Only what the exports read.
    auto copy = std::make_shared<FactorDic>();
    // These two copies still share the live row and box objects; the loops below swap each pointer
    // for a private copy.
    copy->gSequenceArray = d.gSequenceArray;
    copy->gBoxArray = d.gBoxArray;
    copy->gTheMode = d.gTheMode;
    copy->gb0UnCount = d.gb0UnCount;
    copy->gBioProperty = d.gBioProperty;
    copy->bUseHiFnInConsensus = d.bUseHiFnInConsensus;
    copy->findWithCodeOnlyTerm = d.findWithCodeOnlyTerm;
    std::unordered_map<const Sequence*, SequencePtr> rows;
    for (SequencePtr& row : copy->gSequenceArray) {
        if (!row) continue;
        SequencePtr frozen = std::make_shared<Sequence>(*row);
        // The old address must be recorded before row is overwritten, as the box loop finds its
        // copied rows by it.
        rows.emplace(row.get(), frozen);
        row = std::move(frozen);
    }
    for (BoxDicPtr& box : copy->gBoxArray) {
        if (!box) continue;
        auto frozen = std::make_shared<BoxDic>(*box);
        if (frozen->Sequence) {
            const auto it = rows.find(frozen->Sequence.get());
            // A box on a row that is not shown gets a row copy of its own, so it too is cut off
            // from the live document.
            frozen->Sequence = it != rows.end() ? it->second : std::make_shared<Sequence>(*frozen->Sequence);
        }
        box = std::move(frozen);
    }
    return copy;
}

QString defaultName(int tag, const QString& fileName) {
    // completeBaseName drops only the last extension: "a.b.txt" gives "a.b".
    const QString base = fileName.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(fileName).completeBaseName();
    switch (tag) {
    case ExportTag::FASTA:
        return base + QStringLiteral("-FASTA");
    case ExportTag::Consensus:
        return base + QStringLiteral("-Consensus");
    case ExportTag::Alignment:
        return base;
    case ExportTag::Scheme:
    case ExportTag::PlasmidMap:
        return base + QStringLiteral("-scheme");
    case ExportTag::Tree:
        return base + QStringLiteral("-tree");
    case ExportTag::Plots:
        return base + QStringLiteral("-plot");
    case ExportTag::Overview:
        return base + QStringLiteral("-Overview");
    default:
        return base + QStringLiteral("-unknown");
    }
}

QString withExtension(const QString& path, int tag) {
    const QString ext =
        tag == ExportTag::FASTA || tag == ExportTag::Consensus ? QStringLiteral("txt") : QStringLiteral("eps");
    // Case is ignored, so for FASTA "x.TXT" stays as it is, while "x.fasta" becomes "x.fasta.txt".
    if (QFileInfo(path).suffix().compare(ext, Qt::CaseInsensitive) == 0) return path;
    return path + u'.' + ext;
}

} // namespace DocumentExport
