/*
 * Turns the graph of library records into a typed archive and back. On the way out the root is
 * wrapped in an archive object, and the encoder calls that back to stream the records recursively.
 * On the way in the bytes are first decoded to a tree of objects, from which the records are then
 * built; a misfit is thrown and becomes the error text of the result. Sharing rests on pointer
 * identity in both directions: a record's address when writing, an archive object's address when
 * reading.
 */
#include "formats/LibraryArchive.h"

#include "platform/archive/Decoder.h"
#include "platform/archive/Encoder.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <string>
#include <unordered_map>

using namespace arc;

namespace {

// Takes the 32-bit code when the value fits and the 64-bit one otherwise: 5 goes out as 'i',
// 3000000000 as 'q'.
ObjectPtr intNumber(qint64 v) {
    return Number::ofInt(v, v >= INT32_MIN && v <= INT32_MAX ? 'i' : 'q');
}

// Streams the records straight to the coder: the same bytes as the Foundation objects they stand
// for (mutable dictionaries, arrays and strings), without making those objects first.
class Writer {
public:
    Writer(Encoder& coder, int version) : m_coder(coder), m_version(version) {}

    // The contents of a record's dictionary (its start and chain are written by the caller).
    void contents(const LibraryDic& d) {
        const bool item = d.isItem();
        const bool root = d.kind == LibraryDic::Kind::Root;
        // The count precedes the entries, so it must equal what the branches below emit; a key
        // added there has to be counted here too. A logic group without memo or contents gives 1 +
        // (1 + 1 + 0 + 0) = 3: Name, Array and RealArray.
        const int count = 1 +
                          (item ? bool(d.Contents) + bool(d.Sequence) + bool(d.Memo)
                                : 1 + d.isLogic() + (root || bool(d.Memo)) + bool(d.Contents)) +
                          int(d.extras.size());
        m_coder.writeTypes(kI);
        m_coder.writeInt('i', count);
        entry(kName, d.Name);
        if (item) {
            if (d.Contents) entry(kContents, *d.Contents);
            if (d.Sequence) {
                key(kSequence);
                m_coder.writeObject(std::make_shared<SequenceObject>(d.Sequence, m_version));
            }
            if (d.Memo) entry(kMemo, *d.Memo);
        } else {
            // Written even for an empty group, because the reader refuses a group without this
            // key.
            key(kArray);
            if (d.isLogic()) {
                // In a logic group this array is the triple operand, operation, operand. The
                // number in the middle is what tells the reader that the group is a logic one.
                array(3);
                element(d.operand1);
                m_coder.writeTypes(kAt);
                m_coder.writeObject(intNumber(d.operation));
                element(d.operand2);
                m_coder.endObject();
                key(kRealArray);
                list(d.RealArray);
            } else {
                list(d.Array);
            }
            if (root) {
                // The root's memo is a number and always goes out, hence the root term in the
                // count.
                key(kMemo);
                m_coder.writeObject(intNumber(d.rootMemo));
            } else if (d.Memo) {
                entry(kMemo, *d.Memo);
            }
            if (d.Contents) entry(kContents, *d.Contents);
        }
        // Entries that the reader did not recognise go back with the objects they came with, so
        // they survive a round trip.
        for (const auto& [k, v] : d.extras) {
            m_coder.writeTypes(kAt);
            m_coder.writeKey(keyObject(k.toUtf8()));
            m_coder.writeTypes(kAt);
            m_coder.writeObject(v);
        }
    }

private:
    // Leaves the coder just after the type of the value: the caller must write exactly one object
    // next.
    void key(const ObjectPtr& k) {
        m_coder.writeTypes(kAt);
        m_coder.writeKey(k);
        m_coder.writeTypes(kAt);
    }
    void entry(const ObjectPtr& k, const QString& text) {
        key(k);
        if (!m_coder.beginObject(nullptr, mutableStringChain())) return;
        m_coder.writeTypes(kPlus);
        // ASCII goes byte for byte into a reused buffer; any other text through the codec.
        const qsizetype n = text.size();
        // The buffer only grows, so later strings that are no longer need no allocation.
        if (m_ascii.size() < size_t(n)) m_ascii.resize(size_t(n));
        const QChar* c = text.constData();
        qsizetype i = 0;
        while (i < n && c[i].unicode() < 0x80) {
            m_ascii[size_t(i)] = char(c[i].unicode());
            ++i;
        }
        // fromRawData borrows the buffer without copying, so the coder must be done with the bytes
        // before the next entry overwrites them. Empty text takes this way too, with i and n both
        // 0.
        if (i == n)
            m_coder.writeUnsharedString(QByteArray::fromRawData(m_ascii.data(), n));
        else
            m_coder.writeUnsharedString(text.toUtf8());
        m_coder.endObject();
    }
    // Opens the array and leaves it open: the caller owes n elements and then endObject.
    void array(qint64 n) {
        m_coder.beginObject(nullptr, mutableArrayChain());
        m_coder.writeTypes(kI);
        m_coder.writeInt('i', n);
    }
    void element(const LibraryDicPtr& d) {
        m_coder.writeTypes(kAt);
        if (!d) {
            m_coder.writeObject(nullptr);
            return;
        }
        // The record's address is its identity, which lets a record held by several groups be
        // recognised. On false there is no body to write, so the contents and the closing call are
        // both skipped.
        if (!m_coder.beginObject(d.get(), mutableDictionaryChain())) return;
        contents(*d);
        m_coder.endObject();
    }
    void list(const LibraryDicArray& items) {
        array(qint64(items.size()));
        for (const auto& x : items)
            element(x);
        m_coder.endObject();
    }

