#pragma once

#include "analysis/TermSearch.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <vector>

// Many terms searched in one pass over the rows, each with the term search's own rules and threshold:
// the answer for every term equals TermSearch::FindTerm with that term alone.
//
// A term of plain bases with k allowed mismatches is cut into k + 1 pieces; a hit matches at least one piece
// exactly, so the first q residues of each piece are looked up in one table of all terms, and every place a
// seed names is compared by the term search's own comparison. Windows that hold a residue the seeds do not
// know (codes, gaps that are compared) are compared at every start. Terms that seeds cannot serve (codes,
// "X", pieces under 4 residues) and the rows of a circular document are searched term by term.
class MultiTermSearch {
public:
    MultiTermSearch(const TermSearchSettings& settings, std::vector<QString> terms);
    ~MultiTermSearch();
    MultiTermSearch(const MultiTermSearch&) = delete;
    MultiTermSearch& operator=(const MultiTermSearch&) = delete;

    // The hits of every term (forward and complementary), in the order of FindTerm: by row, then by start.
    // control.threads workers share the rows; a cleared running flag ends the search early.
    std::vector<FindResult> run(const std::vector<TermSearchRow>& rows, const SearchControl& control) const;

    // Whether the term is searched by seeds (tests and benchmarks).
    bool seeded(size_t term) const;

private:
    struct Pattern;
    struct Index;
    struct RowHit {
        std::uint32_t pattern; // term * 2 + strand
        TermHit hit;
    };
    struct RowElements;
    void elementsOf(const QByteArray& S, RowElements& elements) const;
    // False when the row is better searched term by term (many codes, or too long for the element index).
    bool scanRow(const TermSearchRow& row, const std::atomic<bool>* running, RowElements& elements,
                 std::vector<RowHit>& out) const;
    void verify(const QByteArray& S, const RowElements& elements, std::uint32_t pattern, qint64 e,
                std::vector<RowHit>& out) const;
    bool circularRow(const TermSearchRow& row) const;

    TermSearch m_search;
    std::vector<QString> m_terms;
    std::vector<Pattern> m_patterns; // two per term: the term and its complement (when searched)
    std::vector<Index> m_indexes;    // one per seed length
    std::vector<bool> m_seeded;
    std::uint8_t m_residueClass[256]; // 0-3 for a residue that matches exactly one plain base, else 4
    qint64 m_sumSeededLength = 0;
    qint64 m_seededPatterns = 0;
    qint64 m_longest = 0;
};
