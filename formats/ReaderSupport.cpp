/*
 * Reads files whole or in chunks, filters their bytes down to residues, and builds the rows and
 * alerts that several readers share. Filtering by sequence type runs through appendResiduesTo:
 * residuePrefix finds how much of a line needs no look at single bytes, and appendKept passes the
 * kept stretches to an output object. Appending, counting and copying differ only in that object,
 * so a count taken first matches what a later copy writes.
 */
#include "formats/ReaderSupport.h"

#include "formats/TextDecoder.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <vector>

#if defined(__SSE2__) || defined(__i386__)
// Set for x86 builds, whether SSE2 is part of the build's baseline or has to be asked for at run
// time.
#define ALX_RESIDUES_SSE2 1
#include <emmintrin.h>
#endif

bool readWholeFile(const QString& path, QByteArray* out) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    *out = f.readAll();
    // readAll gives back what it got before an error, so the error is asked for afterwards. On
    // false, out may hold a part of the file.
    return f.error() == QFileDevice::NoError;
}

RowsRead readWholeFileWith(const QString& path, RowsRead (*reader)(const QByteArray& bytes, const QString& name)) {
    QByteArray bytes;
    if (!readWholeFile(path, &bytes)) {
        RowsRead r;
        r.fail(QStringLiteral("cannotRead"), path);
        return r;
    }
    return reader(bytes, rowNameForPath(path));
}

