/*
 * Converts a document (FactorDic) to and from an archive, going through a tree of dictionaries,
 * arrays, numbers, strings and row objects. Writing builds the whole tree first and then hands its
 * root to an Encoder. Reading decodes the tree, sends each root key to its reader in keyReaders,
 * and then repairs the result in a fixed order: check that the rows fit the view and strip bytes
 * that are not residues, drop repeated rows, drop records without a held row. While decoding runs,
 * a thread-local RowsOfRead gathers facts about the rows which those later steps use. The reading
 * helpers throw ReadError, and the exported functions turn it into an error result or false.
 * Copied boxes travel through the same record helpers.
 */
#include "formats/DocumentArchive.h"

#include "formats/LibraryArchive.h"
#include "formats/ReaderSupport.h"

#include "platform/BlockPool.h"
#include "platform/archive/Decoder.h"
#include "platform/archive/Encoder.h"

#include <QHash>
#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <functional>
#include <type_traits>
#include <unordered_set>

using namespace arc;

namespace {

// ---- writing ----

ObjectPtr key(const char* k) {
    return keyObject(QByteArray(k));
}
ObjectPtr intNumber(qint64 v) {
    // The type code follows the value, not the field: 2147483647 is written as 'i', 2147483648 as
    // 'q'.
    return Number::ofInt(v, v >= INT32_MIN && v <= INT32_MAX ? 'i' : 'q');
}
ObjectPtr mutableString(const QString& s) {
    return String::make(s, true);
}

// Keeps entries in the order of the add calls and does not look for duplicates, so extras must not
// repeat a key that was already added. The reader would then see two entries: at the root the
// first one counts, inside a record the last.
class DicBuilder {
public:
    DicBuilder() : m_d(std::make_shared<Dictionary>(true)) {}
    void add(const char* k, ObjectPtr v) { m_d->entries.emplace_back(key(k), std::move(v)); }
    void addExtras(const ExtraEntries& extras) {
        for (const auto& [k, v] : extras)
            m_d->entries.emplace_back(keyObject(k.toUtf8()), v);
    }
    // The builder keeps its own pointer, so an add after take would still change the dictionary
    // handed out.
    std::shared_ptr<Dictionary> take() { return m_d; }

private:
    std::shared_ptr<Dictionary> m_d;
};

// Each call makes a new wrapper around the same row, so a row listed in an array and named by a
// box has two wrappers and one Sequence. The reader keeps a record only if its row decodes to the
// same address as a row of the document's arrays.
ObjectPtr rowObject(const SequencePtr& s, int version) {
    return std::make_shared<SequenceObject>(s, version);
}

// A record without a row leaves the "Sequence" key out instead of writing a null, which is what
// archiveBoxPaste relies on. Both positions are written in any case.
void addSelectionKeys(DicBuilder& b, const SelectionDic& r, int version) {
    if (r.Sequence) b.add("Sequence", rowObject(r.Sequence, version));
    b.add("charNo", intNumber(r.charNo));
    b.add("charNo2", intNumber(r.charNo2));
}

ObjectPtr recordObject(const SelectionDic& r, int version) {
    DicBuilder b;
    addSelectionKeys(b, r, version);
    // Extras hold the keys the reader did not recognize, so a record with unfamiliar keys keeps
    // them through a read and a write.
    b.addExtras(r.extras);
    return b.take();
}

ObjectPtr recordObject(const BoxDic& r, int version) {
    DicBuilder b;
    addSelectionKeys(b, r, version);
    // An optional field is written when it is set, whatever its value: a Property of 0 gets an
    // entry, an unset one gets none, and the reader can tell the two apart.
    if (r.Property) b.add("Property", intNumber(*r.Property));
    if (r.BoxColor) b.add("BoxColor", std::make_shared<ColorObject>(*r.BoxColor));
    if (r.Comment) b.add("Comment", mutableString(*r.Comment));
    if (r.CommentFit) b.add("CommentFit", intNumber(*r.CommentFit));
    if (r.StackNumber) b.add("StackNumber", intNumber(*r.StackNumber));
    if (r.mapDisplay) b.add("mapDisplay", Number::ofBool(*r.mapDisplay));
    if (r.arrowForward) b.add("->", Number::ofBool(*r.arrowForward));
    if (r.arrowBackward) b.add("<-", Number::ofBool(*r.arrowBackward));
    b.addExtras(r.extras);
    return b.take();
}

ObjectPtr recordObject(const FindDic& r, int version) {
    DicBuilder b;
    addSelectionKeys(b, r, version);
    if (r.Identity) b.add("Identity", mutableString(*r.Identity));
    if (r.Comment) b.add("Comment", mutableString(*r.Comment));
    if (r.Contents) b.add("Contents", mutableString(*r.Contents));
    if (r.direction) b.add("direction", mutableString(*r.direction));
    b.addExtras(r.extras);
    return b.take();
}

ObjectPtr arrayObject(const SequenceArray& rows, int version) {
    auto a = std::make_shared<Array>(true);
    a->items.reserve(rows.size());
    for (const auto& s : rows)
        a->items.push_back(rowObject(s, version));
    return a;
}

// Chosen for the record arrays; overload resolution prefers the plain function above for a
// SequenceArray. The recordObject overload for R decides which keys are written. Records must not
// be null, as each is dereferenced.
template <typename R> ObjectPtr arrayObject(const std::vector<std::shared_ptr<R>>& records, int version) {
    auto a = std::make_shared<Array>(true);
    a->items.reserve(records.size());
    for (const auto& r : records)
        a->items.push_back(recordObject(*r, version));
    return a;
}

ObjectPtr stringArray(const QStringList& list) {
    auto a = std::make_shared<Array>(true);
    for (const QString& s : list)
        a->items.push_back(String::make(s, false));
    return a;
}

// Unlike the optional fields of a box, the six named keys are written even when empty. The texts
// here are made with the flag false, where mutableString passes true.
ObjectPtr codonTableObject(const CodonTableDic& t) {
    DicBuilder b;
    b.add("Name", String::make(t.Name, false));
    b.add("Seq", stringArray(t.Seq));
    b.add("AA", stringArray(t.AA));
    auto counts = std::make_shared<Array>(true);
    for (qint64 c : t.Count)
        counts->items.push_back(intNumber(c));
    b.add("Count", counts);
    b.add("Start", String::make(t.Start, false));
    b.add("Memo", String::make(t.Memo, false));
    b.addExtras(t.extras);
    return b.take();
}

ObjectPtr attributeObject(const AttributeDic& a) {
    // Built without DicBuilder, whose dictionaries are made with true where this one takes false.
    auto d = std::make_shared<Dictionary>(false);
    if (a.NSFont) d->entries.emplace_back(key("NSFont"), std::make_shared<FontObject>(*a.NSFont));
    for (const auto& [k, v] : a.extras)
        d->entries.emplace_back(keyObject(k.toUtf8()), v);
    return d;
}

// ---- reading ----

struct ReadError {
    // ReadError has no base class, so a handler for std::exception would not catch it. Code that
    // calls the helpers below has to catch ReadError itself.
    QString message;
};
// Being noreturn, it lets the helpers below dereference their cast right after the check. The name
// passed in is the key being read, so the message says which entry was at fault.
[[noreturn]] void wrongKind(const QString& what) {
    throw ReadError{QStringLiteral("\"%1\" is of the wrong kind").arg(what)};
}

QString keyText(const ObjectPtr& k) {
    auto s = dynamic_cast<const String*>(k.get());
    if (!s) throw ReadError{QStringLiteral("a dictionary key is not text")};
    return s->text();
}

// A null object fails the cast as well and is reported as the wrong kind. The reference returned
// points into the object held by v, so it is good for as long as the decoded tree is; the same
// goes for asArray and asDictionary.
const Number& asNumber(const ObjectPtr& v, const QString& what) {
    auto n = dynamic_cast<const Number*>(v.get());
    if (!n) wrongKind(what);
    return *n;
}

QString asString(const ObjectPtr& v, const QString& what) {
    auto s = dynamic_cast<const String*>(v.get());
    if (!s) wrongKind(what);
    return s->text();
}

const Array& asArray(const ObjectPtr& v, const QString& what) {
    auto a = dynamic_cast<const Array*>(v.get());
    if (!a) wrongKind(what);
    return *a;
}

const Dictionary& asDictionary(const ObjectPtr& v, const QString& what) {
    auto d = dynamic_cast<const Dictionary*>(v.get());
    if (!d) wrongKind(what);
    return *d;
}

Color asColor(const ObjectPtr& v, const QString& what) {
    auto c = dynamic_cast<const ColorObject*>(v.get());
    if (!c) wrongKind(what);
    return c->color;
}

SequencePtr asRow(const ObjectPtr& v, const QString& what) {
    SequencePtr row = sequenceOf(v);
    if (!row) wrongKind(what);
    return row;
}

// Records are read as signed 32-bit numbers.
qint64 recordInt(const ObjectPtr& v, const QString& what) {
    // The narrowing wraps instead of failing: a stored 4294967295 comes back as -1. The document's
    // own integer keys do not pass through here and keep 64 bits.
    return qint32(asNumber(v, what).toInt64());
}

// Reads the keys common to the three record kinds; returns false for keys it does not know.
bool readSelectionKey(SelectionDic& r, const QString& k, const ObjectPtr& v) {
    // False means the key is unknown, and the caller goes on to its own keys or the extras. A
    // known key with a value of the wrong kind throws instead, so it cannot slip into the extras.
    if (k == QLatin1String("Sequence"))
        r.Sequence = asRow(v, k);
    else if (k == QLatin1String("charNo"))
        r.charNo = recordInt(v, k);
    else if (k == QLatin1String("charNo2"))
        r.charNo2 = recordInt(v, k);
    else
        return false;
    return true;
}

// The general template has no body, so a new record kind does not build until it gets its own
// specialization.
template <typename R> std::shared_ptr<R> readRecord(const ObjectPtr& object, const QString& arrayKey);

template <> std::shared_ptr<SelectionDic> readRecord<SelectionDic>(const ObjectPtr& object, const QString& arrayKey) {
    auto r = std::make_shared<SelectionDic>();
    // Entries are taken in file order with no check for repeats, so a later "charNo" overwrites an
    // earlier one. The root dictionary is treated the other way round in unarchiveFactorDic.
    for (const auto& [kObj, v] : asDictionary(object, arrayKey).entries) {
        const QString k = keyText(kObj);
        if (!readSelectionKey(*r, k, v)) r->extras.emplace_back(k, v);
    }
    return r;
}

template <> std::shared_ptr<BoxDic> readRecord<BoxDic>(const ObjectPtr& object, const QString& arrayKey) {
    auto r = std::make_shared<BoxDic>();
    for (const auto& [kObj, v] : asDictionary(object, arrayKey).entries) {
        const QString k = keyText(kObj);
        // Common keys are tried first; the continue keeps an entry that was already used from
        // reaching the extras at the end of the chain.
        if (readSelectionKey(*r, k, v)) continue;
        if (k == QLatin1String("Comment"))
            r->Comment = asString(v, k);
        else if (k == QLatin1String("Property"))
            r->Property = recordInt(v, k);
        else if (k == QLatin1String("BoxColor"))
            r->BoxColor = asColor(v, k);
        else if (k == QLatin1String("CommentFit"))
            r->CommentFit = recordInt(v, k);
        else if (k == QLatin1String("StackNumber"))
            r->StackNumber = recordInt(v, k);
        else if (k == QLatin1String("mapDisplay"))
            r->mapDisplay = asNumber(v, k).toBool();
        else if (k == QLatin1String("->"))
            r->arrowForward = asNumber(v, k).toBool();
        else if (k == QLatin1String("<-"))
            r->arrowBackward = asNumber(v, k).toBool();
        else
            r->extras.emplace_back(k, v);
    }
    return r;
}

template <> std::shared_ptr<FindDic> readRecord<FindDic>(const ObjectPtr& object, const QString& arrayKey) {
    auto r = std::make_shared<FindDic>();
    for (const auto& [kObj, v] : asDictionary(object, arrayKey).entries) {
        const QString k = keyText(kObj);
        if (readSelectionKey(*r, k, v)) continue;
        if (k == QLatin1String("Identity"))
            r->Identity = asString(v, k);
        else if (k == QLatin1String("Comment"))
            r->Comment = asString(v, k);
        else if (k == QLatin1String("Contents"))
            r->Contents = asString(v, k);
        else if (k == QLatin1String("direction"))
            r->direction = asString(v, k);
        else
            r->extras.emplace_back(k, v);
    }
    return r;
}

void readArray(const ObjectPtr& v, const QString& k, SequenceArray* out) {
    const Array& rows = asArray(v, k);
    // Whatever the member held before is replaced, not extended. If a later item throws, the array
    // stays half filled, which does no harm because unarchiveFactorDic then resets the whole
    // document.
    out->clear();
    out->reserve(rows.items.size());
    for (const ObjectPtr& item : rows.items)
        out->push_back(asRow(item, k));
}

template <typename R> void readArray(const ObjectPtr& v, const QString& k, std::vector<std::shared_ptr<R>>* out) {
    out->clear();
    for (const ObjectPtr& item : asArray(v, k).items)
        out->push_back(readRecord<R>(item, k));
}

QStringList readStringArray(const ObjectPtr& v, const QString& what) {
    QStringList out;
    for (const ObjectPtr& item : asArray(v, what).items)
        out << asString(item, what);
    return out;
}

CodonTableDic readCodonTable(const ObjectPtr& object) {
    const QString what = QStringLiteral("gCodonTableArray");
    CodonTableDic t;
    for (const auto& [kObj, v] : asDictionary(object, what).entries) {
        const QString k = keyText(kObj);
        if (k == QLatin1String("Name"))
            t.Name = asString(v, k);
        else if (k == QLatin1String("Seq"))
            t.Seq = readStringArray(v, k);
        else if (k == QLatin1String("AA"))
            t.AA = readStringArray(v, k);
        else if (k == QLatin1String("Count")) {
            for (const ObjectPtr& item : asArray(v, k).items)
                t.Count.push_back(asNumber(item, k).toInt64());
        } else if (k == QLatin1String("Start"))
            t.Start = asString(v, k);
        else if (k == QLatin1String("Memo"))
            t.Memo = asString(v, k);
        else
            t.extras.emplace_back(k, v);
    }
    return t;
}

AttributeDic readAttributes(const ObjectPtr& object) {
    AttributeDic a;
    for (const auto& [kObj, v] : asDictionary(object, QStringLiteral("gAttributeDic")).entries) {
        const QString k = keyText(kObj);
        if (k == QLatin1String("NSFont")) {
            // The font is the one entry with a type of its own; other attributes are kept as
            // decoded objects and written back by attributeObject.
            auto f = dynamic_cast<const FontObject*>(v.get());
            if (!f) wrongKind(k);
            a.NSFont = f->font;
        } else {
            a.extras.emplace_back(k, v);
        }
    }
    return a;
}

using KeyReader = std::function<void(FactorDic&, const ObjectPtr&)>;

// Maps each known root key to a function that checks the value's kind and stores it in the
// matching member. The table is built on the first call and shared from then on; it is only read
// afterwards, and C++ guards the initialization of a local static against concurrent calls.
const QHash<QString, KeyReader>& keyReaders() {
    static const QHash<QString, KeyReader> readers = [] {
        QHash<QString, KeyReader> r;
// The member's name, turned into text by #k, is the key in the file. Renaming a FactorDic member
// in the key lists therefore changes the file format.
#define ALX_READ_INT(k, def)                                                                                           \
    r.insert(QStringLiteral(#k),                                                                                       \
             [](FactorDic& d, const ObjectPtr& v) { d.k = asNumber(v, QStringLiteral(#k)).toInt64(); });
#define ALX_READ_REAL(k, def)                                                                                          \
    r.insert(QStringLiteral(#k),                                                                                       \
             [](FactorDic& d, const ObjectPtr& v) { d.k = asNumber(v, QStringLiteral(#k)).toDouble(); });
// Serves plain and optional flags alike, because assigning a bool to an optional member also marks
// it as present. ALX_READ_REAL is used for optional reals in the same way.
#define ALX_READ_FLAG(k, def)                                                                                          \
    r.insert(QStringLiteral(#k),                                                                                       \
             [](FactorDic& d, const ObjectPtr& v) { d.k = asNumber(v, QStringLiteral(#k)).toBool(); });
#define ALX_READ_COLOR(k, def)                                                                                         \
    r.insert(QStringLiteral(#k), [](FactorDic& d, const ObjectPtr& v) { d.k = asColor(v, QStringLiteral(#k)); });
#define ALX_READ_STRING(k, def)                                                                                        \
    r.insert(QStringLiteral(#k), [](FactorDic& d, const ObjectPtr& v) { d.k = asString(v, QStringLiteral(#k)); });
// The type of d.k picks the readArray overload: rows for a SequenceArray, the record template for
// the others.
#define ALX_READ_ARRAY(k, type)                                                                                        \
    r.insert(QStringLiteral(#k), [](FactorDic& d, const ObjectPtr& v) { readArray(v, QStringLiteral(#k), &d.k); });
        // The same lists drive factorDicObject, so a key added to one of them is both read and
        // written. A new list has to be expanded in both places, and if its keys are optional,
        // also where unarchiveFactorDic clears absent ones.
        ALX_INT_KEYS(ALX_READ_INT)
        ALX_REAL_KEYS(ALX_READ_REAL)
        ALX_FLAG_KEYS(ALX_READ_FLAG)
        ALX_OPTIONAL_FLAG_KEYS(ALX_READ_FLAG)
        ALX_OPTIONAL_REAL_KEYS(ALX_READ_REAL)
        ALX_COLOR_KEYS(ALX_READ_COLOR)
        ALX_STRING_KEYS(ALX_READ_STRING)
        ALX_RECORD_ARRAY_KEYS(ALX_READ_ARRAY)
#undef ALX_READ_INT
#undef ALX_READ_REAL
#undef ALX_READ_FLAG
#undef ALX_READ_COLOR
#undef ALX_READ_STRING
#undef ALX_READ_ARRAY
        r.insert(QStringLiteral("gAttributeDic"),
                 [](FactorDic& d, const ObjectPtr& v) { d.gAttributeDic = readAttributes(v); });
        r.insert(QStringLiteral("gCodonTableArray"), [](FactorDic& d, const ObjectPtr& v) {
            d.gCodonTableArray.clear();
            for (const ObjectPtr& t : asArray(v, QStringLiteral("gCodonTableArray")).items)
                d.gCodonTableArray.push_back(readCodonTable(t));
        });
        r.insert(QStringLiteral("gRootDic"), [](FactorDic& d, const ObjectPtr& v) {
            LibraryReadResult library = libraryFromObject(v);
            // The library reader reports errors in its result; rethrowing them as ReadError makes
            // a bad library fail the whole document like any other bad key.
            if (!library.ok()) throw ReadError{QStringLiteral("gRootDic: ") + library.error};
            d.gRootDic = library.root;
        });
        return r;
    }();
    return readers;
}

// Rows are what records are checked against, so they have no owner to lose. This overload lets
// ALX_DROP run over the complete list of arrays without singling out the row arrays.
int dropOrphans(SequenceArray&, const std::unordered_set<const Sequence*>&) {
    return 0;
}

// Records whose row the document does not hold cannot be shown or edited: they are dropped.
template <typename R>
int dropOrphans(std::vector<std::shared_ptr<R>>& records, const std::unordered_set<const Sequence*>& held) {
    const auto before = records.size();
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [&](const auto& r) { return !r->Sequence || !held.count(r->Sequence.get()); }),
                  records.end());
    return int(before - records.size());
}

// Rows read one after another lie at rising addresses, in a few stretches (one per block of memory the read took):
// rising stretches whose address ranges do not overlap hold no row twice, which needs no sort to see. A stretch
// ends at a long step too, which may pass over a block taken later.
bool risingInDisjointStretches(const SequenceArray& rows) {
    constexpr size_t kMaxStretches = 4096;
    constexpr quintptr kLongStep = quintptr(1) << 20;
    std::vector<std::pair<quintptr, quintptr>> stretches; // first and last address of each
    for (const SequencePtr& row : rows) {
        const auto a = quintptr(row.get());
        // A row extends the current stretch only if it lies higher than the last one, by less than
        // 1 MiB. With rows at 0x1000, 0x1200 and 0x900000, the first two form one stretch and the
        // third starts another. An equal or lower address starts a new stretch too.
        if (!stretches.empty() && a > stretches.back().second && a - stretches.back().second < kLongStep) {
            stretches.back().second = a;
            continue;
        }
        // False means "not proven", not "has a repeat": the caller then sorts the addresses to
        // find out. The limit bounds the work for rows scattered over memory.
        if (stretches.size() == kMaxStretches) return false;
        stretches.emplace_back(a, a);
    }
    std::sort(stretches.begin(), stretches.end());
    // After sorting by first address, comparing neighbours is enough. For rows at 0x1000, 0x1200
    // and 0x1000 again, the stretches are 0x1000 to 0x1000 and 0x1000 to 0x1200; they touch, so
    // the repeat is caught. The comparison must include equality for that.
    for (size_t i = 1; i < stretches.size(); ++i)
        if (stretches[i].first <= stretches[i - 1].second) return false;
    return true;
}

// A row object listed twice in one array is one row shown twice: typing in one would change both.
int dropRepeatedRows(SequenceArray& rows) {
    if (risingInDisjointStretches(rows)) return 0;
    // Sorted addresses find a repeat without a hash per row; only a file with one pays for the rest.
    std::vector<const Sequence*> sorted(rows.size());
    std::transform(rows.begin(), rows.end(), sorted.begin(), [](const SequencePtr& s) { return s.get(); });
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) return 0;
    std::unordered_set<const Sequence*> seen;
    const auto before = rows.size();
    // The first listing of a row stays and the order of the others is kept. The set is captured by
    // reference because the algorithm may copy the predicate, and all copies must share what has
    // been seen.
    rows.erase(
        std::remove_if(rows.begin(), rows.end(), [&](const SequencePtr& s) { return !seen.insert(s.get()).second; }),
        rows.end());
    return int(before - rows.size());
}

// Whether all n bytes at p are residue bytes: blocks of 64 bytes, which the compiler does 16 a step.
bool allResidueBytes(const char* p, qint64 n) {
    // The subtraction wraps around in a byte, so one comparison tests both ends of 0x20 to 0x7E:
    // 'A' gives 0x21 and passes, a line feed gives 0xEA and 0x7F gives 0x5F, both above 0x5E. Tab
    // also lands above but is let through by the second factor. The single & avoids a branch. The
    // rule has to agree with isResidueByte, or rows would be flagged or passed over wrongly.
    const auto bad = [](uchar c) { return uchar(uchar(uchar(c - 0x20) > 0x7E - 0x20) & uchar(c != '\t')); };
    qint64 i = 0;
    for (; i + 64 <= n; i += 64) {
        // The findings of a block are gathered without leaving the inner loop early, since an exit
        // per byte would prevent the vector steps. The test comes once per 64 bytes.
        uchar any = 0;
        for (int k = 0; k < 64; ++k)
            any |= bad(uchar(p[i + k]));
        if (any) return false;
    }
    // Handles the last 0 to 63 bytes; an empty row gets here directly and passes.
    for (; i < n; ++i)
        if (bad(uchar(p[i]))) return false;
    return true;
}

// Residue bytes follow the text readers' rule: control bytes go, with their trace peaks.
qint64 dropNonResidues(Sequence& row) {
    // Returns how many bytes were removed. For residues A, 0x01, C, G with peaks 10, 20, 30, 40
    // the row becomes ACG with 10, 30, 40, and the result is 1.
    const QByteArray& in = row.gSequence();
    const auto bad = [](char c) { return !isResidueByte(uchar(c)); };
    if (allResidueBytes(in.constData(), in.size())) return 0;
    const std::vector<SeqPos>& positions = row.Position().values();
    const bool trace = row.hasTrace() && !positions.empty();
    QByteArray kept;
    kept.reserve(in.size());
    std::vector<SeqPos> keptPositions;
    const char* p = in.constData();
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (bad(p[i])) continue;
        kept.append(p[i]);
        // There may be fewer peaks than residues; residues past the end of the list are kept
        // without one.
        if (trace && size_t(i) < positions.size()) keptPositions.push_back(positions[size_t(i)]);
    }
    // Counted before setgSequence, because in may refer to the row's own bytes, which that call
    // replaces.
    const qint64 dropped = in.size() - kept.size();
    row.setgSequence(kept);
    if (trace) row.setPosition(SharedArray<SeqPos>(std::move(keptPositions)));
    return dropped;
}

// The view lays the columns out from the leftmost front space to the rightmost row end; wider than
// this it cannot show them (nor can the 32-bit build count them).
constexpr qint64 kMaxColumns = qint64(1) << 31;

// Residue numbers count on from the start number across the columns.
constexpr qint64 kMaxStartNumber = qint64(1) << 62;

// Whether the view can show the row as read, the columns it spans taken into lo and hi.
bool rowFits(const Sequence& s, qint64* lo, qint64* hi) {
    // Answers false without touching lo and hi. The row's end is tested as f against kMaxColumns -
    // L, so f + L is computed only for values known to be in range. With L = 10 the largest front
    // space allowed is 2147483638. A negative front space is fine down to -kMaxColumns.
    const qint64 f = s.gFrontSpace(), L = s.gSequence().size(), start = s.gStartNumber();
    if (f < -kMaxColumns || f > kMaxColumns - L) return false;
    // With this limit, a start number plus a column count of up to 2^31 stays far below the 2^63
    // where qint64 would overflow.
    if (start < -kMaxStartNumber || start > kMaxStartNumber) return false;
    *lo = std::min(*lo, f);
    *hi = std::max(*hi, f + L);
    return true;
}

// What the read on this thread notes of each row as it makes it, while the row's bytes are at hand, so that the
// rows need no second look after the read unless one of them asks for it.
struct RowsOfRead {
    // Held by shared pointer because the rows allocated from it end up in the returned document
    // and outlive this struct, a local of unarchiveFactorDic.
    std::shared_ptr<BlockPool> pool = std::make_shared<BlockPool>(); // one piece of memory holds thousands of rows
    std::vector<const Sequence*> toClean; // rows whose residues hold bytes the residue rule leaves out
    bool allFit = true;                   // every row read fits the view, the columns of all between lo and hi
    // Both start at 0, so column 0 belongs to the span even if no row reaches it: a single row
    // covering columns 100 to 160 yields 0 and 160.
    qint64 lo = 0, hi = 0;
};
// The row factory in nativeRegistry receives just the Decoder, so this pointer is how it finds the
// current read. It is null except during the decoding in unarchiveFactorDic; rows made at other
// times come from the ordinary heap and nothing is noted about them.
thread_local RowsOfRead* t_read = nullptr;

const ClassRegistry& nativeRegistry() {
    static const ClassRegistry registry = [] {
        ClassRegistry r = documentRegistry();
        // Replaces the plain decoding of "Sequence" with one that builds the row inside its
        // object, so object and row share one allocation.
        r.add("Sequence", [](Decoder& d) -> ObjectPtr {
            auto object =
                t_read ? std::allocate_shared<ReadSequenceObject>(PoolAllocator<ReadSequenceObject>(t_read->pool))
                       : std::make_shared<ReadSequenceObject>();
            Sequence::initWithCoder(d, &object->row);
            if (t_read) {
                const QByteArray& residues = object->row.gSequence();
                // The address of the embedded row is what fitsTheViewDroppingNonResidues later
                // looks up with the pointers from the document's arrays. The bytes are not cleaned
                // here, only flagged.
                if (!allResidueBytes(residues.constData(), residues.size())) t_read->toClean.push_back(&object->row);
                if (!rowFits(object->row, &t_read->lo, &t_read->hi)) t_read->allFit = false;
            }
            return object;
        });
        return r;
    }();
    return registry;
}

QString damagedOrCutShort() {
    return QStringLiteral("The file is damaged or cut short.");
}

// One pass over the rows, a million of them at a time: whether the view can show them (as read), and the bytes
// their residues lose to the residue rule (a row in both arrays has nothing left to lose the second time). The
// arrays hold rows of the read only: when all those fit, and none is to be cleaned, the pass is not needed.
bool fitsTheViewDroppingNonResidues(FactorDic& dic, const RowsOfRead& read, qint64* nonResidues) {
    *nonResidues = 0;
    // The notes cover every row decoded, including one that just a record refers to. Such a row
    // can spoil this shortcut, but then the pass below decides from the document's arrays alone.
    if (read.allFit && read.hi - read.lo <= kMaxColumns && read.toClean.empty()) return true;
    qint64 lo = 0, hi = 0;
    for (const SequenceArray* rows : {&dic.gSuperSeqArray, &dic.gSequenceArray})
        for (const SequencePtr& s : *rows) {
            if (!rowFits(*s, &lo, &hi)) return false;
            // Needs toClean sorted with the same std::less, which unarchiveFactorDic does right
            // after decoding. std::less gives a total order even for pointers to unrelated
            // objects, which a bare < does not promise.
            if (std::binary_search(read.toClean.begin(), read.toClean.end(), s.get(), std::less<const Sequence*>()))
                *nonResidues += dropNonResidues(*s);
        }
    return hi - lo <= kMaxColumns;
}

} // namespace

ObjectPtr codonTablesObject(const CodonTableArray& tables) {
    auto a = std::make_shared<Array>(true);
    for (const auto& t : tables)
        a->items.push_back(codonTableObject(t));
    return a;
}

// Fills *out only when all tables were read; on failure it keeps its old contents. error may be
// null.
bool codonTablesFromObject(const ObjectPtr& object, CodonTableArray* out, QString* error) {
    try {
        CodonTableArray tables;
        for (const ObjectPtr& t : asArray(object, QStringLiteral("gCodonTableArray")).items)
            tables.push_back(readCodonTable(t));
        *out = std::move(tables);
        return true;
    } catch (const ReadError& e) {
        if (error) *error = e.message;
        return false;
    }
}

// Builds the complete tree for a document. Optional keys that are unset and a missing library get
// no entry, and unarchiveFactorDic reads their absence back as unset. The extras go last.
ObjectPtr factorDicObject(const FactorDic& dic, int sequenceClassVersion) {
    DicBuilder b;
#define ALX_WRITE_ARRAY(k, type) b.add(#k, arrayObject(dic.k, sequenceClassVersion));
    ALX_RECORD_ARRAY_KEYS(ALX_WRITE_ARRAY)
#undef ALX_WRITE_ARRAY
    b.add("gCodonTableArray", codonTablesObject(dic.gCodonTableArray));
#define ALX_WRITE_INT(k, def) b.add(#k, intNumber(dic.k));
#define ALX_WRITE_REAL(k, def) b.add(#k, Number::ofReal(dic.k, 'd'));
#define ALX_WRITE_FLAG(k, def) b.add(#k, Number::ofBool(dic.k));
#define ALX_WRITE_OPTIONAL_FLAG(k, def)                                                                                \
    if (dic.k) b.add(#k, Number::ofBool(*dic.k));
#define ALX_WRITE_OPTIONAL_REAL(k, def)                                                                                \
    if (dic.k) b.add(#k, Number::ofReal(*dic.k, 'd'));
#define ALX_WRITE_COLOR(k, def) b.add(#k, std::make_shared<ColorObject>(dic.k));
#define ALX_WRITE_STRING(k, def) b.add(#k, mutableString(dic.k));
    ALX_INT_KEYS(ALX_WRITE_INT)
    ALX_REAL_KEYS(ALX_WRITE_REAL)
    ALX_FLAG_KEYS(ALX_WRITE_FLAG)
    ALX_OPTIONAL_FLAG_KEYS(ALX_WRITE_OPTIONAL_FLAG)
    ALX_OPTIONAL_REAL_KEYS(ALX_WRITE_OPTIONAL_REAL)
    ALX_COLOR_KEYS(ALX_WRITE_COLOR)
    ALX_STRING_KEYS(ALX_WRITE_STRING)
#undef ALX_WRITE_INT
#undef ALX_WRITE_REAL
#undef ALX_WRITE_FLAG
#undef ALX_WRITE_OPTIONAL_FLAG
#undef ALX_WRITE_OPTIONAL_REAL
#undef ALX_WRITE_COLOR
#undef ALX_WRITE_STRING
    b.add("gAttributeDic", attributeObject(dic.gAttributeDic));
    if (dic.gRootDic) b.add("gRootDic", libraryObject(dic.gRootDic, sequenceClassVersion));
    b.addExtras(dic.extras);
    return b.take();
}

QByteArray archiveFactorDic(const FactorDic& dic, int sequenceClassVersion) {
    const ObjectPtr root = factorDicObject(dic, sequenceClassVersion);
    Encoder coder;
    coder.encodeRootObject(*root);
    return coder.takeBytes();
}

bool writeFactorDic(const FactorDic& dic, QIODevice* device, QString* error) {
    // The named pointer keeps the tree alive until finish has returned.
    const ObjectPtr root = factorDicObject(dic);
    Encoder coder(device);
    coder.encodeRootObject(*root);
    // Success is judged by finish alone, so it has to be called even though the root was already
    // encoded.
    if (coder.finish()) return true;
    if (error) *error = coder.errorString();
    return false;
}

// True means the file could be opened and was not cut short, not that it held a good document: the
// caller must still look at out->ok(). If the file cannot be opened, *out is left as it was.
bool readFactorDicFile(const QString& path, FactorDicReadResult* out, const ReadProgress& progress) {
    MappedFile file;
    if (!file.open(path)) return false;
    const qint64 size = file.size();
    *out = unarchiveFactorDic(file.bytes(), [&](qint64 offset) {
        // The offset serves two purposes: it lets the mapped file give up what lies before it, and
        // it is passed on as progress. Without a progress function the answer is true and the read
        // goes on.
        file.releaseBefore(offset);
        return !progress || progress(offset, size);
    });
    // Can be asked only after the read; whatever was decoded from such a file is thrown away, even
    // if it looked complete.
    if (file.cutShort()) {
        *out = FactorDicReadResult{};
        return false;
    }
    if (out->ok() && progress) progress(size, size);
    return true;
}

FactorDicReadResult unarchiveFactorDic(const QByteArray& bytes, const Checkpoint& checkpoint, bool readInPlace) {
    FactorDicReadResult result;
    RowsOfRead rowsRead;
    const ReadResult archive = [&] {
        t_read = &rowsRead;
        // The guard clears the pointer on a normal return and on an exception alike. Without it,
        // t_read would go on pointing at a local that is gone, and the next row decoded on this
        // thread would write there.
        struct Done {
            ~Done() { t_read = nullptr; }
        } done;
        return readArchive(bytes, nativeRegistry(), checkpoint, readInPlace);
    }();
    std::sort(rowsRead.toClean.begin(), rowsRead.toClean.end(), std::less<const Sequence*>());
    // Tested before ok(), so a read the user stopped is not reported as a damaged document and
    // gets no errorKey.
    if (archive.cancelled) {
        result.cancelled = true;
        result.error = archive.error;
        return result;
    }
    if (!archive.ok()) {
        result.errorKey = QStringLiteral("badDocument");
        result.error = archive.error;
        result.errorDetail = damagedOrCutShort();
        return result;
    }
    // A null root fails this cast as well and ends in the same error as a root of another kind.
    auto root = dynamic_cast<const Dictionary*>(archive.root.get());
    if (!root) {
        result.errorKey = QStringLiteral("notDocument");
        result.error = QStringLiteral("the file does not hold a document");
        result.errorDetail = QStringLiteral("The file holds something else.");
        return result;
    }
    FactorDic& dic = result.dic;
    const auto& readers = keyReaders();
    QSet<QString> seen;
    try {
        for (const auto& [kObj, v] : root->entries) {
            const QString k = keyText(kObj);
            if (seen.contains(k)) continue; // a dictionary holds each key once; the first one counts
            seen.insert(k);
            auto it = readers.constFind(k);
            if (it != readers.constEnd())
                it.value()(dic, v);
            else
                dic.extras.emplace_back(k, v);
        }
    } catch (const ReadError& e) {
        // Keys before the bad one have already been stored, so the half-read document is replaced
        // by an empty one.
        result.dic = FactorDic{};
        result.errorKey = QStringLiteral("badDocument");
        result.error = e.message;
        result.errorDetail = damagedOrCutShort();
        return result;
    }
    // Reports the known keys the file lacks. Plain values among them keep the defaults of a new
    // FactorDic; the optional keys, the attributes and the codon tables are emptied below, so that
    // defaults are not mistaken for file contents.
    for (auto it = readers.constBegin(); it != readers.constEnd(); ++it)
        if (!seen.contains(it.key())) result.missingKeys.insert(it.key());
            // Optional keys that a file lacks read as absent.
#define ALX_CLEAR_OPTIONAL(k, def)                                                                                     \
    if (!seen.contains(QStringLiteral(#k))) dic.k.reset();
    ALX_OPTIONAL_FLAG_KEYS(ALX_CLEAR_OPTIONAL)
    ALX_OPTIONAL_REAL_KEYS(ALX_CLEAR_OPTIONAL)
#undef ALX_CLEAR_OPTIONAL
    if (!seen.contains(QStringLiteral("gAttributeDic"))) dic.gAttributeDic = AttributeDic{};
    if (!seen.contains(QStringLiteral("gCodonTableArray"))) dic.gCodonTableArray.clear();

    std::unordered_set<const Sequence*> held;
    bool anyRecords = false;
// The row arrays do not count as records. If there are no records, the set stays empty and its
// cost, one hash entry per row, is saved; the orphan pass then runs over empty arrays.
#define ALX_ANY(k, type) anyRecords = anyRecords || (!std::is_same_v<type, SequenceArray> && !dic.k.empty());
    ALX_RECORD_ARRAY_KEYS(ALX_ANY)
#undef ALX_ANY
    if (anyRecords) {
        held.reserve(dic.gSuperSeqArray.size() + dic.gSequenceArray.size());
        for (const auto& s : dic.gSuperSeqArray)
            held.insert(s.get());
        for (const auto& s : dic.gSequenceArray)
            held.insert(s.get());
    }
    qint64 nonResidues = 0;
    // Rows may already have been cleaned when this fails, but the document is discarded then
    // anyway.
    if (!fitsTheViewDroppingNonResidues(dic, rowsRead, &nonResidues)) {
        result.dic = FactorDic{};
        result.errorKey = QStringLiteral("notDocument");
        result.errorDetail = QStringLiteral("Its sequences reach further than an alignment can be shown.");
        result.error = QStringLiteral("a sequence lies beyond column %1 or numbers its residues beyond %2")
                           .arg(kMaxColumns)
                           .arg(kMaxStartNumber);
        return result;
    }
    // The arrays are handled separately because a row may rightly stand in both. Removing repeats
    // leaves one listing of each row, so the addresses in held remain valid for the orphan pass.
    const int repeated = dropRepeatedRows(dic.gSequenceArray) + dropRepeatedRows(dic.gSuperSeqArray);
    if (repeated)
        result.notes.push_back(
            {QStringLiteral("droppedRecords"),
             QStringLiteral("%1 sequences were listed twice; the repeats were left out.").arg(repeated)});
    noteDroppedBytes(result.notes, nonResidues);
    int dropped = 0;
#define ALX_DROP(k, type) dropped += dropOrphans(dic.k, held);
    ALX_RECORD_ARRAY_KEYS(ALX_DROP)
#undef ALX_DROP
    if (dropped)
        result.notes.push_back(
            {QStringLiteral("droppedRecords"),
             QStringLiteral("%1 selections, boxes or hits belonged to no sequence of the file and were left out.")
                 .arg(dropped)});
    return result;
}

QByteArray archiveBoxPaste(const QString& pasteString, const BoxDicArray& boxes) {
    DicBuilder b;
    b.add("gPasteString", mutableString(pasteString));
    auto array = std::make_shared<Array>(true);
    for (const BoxDicPtr& box : boxes) {
        // The row is cleared on a copy, so the document's own box keeps its link. With no row set,
        // the "Sequence" key is not written, and unarchiveBoxPaste refuses boxes that have one.
        BoxDic copy = *box;
        copy.Sequence = nullptr;
        array->items.push_back(recordObject(copy, kSequenceClassVersion));
    }
    b.add("gPasteBoxArray", array);
    const ObjectPtr root = b.take();
    Encoder coder;
    coder.encodeRootObject(*root);
    return coder.takeBytes();
}

// Both outputs are assigned after everything has been read, so a false return leaves them
// unchanged.
bool unarchiveBoxPaste(const QByteArray& bytes, QString* pasteString, BoxDicArray* boxes) {
    const ReadResult archive = readArchive(bytes);
    if (!archive.ok()) return false;
    try {
        const Dictionary& root = asDictionary(archive.root, QStringLiteral("clipboard"));
        const ObjectPtr text = root.value("gPasteString");
        const ObjectPtr array = root.value("gPasteBoxArray");
        // Both keys are required, though the box array itself may be empty.
        if (!text || !array) return false;
        QString t = asString(text, QStringLiteral("gPasteString"));
        BoxDicArray read;
        for (const ObjectPtr& item : asArray(array, QStringLiteral("gPasteBoxArray")).items) {
            BoxDicPtr box = readRecord<BoxDic>(item, QStringLiteral("gPasteBoxArray"));
            if (box->Sequence) return false; // boxes travel without their rows
            read.push_back(std::move(box));
        }
        *pasteString = std::move(t);
        *boxes = std::move(read);
        return true;
    } catch (const ReadError&) {
        return false;
    }
}
