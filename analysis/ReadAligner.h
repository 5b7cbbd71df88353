#pragma once

#include "model/FactorDic.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

// The search passes of the read alignment over its AlignmentDic: reads are placed one by one against
// the profile (the reference, growing with every merged read) by an exact seed of w letters, extended
// both ways with substitutions, short gaps on either side and long insertions.
class ReadAligner {
public:
    struct Settings {
        qint64 W = 10;            // windowLength
        bool useReference = true; // a mismatch keeps the profile's letter; off: their union
    };
    // What a pass reports and asks: the running flag, the progress fraction, the status line, and the
    // reverse complement of a read that matched on the other strand (its residues, traces and records).
    struct Hooks {
        const std::atomic<bool>* gbContinue = nullptr;
        std::function<void(double)> progress;
        std::function<void(const SequencePtr&, bool aligned)> readDone; // "%@ was aligned." / "was passed now."
        std::function<void(const SequencePtr&)> reverseRead;
    };

    ReadAligner(const Settings& settings, const Hooks& hooks);

    // The AlignmentDic: alignedSeq, sourceArray, containedArray. Rows carry gapless residues and front 0.
    QByteArray alignedSeq;
    SequenceArray sourceArray;
    SequenceArray containedArray;

    // _alignmentCore: the passes, until no read is placed, every read is, or the flag is cleared.
    void _alignmentCore();

    // The steps, for tests.
    bool _getValueOf(const char* probe, const char* profile, qint64 w) const;
    bool _compareRangeOfShort(const QByteArray& s, qint64 i, const QByteArray& P, qint64 j) const;
    void _mixSeq(const SequencePtr& r, qint64 o, qint64 p, qint64 w);
    bool _insertHiFn(const SequencePtr& r, qint64& i, qint64& j);
    bool _insertHiFnRev(const SequencePtr& r, qint64& i, qint64& j);
    void _insertTo(qint64 q, qint64 k);

    // Exact letters (the seeds and the long-range search): one base set, the same one; N and
    // characters that are no nucleotide never match exactly. Compatible letters: the same character,
    // or base sets that meet.
    static bool exact(char a, char b);
    static bool compatible(char a, char b);
    qint32 giGap() const { return m_giGap; }

private:
    struct Seed {
        qint64 o = -1, p = -1;
        bool reverse = false;
    };
    bool running() const { return !m_hooks.gbContinue || m_hooks.gbContinue->load(std::memory_order_relaxed); }
    // The first seed of a read in the search order (read offsets from o up, profile offsets 0..3w then
    // every (w + 1)-th), by the index of the profile's sampled positions.
    struct ReadKeys {
        qint64 w = -1;
        QByteArray sc;                   // the reverse complement
        std::vector<std::uint64_t> f, r; // keys of every window of the read and of sc
    };
    const ReadKeys& keysOf(const SequencePtr& read, qint64 w);
    Seed search(const QByteArray& s, const ReadKeys& keys, qint64 o, qint64 w);
    void buildProbeIndex(qint64 w);
    qint64 firstSampled(std::uint64_t key, const char* probe, qint64 w) const;
    // Whether any probe of the read, either strand, has the key of a sampled position: a read without
    // one cannot be placed in this pass.
    bool mayMatch(const ReadKeys& keys, qint64 o) const;
    // The long-range search: the first (i0, q) with s[i0, i0 + W) exactly P[q, q + W), q = j + 10t.
    bool longRange(const QByteArray& s, qint64 i, qint64 j, qint64* i0, qint64* q);
    void profileChanged() { ++m_profileVersion; }
    void mismatch(char read, qint64 j);

    Settings m_settings;
    Hooks m_hooks;
    qint32 m_giGap;
    quint64 m_profileVersion = 0;
    // Profile positions by the key of the window there, each key's positions in ascending order.
    class KeyIndex {
    public:
        void reset(std::size_t expected);
        void add(std::uint64_t key, qint64 position);
        // The first position of the key (-1 when none); next() walks on.
        qint32 first(std::uint64_t key) const;
        qint32 next(qint32 entry) const { return m_next[size_t(entry)]; }
        qint64 position(qint32 entry) const { return m_position[size_t(entry)]; }
        bool contains(std::uint64_t key) const { return first(key) >= 0; }

    private:
        std::size_t slot(std::uint64_t key) const;
        std::vector<std::uint64_t> m_keys;
        std::vector<qint32> m_head, m_tail;
        std::vector<qint64> m_position;
        std::vector<qint32> m_next;
    };

    // Sampled profile positions, valid for (m_indexVersion, m_indexW).
    KeyIndex m_probeIndex;
    quint64 m_indexVersion = ~0ull;
    qint64 m_indexW = -1;
    std::unordered_map<const Sequence*, ReadKeys> m_readKeys;
    // The long-range key table of one residue class mod 10.
    KeyIndex m_gridIndex;
    quint64 m_gridVersion = ~0ull;
    qint64 m_gridClass = -1;
};