// Tries a memory mapping first and falls back to buffered reads. A cancelled read returns true, so
// look at cancelled before taking the data as whole; it is only ever set to true here and must
// start as false. The pointer given to sink holds only for that call.
bool readFileChunks(const QString& path, const std::function<void(const char*, qsizetype)>& sink, qint64* size,
                    const ReadProgress& progress, bool* cancelled) {
    constexpr qint64 kChunk = 1 << 20;
    MappedFile mapped;
    if (mapped.openMapped(path)) {
        // Chunks of the mapping, not copies; the pages read are given back as the read moves on.
        const qint64 total = mapped.size();
        if (size) *size = total;
        const char* p = mapped.bytes().constData();
        for (qint64 done = 0; done < total;) {
            const qint64 n = std::min(kChunk, total - done);
            sink(p + done, qsizetype(n));
            done += n;
            // Only after sink has returned, as it reads straight from these pages.
            mapped.releaseBefore(done);
            if (progress && !progress(done, total)) {
                if (cancelled) *cancelled = true;
                return true;
            }
        }
        return !mapped.cutShort();
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const qint64 total = f.size();
    if (size) *size = total;
    std::vector<char> buffer(kChunk);
    qint64 done = 0;
    for (;;) {
        const qint64 n = f.read(buffer.data(), kChunk);
        if (n < 0) return false;
        if (n == 0) break;
        sink(buffer.data(), qsizetype(n));
        done += n;
        // The file may grow while it is read, so the total reported is kept from falling below
        // done.
        if (progress && !progress(done, std::max(total, done))) {
            if (cancelled) *cancelled = true;
            return true;
        }
    }
    return f.error() == QFileDevice::NoError;
}

QString rowNameForPath(const QString& path) {
    return QFileInfo(path).completeBaseName();
}

QString nameText(const char* p, qsizetype n) {
    const QString utf8 = QString::fromUtf8(p, n);
    // fromUtf8 puts U+FFFD in place of malformed bytes, so finding one sends the whole text to
    // Latin-1, where a lone byte E9 becomes U+00E9.
    if (!utf8.contains(QChar::ReplacementCharacter)) return utf8;
    return QString::fromLatin1(p, n);
}

namespace {
// Appends the bytes of p[0..n) that keep() takes to out, the first `from` of them known to be kept; counts the
// others that count() names.
template <typename Out, typename Keep, typename Count>
void appendKept(Out& out, const char* p, qsizetype n, qint64* dropped, Keep keep, Count count, qsizetype from = 0) {
    // Start of the kept stretch not yet appended. It is p even when from is larger, so the known
    // bytes go out with the first stretch: "AC1GT", with 1 not kept, is appended as "AC" and then
    // "GT".
    const char* run = p;
    const char* end = p + n;
    for (const char* q = p + from; q < end; ++q) {
        if (keep(uchar(*q))) continue;
        out.append(run, qsizetype(q - run));
        run = q + 1;
        if (count(*q)) ++*dropped;
    }
    out.append(run, qsizetype(end - run));
}

// Outputs of appendKept that count the kept bytes, or copy them into memory that holds them.
struct KeptCount {
    qsizetype n = 0;
    void append(const char*, qsizetype k) { n += k; }
};
// Checks no bounds: there must be room at to for all the kept bytes. Afterwards to stands behind
// the last byte written.
struct KeptCopy {
    char* to;
    void append(const char* p, qsizetype k) {
        std::memcpy(to, p, size_t(k));
        to += k;
    }
};

#if defined(ALX_RESIDUES_SSE2)
// The 32-bit build's processor baseline has no SSE2, so there these are compiled for it and chosen at run time.
#if defined(__SSE2__)
#define ALX_SSE2
#else
// The attribute allows SSE2 instructions in the marked functions alone, so in such a build they
// may be called only after the processor was asked for SSE2.
#define ALX_SSE2 __attribute__((target("sse2")))
#endif
// Needs 16 readable bytes at q, in any alignment. Whatever it accepts must also pass isResidueOf,
// as accepted bytes are not looked at again; a refusal merely sends them to the lookup table.
ALX_SSE2 bool allResidues16(const char* q, qint64 bioProperty) {
    const __m128i blank = _mm_set1_epi8(0x20), del = _mm_set1_epi8(0x7f);
    const __m128i beforeA = _mm_set1_epi8('a' - 1), afterZ = _mm_set1_epi8('z' + 1);
    const __m128i gap = _mm_set1_epi8('-'), dot = _mm_set1_epi8('.'), star = _mm_set1_epi8('*'),
                  query = _mm_set1_epi8('?');
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    __m128i kept;
    if (bioProperty == 2) {
        // Printable ASCII but the blank; bytes from 0x80 on are negative here.
        kept = _mm_and_si128(_mm_cmpgt_epi8(v, blank), _mm_cmplt_epi8(v, del));
    } else {
        // Setting bit 0x20 folds upper case onto lower: 'A' (0x41) becomes 0x61, while '@' and '['
        // become 0x60 and 0x7B, just outside the range. The marks are compared with v itself,
        // because folding would turn a CR (0x0D) into '-'.
        const __m128i lower = _mm_or_si128(v, blank);
        kept = _mm_and_si128(_mm_cmpgt_epi8(lower, beforeA), _mm_cmplt_epi8(lower, afterZ));
        kept = _mm_or_si128(_mm_or_si128(kept, _mm_cmpeq_epi8(v, gap)), _mm_cmpeq_epi8(v, dot));
        kept = _mm_or_si128(_mm_or_si128(kept, _mm_cmpeq_epi8(v, star)), _mm_cmpeq_epi8(v, query));
    }
    // One bit for each byte, so 0xffff means that all 16 passed.
    return _mm_movemask_epi8(kept) == 0xffff;
}

// For n = 40 the blocks at 0 and 16 are tested, then bytes 24 to 39, which overlap the second
// block. If that last test fails the answer is 32 and the caller looks up the other 8. Below 16
// bytes the answer is 0.
ALX_SSE2 qsizetype residuePrefixSse2(const char* p, qsizetype n, qint64 bioProperty) {
    qsizetype i = 0;
    for (; i + 16 <= n; i += 16)
        if (!allResidues16(p + i, bioProperty)) return i;
    // The last bytes, as the 16 that end the line.
    if (i < n && n >= 16 && allResidues16(p + n - 16, bioProperty)) return n;
    return i;
}
#endif

// How many of the first bytes of p[0..n), in steps of 16 (or all n), are all residues of the sequence type
// (isResidueOf).
qsizetype residuePrefix(const char* p, qsizetype n, qint64 bioProperty) {
#if defined(__SSE2__)
    return residuePrefixSse2(p, n, bioProperty);
#elif defined(ALX_RESIDUES_SSE2)
    static const bool sse2 = __builtin_cpu_supports("sse2");
    // 0 is a valid answer for any input: the caller then looks up each byte.
    return sse2 ? residuePrefixSse2(p, n, bioProperty) : 0;
#else
    Q_UNUSED(p);
    Q_UNUSED(n);
    Q_UNUSED(bioProperty);
    return 0;
#endif
}
} // namespace

// Blanks and tabs are kept here, and each byte left out is counted, line ends included.
void appendResidues(QByteArray& residues, const char* p, qsizetype n, qint64* dropped) {
    appendKept(residues, p, n, dropped, isResidueByte, [](char) { return true; });
}

namespace {
template <typename Out>
void appendResiduesTo(Out& residues, const char* p, qsizetype n, qint64 bioProperty, qint64* dropped) {
    const auto keep = [bioProperty](uchar c) { return isResidueOf(bioProperty, c); };
    const auto count = [](char c) { return c != ' ' && c != '\t'; };
    // The table covers types 0 to 3 only; for other values isResidueOf is asked byte by byte.
    if (bioProperty < 0 || bioProperty > 3) return appendKept(residues, p, n, dropped, keep, count);
    // A line of residues is taken 16 bytes at a time; the rest byte by byte, looked up.
    static const auto kResidue = [] {
        // Filled from isResidueOf on first use, so both ways keep the same bytes.
        std::array<std::array<bool, 256>, 4> t{};
        for (int k = 0; k < 4; ++k)
            for (int c = 0; c < 256; ++c)
                t[size_t(k)][size_t(c)] = isResidueOf(k, char16_t(c));
        return t;
    }();
    const qsizetype whole = residuePrefix(p, n, bioProperty);
    const std::array<bool, 256>& table = kResidue[size_t(bioProperty)];
    appendKept(
        residues, p, n, dropped, [&table](uchar c) { return table[c]; }, count, whole);
}
} // namespace

void appendResidues(QByteArray& residues, const char* p, qsizetype n, qint64 bioProperty, qint64* dropped) {
    appendResiduesTo(residues, p, n, bioProperty, dropped);
}

qsizetype countResidues(const char* p, qsizetype n, qint64 bioProperty, qint64* dropped) {
    KeptCount kept;
    appendResiduesTo(kept, p, n, bioProperty, dropped);
    return kept.n;
}

// The room at to must come from countResidues with the same p, n and bioProperty. The bytes left
// out were counted there, so this count is thrown away.
char* copyResidues(char* to, const char* p, qsizetype n, qint64 bioProperty) {
    KeptCopy kept{to};
    qint64 dropped = 0;
    appendResiduesTo(kept, p, n, bioProperty, &dropped);
    return kept.to;
}

// The clearing has to come before fail, which adds the one alert that should remain.
void failAsNoText(RowsRead& r, const TextDecoder& decoder) {
    r.alerts.clear(); // what was said of the bytes before no longer counts
    r.fail(QStringLiteral("notText"), QStringLiteral("It seems to be %1.").arg(decoder.seemsToBe()));
}

void noteDroppedBytes(std::vector<Diagnostic>& alerts, qint64 dropped) {
    if (dropped <= 0) return;
    alerts.push_back({QStringLiteral("nonResidues"),
                      QStringLiteral("%1 characters that are no residues were left out.").arg(dropped)});
}

// With dropTrailing, "--AC-" has lead 2 and end 4: the row becomes "AC" and its front space grows
// by 2. A row of nothing but c becomes empty and its whole length goes to the front space, as the
// trailing scan stops at lead.
void moveLeadingRun(Sequence& row, char c, bool dropTrailing) {
    QByteArray& s = row.gSequence();
    const char* p = s.constData();
    qsizetype lead = 0;
    while (lead < s.size() && p[lead] == c)
        ++lead;
    qsizetype end = s.size();
    if (dropTrailing)
        while (end > lead && p[end - 1] == c)
            --end;
    if (lead == 0 && end == s.size()) return;
    const qint64 front = qint64(row.gFrontSpace()) + lead;
    // Added in 64 bits and capped, so that a long run cannot wrap SeqInt.
    row.setgFrontSpace(SeqInt(std::min<qint64>(front, std::numeric_limits<SeqInt>::max())));
    // The tail goes first, because end is counted from the old start of the row.
    s.truncate(end);
    s.remove(0, lead);
}

void noteReplacedBases(std::vector<Diagnostic>& alerts, qint64 replaced) {
    if (replaced <= 0) return;
    alerts.push_back({QStringLiteral("replacedBases"),
                      QStringLiteral("%1 base calls that are no residues were read as N.").arg(replaced)});
}

// Moves the arrays into the row. waveSamples has to be read before the moves empty the channels,
// and it comes from channel 2 alone, so the four channels should be equally long.
SequencePtr makeTraceRow(const QString& name, QByteArray bases, std::vector<SeqPos> positions, TraceChannels channels,
                         qint64 version) {
    auto row = std::make_shared<Sequence>();
    row->gSequenceName() = name;
    row->gSequence() = std::move(bases);
    row->gSequenceDic().version = version;
    row->gSequenceDic().waveSamples = qint64(channels.channel[2].size());
    row->setPosition(SharedArray<SeqPos>(std::move(positions)));
    row->setA(SharedArray<SeqSample>(std::move(channels.channel[0])));
    row->setC(SharedArray<SeqSample>(std::move(channels.channel[1])));
    row->setG(SharedArray<SeqSample>(std::move(channels.channel[2])));
    row->setT(SharedArray<SeqSample>(std::move(channels.channel[3])));
    return row;
}