    // The chain is taken once from a sample object on first use, and the same reference serves all
    // later strings.
    static const ClassChain& mutableStringChain() {
        static const ClassChain c = String(QByteArray(), true).classChain();
        return c;
    }
    static const ClassChain& mutableArrayChain() {
        static const ClassChain c = Array(true).classChain();
        return c;
    }

public:
    static const ClassChain& mutableDictionaryChain() {
        static const ClassChain c = Dictionary(true).classChain();
        return c;
    }

private:
    inline static const QByteArray kI{"i"}, kAt{"@"}, kPlus{"+"};
    inline static const ObjectPtr kName = keyObject("Name"), kContents = keyObject("Contents"),
                                  kMemo = keyObject("Memo"), kSequence = keyObject("Sequence"),
                                  kArray = keyObject("Array"), kRealArray = keyObject("RealArray");
    // Only borrowed: the writer must not outlive the coder, and it is made anew for each encoding
    // of a root.
    Encoder& m_coder;
    int m_version;
    std::string m_ascii;
};

// The root as an archive object: a mutable dictionary whose contents the writer streams.
class LibraryObject final : public Object {
public:
    LibraryObject(LibraryDicPtr root, int version) : m_root(std::move(root)), m_version(version) {}
    ClassChain classChain() const override { return Writer::mutableDictionaryChain(); }
    // Writes the contents alone, since the start and the class chain of the root are not the
    // writer's part.
    void encodeWithCoder(Encoder& coder) const override {
        Writer w(coder, m_version);
        w.contents(*m_root);
    }
    // The same address that element() would pass for this record, so the root has one identity
    // however it is reached.
    const void* identity() const override { return m_root.get(); }

private:
    LibraryDicPtr m_root;
    int m_version;
};

// Thrown from any depth of the reader to abandon the whole read; what names the key or the role
// that did not fit.
struct WrongKind {
    QString what;
};

// Builds one record for each group or item object, so that groups which share an object share the
// record too. An instance serves a single read, as its maps are keyed by bare pointers that hold
// only while the object tree lives.
class Reader {
public:
    LibraryDicPtr root(const ObjectPtr& o) {
        const Dictionary& d = dictionary(o, QStringLiteral("root"));
        auto r = std::make_shared<LibraryDic>();
        r->kind = LibraryDic::Kind::Root;
        for (const auto& [kObj, v] : d.entries) {
            const QString k = key(kObj);
            if (k == QLatin1String("Name"))
                r->Name = string(v, k);
            else if (k == QLatin1String("Array")) {
                for (const ObjectPtr& g : array(v, k).items)
                    r->Array.push_back(group(g));
            } else if (k == QLatin1String("Memo"))
                r->rootMemo = number(v, k).toInt64();
            else if (k == QLatin1String("Contents"))
                r->Contents = string(v, k);
            else
                r->extras.emplace_back(k, v);
        }
        // Every root returned therefore has a first group, and that group is a plain one.
        if (r->Array.empty() || r->Array.front()->isLogic()) throw WrongKind{QStringLiteral("the All-items group")};
        return r;
    }

private:
    // Reading marks a group whose entries are still being walked; items are entered only when
    // complete.
    enum class State { Reading, Done };

