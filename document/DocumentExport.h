#pragma once

#include "analysis/Consensus.h"
#include "model/FactorDic.h"
#include "platform/TextFile.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// The answers of the space prompt ("FASTA has space").
enum class SpaceAnswer { goFASTA, changeSpace, cancelFASTA };
using SpacePrompt = std::function<SpaceAnswer()>;

enum class ExportStatus { Written, Cancelled, Failed };

// A running export's flag and progress (0 to 1); both may be left empty.
struct ExportControl {
    const std::atomic<bool>* gbContinue = nullptr;
    std::function<void(double)> progress;
    bool cancelled() const { return gbContinue && !gbContinue->load(); }
    void report(double done) const {
        if (progress) progress(done);
    }
};

// The export menu's tags.
namespace ExportTag {
constexpr int FASTA = 7, Consensus = 8, Alignment = 9, Scheme = 10, Tree = 11, Plots = 12, PlasmidMap = 13,
              Overview = 14;
}

namespace DocumentExport {

// FASTASequence:to:of: the residues a row shows in columns from .. to (both 0: the whole row, led by
// its front space as gaps); nothing when that is empty. With deleteGaps every "-" is left out.
std::optional<QByteArray> FASTASequenceOf(qint64 from, qint64 to, const Sequence& row, bool deleteGaps);

// FASTASequence:to: the FASTA text of the shown rows into out. The prompt is asked at the first name
// holding a space, once; Cancelled when it is answered cancelFASTA, Failed when out refuses.
ExportStatus FASTASequence(const FactorDic& d, qint64 from, qint64 to, bool deleteGaps, const SpacePrompt& ask,
                           TextSink& out, const ExportControl& control = {});

// The box report: for every box its comment, row and range, then the FASTA text of its columns.
ExportStatus boxReport(const FactorDic& d, bool deleteGaps, const SpacePrompt& ask, TextSink& out,
                       const ExportControl& control = {});

// checkFASTASequence: the shown rows whose residues hold ">".
std::vector<SequencePtr> rowsWithFASTAMark(const FactorDic& d);

// The texts an export writes that may not fit Shift JIS (names, comments): the first that does not.
std::optional<QString> firstTextWithoutShiftJIS(const FactorDic& d, int tag);

// The consensus of the shown rows under the document's settings.
Consensus consensusOf(const FactorDic& d);

// Writes a text export (FASTA or box report by the mode, or the consensus without gaps) to path,
// atomically. Empty text writes nothing (Cancelled); *error holds the system's reason of a failure.
// A cleared flag ends it Cancelled, with no file written.
ExportStatus writeTextExport(const FactorDic& d, int tag, const QString& path, bool deleteGaps, TextEncoding encoding,
                             const SpacePrompt& ask, QString* error, const ExportControl& control = {});

// What a text export reads, apart from the live document: the rows and boxes as they are now (the
// residues shared until the document writes them), each box naming its copied row.
std::shared_ptr<const FactorDic> exportSnapshot(const FactorDic& d);

// The default file name of an export, by tag; fileName is the document's file or empty.
QString defaultName(int tag, const QString& fileName);
// The path with the export's extension ("txt" or "eps") added when it is missing.
QString withExtension(const QString& path, int tag);

} // namespace DocumentExport
