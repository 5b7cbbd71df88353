/*
 * Checks how the sequence type is set and reported. A valid choice is written to the dictionary
 * between the document's two change calls; no choice, or an unknown tag, leaves the type alone and
 * makes no calls. giBioProperty answers from a cache that setFactorDic refreshes, while
 * setProperty answers from the dictionary.
 */
#include "analysis/BioFunctions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records the change bracket with the sequence type at each call.
class FakeDocument : public BioFunctions::Document {
public:
    // Only a reference is kept, so each event records the type at that moment, and the dictionary
    // must outlive this object.
    explicit FakeDocument(const FactorDic& dic) : m_dic(dic) {}
    void changeWillOccur() override { events.push_back({"will", m_dic.gBioProperty}); }
    void changeHadOccur() override { events.push_back({"had", m_dic.gBioProperty}); }
    std::vector<std::pair<std::string, qint64>> events;

private:
    const FactorDic& m_dic;
};

TEST(BioFunctions, SetPropertyFromAMenuItem) {
    auto dic = std::make_shared<FactorDic>();
    FakeDocument document(*dic);
    BioFunctions bio;
    bio.setMyDocument(&document);
    bio.setFactorDic(dic);

    EXPECT_EQ(bio.setProperty(BioProperty::CircularDNA), BioProperty::CircularDNA);
    EXPECT_EQ(dic->gBioProperty, BioProperty::CircularDNA);
    // The first call still sees 0 and the second already sees 3, which proves that the write lies
    // between them.
    const std::vector<std::pair<std::string, qint64>> bracket = {{"will", 0}, {"had", 3}};
    EXPECT_EQ(document.events, bracket);
    EXPECT_EQ(bio.giBioProperty(), BioProperty::DNA) << "the cache follows at the next hand-over";
    bio.setFactorDic(dic);
    EXPECT_EQ(bio.giBioProperty(), BioProperty::CircularDNA);
}

TEST(BioFunctions, SetPropertyWithoutAMenuItem) {
    auto dic = std::make_shared<FactorDic>();
    FakeDocument document(*dic);
    BioFunctions bio;
    bio.setMyDocument(&document);
    EXPECT_EQ(bio.setProperty(std::nullopt), BioProperty::DNA) << "no dictionary yet";

    bio.setFactorDic(dic);
    EXPECT_EQ(bio.setProperty(std::nullopt), BioProperty::DNA);
    // Written past bio on purpose: the next call must return the new type although no hand-over
    // has refreshed the cache.
    dic->gBioProperty = BioProperty::AminoAcid;
    EXPECT_EQ(bio.setProperty(std::nullopt), BioProperty::AminoAcid);
    // A tag that no sequence-type item carries changes nothing.
    EXPECT_EQ(bio.setProperty(qint64(4)), BioProperty::AminoAcid);
    EXPECT_EQ(bio.setProperty(qint64(-1)), BioProperty::AminoAcid);
    // Covers all the calls above: a bracket without a change would show up here.
    EXPECT_TRUE(document.events.empty());
}

// The flag starts out false and simply holds what was set last.
TEST(BioFunctions, RunningFlag) {
    BioFunctions bio;
    EXPECT_FALSE(bio.gbContinue());
    bio.setgbContinue(true);
    EXPECT_TRUE(bio.gbContinue());
    bio.setgbContinue(false);
    EXPECT_FALSE(bio.gbContinue());
}

} // namespace