    LibraryDicPtr group(const ObjectPtr& o) {
        auto found = m_records.find(o.get());
        if (found != m_records.end()) {
            // An object already read as an item cannot serve as a group as well.
            if (!found->second.first->isGroup()) throw WrongKind{QStringLiteral("a group")};
            // If A has operand B and B has operand A, reading A marks it, B asks for A again, and
            // the mark is found here instead of recursing without end.
            if (found->second.second == State::Reading)
                throw WrongKind{QStringLiteral("a logic group built on itself")};
            return found->second.first;
        }
        const Dictionary& d = dictionary(o, QStringLiteral("a group"));
        const ObjectPtr arrayObj = d.value("Array");
        if (!arrayObj) throw WrongKind{QStringLiteral("a group without items")};
        const Array& a = array(arrayObj, QStringLiteral("Array"));
        auto g = std::make_shared<LibraryDic>();
        // Settled before the entries are walked, because RealArray may come ahead of Array. Three
        // items in a plain group are not mistaken for a triple: their middle one is a dictionary,
        // not a number.
        const bool logic = a.items.size() == 3 && dynamic_cast<const Number*>(a.items[1].get());
        g->kind = logic ? LibraryDic::Kind::Logic : LibraryDic::Kind::Group;
        // Entered before the operands are followed; otherwise a cycle would not be noticed.
        m_records[o.get()] = {g, State::Reading};
        for (const auto& [kObj, v] : d.entries) {
            const QString k = key(kObj);
            if (k == QLatin1String("Name"))
                g->Name = string(v, k);
            else if (k == QLatin1String("Contents"))
                g->Contents = string(v, k);
            else if (k == QLatin1String("Memo"))
                g->Memo = string(v, k);
            else if (k == QLatin1String("Array")) {
                if (logic) {
                    g->operand1 = group(a.items[0]);
                    g->operation = number(a.items[1], k).toInt64();
                    g->operand2 = group(a.items[2]);
                } else {
                    g->Array.reserve(a.items.size());
                    for (const ObjectPtr& x : a.items)
                        g->Array.push_back(item(x));
                }
            } else if (k == QLatin1String("RealArray") && logic) {
                // Only a logic group gets here: in a plain one this key is kept among the extras.
                for (const ObjectPtr& x : array(v, k).items)
                    g->RealArray.push_back(item(x));
            } else
                g->extras.emplace_back(k, v);
        }
        // Looked up afresh, since the nested reads may have grown the map and made an earlier
        // iterator invalid.
        m_records[o.get()].second = State::Done;
        if (logic) {
            // Evaluation walks the operands recursively: a chain deeper than any made by hand is refused.
            const int depth = 1 + std::max(m_depth[g->operand1.get()], m_depth[g->operand2.get()]);
            if (depth > kMaxLogicDepth) throw WrongKind{QStringLiteral("a logic group nested too deep")};
            m_depth[g.get()] = depth;
        }
        return g;
    }

    // An item holds no other records, so it needs no Reading mark. One with an Array is refused,
    // as that key belongs to groups.
    LibraryDicPtr item(const ObjectPtr& o) {
        auto found = m_records.find(o.get());
        if (found != m_records.end()) {
            if (!found->second.first->isItem()) throw WrongKind{QStringLiteral("an item")};
            return found->second.first;
        }
        const Dictionary& d = dictionary(o, QStringLiteral("an item"));
        auto it = std::make_shared<LibraryDic>();
        for (const auto& [kObj, v] : d.entries) {
            const QString k = key(kObj);
            if (k == QLatin1String("Name"))
                it->Name = string(v, k);
            else if (k == QLatin1String("Contents"))
                it->Contents = string(v, k);
            else if (k == QLatin1String("Memo"))
                it->Memo = string(v, k);
            else if (k == QLatin1String("Sequence")) {
                it->Sequence = sequenceOf(v);
                // A row that cannot be made fails the read rather than leaving an item that has
                // silently lost it.
                if (!it->Sequence) throw WrongKind{k};
            } else if (k == QLatin1String("Array"))
                throw WrongKind{QStringLiteral("an item")};
            else
                it->extras.emplace_back(k, v);
        }
        m_records[o.get()] = {it, State::Done};
        return it;
    }

