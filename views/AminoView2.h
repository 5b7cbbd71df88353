#pragma once

#include "model/FactorDic.h"

#include <memory>
#include <unordered_map>
#include <vector>

class CodonTranslator;
class MyView;

// The translation view without its widget: a read-only alignment view (a MyView of its own) over a
// private dictionary whose rows are the document's rows translated in one reading frame, counted
// from alignment column 1 so that the codons of all rows stay in register. Records are carried over
// into translated columns, and selections made there map back to the nucleotide columns.
class AminoView2 {
public:
    // One nucleotide row and its translated copy (gSeqPointerArray, as pairs).
    struct SeqPointer {
        SequencePtr nucleotide;
        SequencePtr amino;
    };

    explicit AminoView2(MyView& view);
    ~AminoView2();

    // The reading frame F, 1 to 3 (the frame selector's tag); others read as 1.
    void setFrame(qint64 frame);
    qint64 frame() const { return m_frame; }

    // setFactorDic: the refresh. A shallow copy of the document's dictionary with the rows translated
    // and the four record arrays in translated columns, amino acids, text mode. Rows whose residues,
    // front space and start number are as at the last refresh keep their translation.
    void setFactorDic(const FactorDic& document, std::shared_ptr<const CodonTranslator> translator);
    // The private dictionary (the view's).
    const std::shared_ptr<FactorDic>& factorDic() const { return m_factorDic; }
    const std::vector<SeqPointer>& gSeqPointerArray() const { return m_gSeqPointerArray; }
    // How many rows the last refresh translated anew.
    qsizetype translatedRows() const { return m_translatedRows; }

    // A(m): the translated column of nucleotide column m.
    static qint64 aminoColumn(qint64 m, qint64 frame);
    // _changeSeqNtToAA: the translated copy of one row (name and dictionary, no traces).
    static SequencePtr _changeSeqNtToAA(const Sequence& row, qint64 frame, const CodonTranslator& translator);
    // The residues of that copy alone.
    static QByteArray translatedResidues(const QByteArray& residues, qint64 frontSpace, qint64 frame,
                                         const CodonTranslator& translator);
    // _changeDicNtToAA: a record's ends in translated columns (0 stays 0).
    static void _changeDicNtToAA(SelectionDic& record, qint64 frame);
    // _changeDicFrom without the clamp: the nucleotide columns of translated columns a1..a2.
    static std::pair<qint64, qint64> nucleotideColumns(qint64 a1, qint64 a2, qint64 frame);

    // changeSequencePointer: the translated copy of a nucleotide row, or null.
    SequencePtr changeSequencePointer(const SequencePtr& nucleotide) const;
    SequencePtr nucleotideOf(const SequencePtr& amino) const;
    // _changeDicFrom: a new nucleotide record for a translated one, clamped to the row's residues;
    // null when the row is not one of this view's.
    SelectionDicPtr _changeDicFrom(const SelectionDic& record) const;
    // _changeAADicArray:to: the mapped records of the view's selections, in order.
    SelectionDicArray _changeAADicArray(const SelectionDicArray& records) const;

    // mouseUp: after the view's own mouse-up, the document's selections become the mapped ones:
    // named rows get their flag (every other flag cleared). The document's cursor goes before the
    // first column of the last selection, or, with none, before the codon at translated column
    // `clicked` of `clickedRow`. True when the document's view should show its cursor.
    bool mouseUp(FactorDic& document, const SequencePtr& clickedRow, qint64 clicked, SequencePtr* cursorRow,
                 qint64* cursorColumn) const;

    // The dictionary of the "-AA" file: the translated rows alone (shown and full arrays), amino
    // acids, the translated records; no trace data.
    FactorDic aminoFileDic() const;

private:
    struct Cached {
        SequencePtr nucleotide; // kept, so that its address names no other row
        QByteArray residues;
        qint64 frontSpace = 0;
        qint64 startNumber = 0;
        SequencePtr amino;
    };
    void translateRows(const SequenceArray& rows, const CodonTranslator& translator);
    // The copies of the last refresh, by the source records' places: a copy still equal to what
    // its record gives now is kept.
    template <class Ptr> struct RecordCopies { std::vector<Ptr> sources, copies; };
    template <class Ptr>
    std::vector<Ptr> _copyArrayFrom(const std::vector<Ptr>& source, RecordCopies<Ptr>* cache = nullptr) const;
    template <class Ptr> bool stillCopyOf(const Ptr& copy, const Ptr& source, const SequencePtr& amino) const;

    MyView& m_view;
    qint64 m_frame = 1;
    std::shared_ptr<FactorDic> m_factorDic;
    std::vector<SeqPointer> m_gSeqPointerArray;
    std::unordered_map<const Sequence*, SequencePtr> m_toAmino;
    std::unordered_map<const Sequence*, SequencePtr> m_toNucleotide;
    std::unordered_map<const Sequence*, Cached> m_cache;
    std::shared_ptr<const CodonTranslator> m_cacheTranslator;
    qint64 m_cacheFrame = 0;
    qsizetype m_translatedRows = 0;
    RecordCopies<BoxDicPtr> m_boxCopies;
    RecordCopies<FindDicPtr> m_hitCopiesF, m_hitCopiesR;
};
