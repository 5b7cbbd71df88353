/*
 * Writes one generated circular document in three text forms beside each other, so that the same
 * rings and boxes can be given to programs that read FASTA, tab-separated boxes or cirdna input.
 */
#include "AlxMapCommands.h"
#include "MapBenchDocuments.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>

int generateMapCommand(int argc, char** argv) {
    if (argc != 6) return std::fprintf(stderr, "usage: alx_bench generate-map RINGS LENGTH BOXES OUT\n"), 2;
    const int rings = std::atoi(argv[2]), length = std::atoi(argv[3]), boxes = std::atoi(argv[4]);
    if (rings < 1 || length < 2 || boxes < 0) return std::fprintf(stderr, "rings >= 1, length >= 2, boxes >= 0\n"), 2;
    const FactorDic dic = makeMapDocument(rings, length, boxes);
    const QString out = QString::fromLocal8Bit(argv[5]);
    QByteArray fasta;
    for (const SequencePtr& s : dic.gSequenceArray)
        fasta += ">" + s->gSequenceName().toUtf8() + "\n" + s->gSequence() + "\n";
    const std::pair<const char*, QByteArray> files[] = {
        {".fas", fasta}, {".tsv", boxesAsTsv(dic)}, {".cirp", boxesAsCirdna(dic)}};
    // Files written before a failure stay on disk. The exit code is then 1, while wrong arguments
    // give 2.
    for (const auto& [ext, bytes] : files) {
        QFile f(out + QLatin1String(ext));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return std::fprintf(stderr, "cannot write %s%s\n", argv[5], ext), 1;
    }
    return 0;
}
