// Typing, pasting and the text readers admit the same characters as residues, by the document's sequence type.
#include "formats/AlnReader.h"
#include "formats/TextReader.h"
#include "views/EditingFixture.h"
#include "views/MyViewClipboard.h"

#include <gtest/gtest.h>

using namespace alxtest;

TEST(ResidueRule, TypingPastingAndReadingAgreeOnEveryCharacter) {
    for (const qint64 kind : {0, 1, 2, 3}) {
        int kept = 0;
        for (int code = 1; code < 0x100; ++code) {
            const char16_t c = char16_t(code);
            SCOPED_TRACE("type " + std::to_string(kind) + ", character " + std::to_string(code));
            // Read: one FASTA record whose residues hold the character between two others.
            const QByteArray byte(1, char(code));
            const RowsRead read = [&] {
                TextReader reader(QStringLiteral("x"), kind);
                const QByteArray fasta = ">x\nA" + byte + "C\n";
                reader.feed(fasta.constData(), fasta.size());
                return reader.finish();
            }();
            if (code != '\n' && code != '\r' && code != '>') {
                ASSERT_EQ(read.rows.size(), 1u); // a line end or a ">" there starts lines or records
            }
            const bool layout = code == ' ' || code == '\t' || code == '\n' || code == '\r';
            const bool readerKeeps = !read.rows.empty() && read.rows[0]->gSequence() == "A" + byte + "C";
            EXPECT_EQ(readerKeeps, isResidueOf(kind, c));
            if (!layout && code != '>') {
                EXPECT_EQ(read.alerts.empty(), readerKeeps) << "what is left out is said";
            }
            const RowsRead aln = readAlnFile("CLUSTAL\n\n\nx    A" + byte + "C\n", kind);
            if (!layout) {
                EXPECT_EQ(!aln.rows.empty() && aln.rows[0]->gSequence() == "A" + byte + "C", readerKeeps);
            }

            // Typed at the cursor of a row of that document.
            EditFixture fx;
            fx.dic().gBioProperty = kind;
            const SequencePtr row = fx.add(alxtest::row("r", "AC"));
            fx.layout();
            fx.cursorAfter(row, 1);
            if (code != 0x7F) fx.key(c); // the Delete key
            const bool typed = row->gSequence() == "A" + byte + "C";
            EXPECT_EQ(typed, readerKeeps && code != 0x7F);
            if (!typed) {
                EXPECT_EQ(row->gSequence(), "AC");
            }

            // Pasted between two others.
            const auto pasted =
                MyViewClipboard::residuesOfText(QStringLiteral("A") + QChar(c) + QStringLiteral("C"), kind);
            if (readerKeeps)
                EXPECT_EQ(pasted, "A" + byte + "C");
            else if (layout)
                EXPECT_EQ(pasted, QByteArray("AC")) << "left out as line breaks are";
            else
                EXPECT_FALSE(pasted.has_value());
            kept += readerKeeps;
        }
        EXPECT_EQ(kept, kind == 2 ? 94 : 56); // printable ASCII but the blank; letters and - . * ?
    }
}