    // The cast of a null object is null as well, so a nil entry is refused like one of another
    // class. The reference points into the object tree and lives no longer than it.
    static const Dictionary& dictionary(const ObjectPtr& o, const QString& what) {
        auto d = dynamic_cast<const Dictionary*>(o.get());
        if (!d) throw WrongKind{what};
        return *d;
    }
    static const Array& array(const ObjectPtr& o, const QString& what) {
        auto a = dynamic_cast<const Array*>(o.get());
        if (!a) throw WrongKind{what};
        return *a;
    }
    static const Number& number(const ObjectPtr& o, const QString& what) {
        auto n = dynamic_cast<const Number*>(o.get());
        if (!n) throw WrongKind{what};
        return *n;
    }
    static QString string(const ObjectPtr& o, const QString& what) {
        auto s = dynamic_cast<const String*>(o.get());
        if (!s) throw WrongKind{what};
        return s->text();
    }
    static QString key(const ObjectPtr& o) { return string(o, QStringLiteral("a key")); }

    static constexpr int kMaxLogicDepth = 1000;
    std::unordered_map<const Object*, std::pair<LibraryDicPtr, State>> m_records;
    std::unordered_map<const LibraryDic*, int> m_depth; // logic groups: the longest operand chain
};

} // namespace

// Only wraps the root: the records are read when the encoder runs, so changes made before then are
// written too.
ObjectPtr libraryObject(const LibraryDicPtr& root, int sequenceClassVersion) {
    return std::make_shared<LibraryObject>(root, sequenceClassVersion);
}

LibraryReadResult libraryFromObject(const ObjectPtr& object) {
    LibraryReadResult r;
    try {
        Reader reader;
        r.root = reader.root(object);
    } catch (const WrongKind& e) {
        // The caller gets either a whole library or none, never a partly built one.
        r.root = nullptr;
        r.error = QStringLiteral("\"%1\" is of the wrong kind").arg(e.what);
    }
    return r;
}

QByteArray archiveLibrary(const LibraryDicPtr& root) {
    const ObjectPtr o = libraryObject(root);
    Encoder coder;
    coder.encodeRootObject(*o);
    return coder.takeBytes();
}

// Can fail at two stages: the decoder's own error is passed on, while a well-formed archive of
// something else fails in the conversion.
LibraryReadResult unarchiveLibrary(const QByteArray& bytes) {
    const ReadResult archive = readArchive(bytes, documentRegistry());
    if (!archive.ok()) {
        LibraryReadResult r;
        r.error = archive.error;
        return r;
    }
    return libraryFromObject(archive.root);
}

bool writeLibraryFile(const QString& path, const LibraryDicPtr& root, QString* error) {
    const ObjectPtr o = libraryObject(root);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) *error = file.errorString();
        return false;
    }
    Encoder coder(&file);
    coder.encodeRootObject(*o);
    // The order matters: commit replaces the old file and is reached only when the coder and the
    // file have reported no error. Without it QSaveFile discards its temporary file.
    if (!coder.finish() || !file.flush() || file.error() != QFileDevice::NoError || !file.commit()) {
        // The coder's message comes first; when it has none, the failure was the file's.
        if (error) *error = coder.errorString().isEmpty() ? file.errorString() : coder.errorString();
        return false;
    }
    return true;
}

LibraryReadResult readLibraryFile(const QString& path) {
    LibraryReadResult r;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        r.error = f.errorString();
        return r;
    }
    const QByteArray bytes = f.readAll();
    // readAll returns what it got even when the read failed midway, so the error is checked before
    // the bytes are decoded.
    if (f.error() != QFileDevice::NoError) {
        r.error = f.errorString();
        return r;
    }
    return unarchiveLibrary(bytes);
}
