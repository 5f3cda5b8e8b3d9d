/*
 * Checks MMachineInfo: its defaults, the table from model to category and bed factor, the needle
 * count and its overflow, the reading of the header words with a fallback to the file name, and
 * the strips it owns. UpdateCategory must follow every change of Model before Category is read;
 * NeedleCount and BedFactor work from Model and Gauge.
 */
#include "model/UprojInfo.h"
#include "platform/Bytes.h"
#include "tests/model/FileReasons.h"

#include <gtest/gtest.h>

namespace {
// Builds a 16-byte header, big-endian: the first word at bytes 0-1, the model at 10-11 and the
// second gauge word at 12-13; every other byte is zero.
std::vector<std::uint8_t> Header(std::uint16_t first, std::uint16_t model, std::uint16_t gauge2) {
    std::vector<std::uint8_t> h(16, 0);
    h[0] = std::uint8_t(first >> 8);
    h[1] = std::uint8_t(first);
    h[10] = std::uint8_t(model >> 8);
    h[11] = std::uint8_t(model);
    h[12] = std::uint8_t(gauge2 >> 8);
    h[13] = std::uint8_t(gauge2);
    return h;
}
} // namespace

TEST(MMachineInfo, DefaultsAndModelTable) {
    MMachineInfo m;
    EXPECT_EQ(m.Category, 4);
    EXPECT_EQ(m.Model, 740);
    EXPECT_EQ(m.Gauge, 7);
    EXPECT_EQ(m.HeaderWord, 2);
    // The default model 740 has bed factor 90, so gauge 7 gives 90 * 7 = 630 needles.
    EXPECT_EQ(m.NeedleCount(), 630);
    const struct {
        int Model, Systems, Factor;
    } cases[] = {{706, 2, 90}, {708, 1, 44}, {710, 1, 44}, {712, 2, 90}, {720, 4, 90},
                 {721, 4, 48}, {725, 2, 48}, {728, 2, 48}, {729, 2, 48}, {740, 4, 90},
                 {745, 2, 90}, {746, 4, 90}, {748, 2, 44}, {741, 0, 0},  {0, 0, 0}};
    for (const auto& c : cases) {
        m.Model = c.Model;
        m.UpdateCategory();
        EXPECT_EQ(m.Category, c.Systems) << c.Model;
        EXPECT_EQ(m.BedFactor(), c.Factor) << c.Model;
    }
    m.Model = 721;
    m.Gauge = 5;
    // Model 721 has factor 48: 48 * 5 = 240.
    EXPECT_EQ(m.NeedleCount(), 240);
    m.Gauge = 0x7FFFFFFF;
    // Any factor above 1 times 0x7FFFFFFF no longer fits in an int.
    EXPECT_THROW(m.NeedleCount(), EIntOverflow);
}

TEST(MMachineInfo, ReadsTheHeaderWordsAndFallsBackToTheFileName) {
    const struct {
        std::uint16_t Model, Gauge2;
        const char* Name;
        int WantModel, WantGauge, WantCategory;
    } cases[] = {
        {740, 14, "x.LST", 740, 7, 4},           {748, 15, "x.LST", 748, 7, 2},
        {0, 14, "KNIT_721e5.LST", 721, 5, 4},    {0, 14, "KNIT.LST", 0, 0, 0},
        {0, 14, "/p/x_740e7/KNIT.LST", 0, 0, 0},
    };
    for (const auto& c : cases) {
        // With model 0 the name decides: a stem ending in "_721e5" gives model 721 and gauge 5,
        // while a pattern in a folder name alone gives zeros. Gauge words 14 and 15 both give
        // gauge 7.
        const auto bytes = Header(0x1234, c.Model, c.Gauge2);
        ByteReader r(bytes.data(), bytes.size());
        MMachineInfo m;
        m.ReadFromMachineFile(r, QString::fromUtf8(c.Name));
        EXPECT_EQ(m.HeaderWord, 0x1234) << c.Name;
        EXPECT_EQ(m.Model, c.WantModel) << c.Name;
        EXPECT_EQ(m.Gauge, c.WantGauge) << c.Name;
        EXPECT_EQ(m.Category, c.WantCategory) << c.Name;
        // The reader stands past the gauge word even when the file name decided.
        EXPECT_EQ(r.Position(), 14u);
    }
}

TEST(MMachineInfo, AShortFileIsAReadErrorAndChangesNothing) {
    const auto bytes = Header(1, 740, 14);
    // One byte short of the 14 the header read needs.
    ByteReader r(bytes.data(), 13);
    MMachineInfo m;
    m.Model = 721;
    EXPECT_EQ(ReasonOf([&] { m.ReadFromMachineFile(r, QStringLiteral("a_740e7.LST")); }),
              reasonmsg::HeaderShort);
    EXPECT_EQ(m.Model, 721);
}

TEST(MMachineInfo, StripsAreOwnedCopies) {
    MMachineInfo five;
    EXPECT_EQ(five.NextStripId(), 1);
    for (int id : {3, 7, 1, 2, 5}) {
        MStrip s;
        s.Id = id;
        five.AddStrip(s);
    }
    // The next id is one past the highest: 7 + 1 = 8. Deleting index 1, which holds id 7, leaves 5
    // + 1 = 6.
    EXPECT_EQ(five.NextStripId(), 8);
    // Five strips take indices 0 to 4 only.
    EXPECT_THROW(five.GetStrip(5), EListError);
    EXPECT_THROW(five.DeleteStrip(-1), EListError);
    five.DeleteStrip(1);
    EXPECT_EQ(five.NextStripId(), 6);

    MMachineInfo two;
    two.Model = 721;
    two.Gauge = 5;
    two.UpdateCategory();
    MStrip a;
    a.Id = 1;
    a.SetName(QStringLiteral("Body"));
    two.AddStrip(a);
    a.Id = 2;
    two.AddStrip(a);
    five.Assign(two);
    EXPECT_EQ(five.StripCount(), 2);
    EXPECT_EQ(five.Model, 721);
    EXPECT_EQ(five.Category, 4);
    EXPECT_EQ(five.GetStrip(1), two.GetStrip(1));
    five.GetStrip(0).Id = 40;
    EXPECT_EQ(two.GetStrip(0).Id, 1) << "the copies are separate objects";
    five.ClearStrips();
    EXPECT_EQ(five.StripCount(), 0);
}
