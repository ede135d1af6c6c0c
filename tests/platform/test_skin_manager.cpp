// The skin manager against a real QApplication on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStyle>
#include <QWidget>
#include <cmath>

#include "platform/qt/skin_manager.h"

namespace {

// Fixed argc and argv for QApplication, which keeps references to them, so they live for the whole
// program.
int argc_ = 1;
char name_[] = "test_skin_manager";
char* argv_[] = {name_, nullptr};

// sRGB relative luminance: each channel is linearised, then weighted 0.2126, 0.7152 and 0.0722, so
// white gives 1 and black 0.
double luminance(const QColor& c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Contrast ratio from 1 to 21: (lighter + 0.05) / (darker + 0.05), so black on white gives 1.05 /
// 0.05 = 21; the tests require at least 4.5.
double contrast(const QColor& a, const QColor& b)
{
    double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Degrees turned from one hue to the other, kept in 0..359 when the difference is negative: from
// 350 to 10 gives ((10 - 350) % 360 + 360) % 360 = 20.
int hue_distance(const QColor& from, const QColor& to)
{
    return ((to.toHsl().hslHue() - from.toHsl().hslHue()) % 360 + 360) % 360;
}

// The roles compared between a skin's palette and what the application and a widget show.
const QPalette::ColorRole kShownRoles[] = {QPalette::Window,    QPalette::WindowText,     QPalette::Base,
                                           QPalette::Text,      QPalette::Button,         QPalette::ButtonText,
                                           QPalette::Highlight, QPalette::HighlightedText};

// A QApplication per test on the offscreen platform; setenv's last argument 0 keeps a
// QT_QPA_PLATFORM already set.
class SkinManagerApp : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("QT_QPA_PLATFORM", "offscreen", 0); }
    QApplication app{argc_, argv_};
};

}  // namespace

// Runs without the fixture: each skin needs readable contrast in four text and background pairs
// and a window colour no earlier skin used.
TEST(SkinManager, NineBuiltinSkinsEachDistinctAndReadable)
{
    const std::vector<std::string> expected = {
        "AlterMetro (internal)",      "Aluminium (internal)", "Android OS (internal)",
        "BlueGauze (internal)",       "iOS4 (internal)",      "Notes Wood (internal)",
        "Office2010 Blue (internal)", "Topaz (internal)",     "Winter2003 (internal)"};
    EXPECT_EQ(TSkinManager::BuiltinSkins(), expected);
    EXPECT_EQ(TSkinManager().InternalSkins(), expected);

    std::vector<QRgb> windows;
    for (const std::string& name : expected) {
        SCOPED_TRACE(name);
        QPalette p = TSkinManager::SkinPalette(name, 0);
        EXPECT_GE(contrast(p.color(QPalette::WindowText), p.color(QPalette::Window)), 4.5);
        EXPECT_GE(contrast(p.color(QPalette::Text), p.color(QPalette::Base)), 4.5);
        EXPECT_GE(contrast(p.color(QPalette::ButtonText), p.color(QPalette::Button)), 4.5);
        EXPECT_GE(contrast(p.color(QPalette::HighlightedText), p.color(QPalette::Highlight)), 4.5);
        EXPECT_EQ(std::count(windows.begin(), windows.end(), p.color(QPalette::Window).rgb()), 0);
        windows.push_back(p.color(QPalette::Window).rgb());
    }
}

TEST_F(SkinManagerApp, ActiveSkinsPaletteAndThePlatformsBackWhenInactive)
{
    // The platform's palette and style before any skin, compared against after each deactivation.
    const QPalette standard = QApplication::palette();
    const QString standard_style = QApplication::style()->name();
    QWidget window;
    QWidget widget(&window);
    TSkinManager sm;
    // A new manager is inactive and reports Topaz as its skin.
    EXPECT_FALSE(sm.Active());
    EXPECT_EQ(sm.SkinName(), "Topaz (internal)");

    for (const std::string& name : TSkinManager::BuiltinSkins()) {
        SCOPED_TRACE(name);
        sm.SetSkinName(name);
        // Choosing a skin while inactive must leave the application palette alone.
        EXPECT_EQ(QApplication::palette(), standard) << "an inactive manager leaves the palette alone";
        sm.SetActive(true);
        QCoreApplication::processEvents();  // widgets take the new palette from a posted event
        EXPECT_EQ(sm.SkinName(), name);
        // An active skin switches the application to the Fusion style; deactivating puts the
        // earlier style back.
        EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
        const QPalette skin = TSkinManager::SkinPalette(name, 0);
        for (QPalette::ColorRole role : kShownRoles) {
            EXPECT_EQ(QApplication::palette().color(role), skin.color(role)) << role;
            EXPECT_EQ(widget.palette().color(role), skin.color(role)) << role;
        }
        sm.SetActive(false);
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::palette(), standard);
        EXPECT_EQ(widget.palette(), standard);
        EXPECT_EQ(QApplication::style()->name(), standard_style);
    }

    // Choosing another skin while active shows it at once.
    sm.SetSkinName("Topaz (internal)");
    sm.SetActive(true);
    sm.SetSkinName("Android OS (internal)");
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              TSkinManager::SkinPalette("Android OS (internal)", 0).color(QPalette::Window));
}

TEST_F(SkinManagerApp, HueOffsetTurnsEveryColourRoundTheWheel)
{
    TSkinManager sm;
    sm.SetActive(true);
    const QColor window0 = QApplication::palette().color(QPalette::Window);
    const QColor highlight0 = QApplication::palette().color(QPalette::Highlight);

    struct Case {
        int offset;
        int turn;
    };
    // Offsets wrap: 400 turns like 40, -40 like 320 and 360 like 0, while HueOffset still returns
    // the number as set.
    for (Case c : {Case{40, 40}, Case{200, 200}, Case{400, 40}, Case{-40, 320}, Case{360, 0}}) {
        SCOPED_TRACE(c.offset);
        sm.SetHueOffset(c.offset);
        EXPECT_EQ(sm.HueOffset(), c.offset);
        const QColor window = QApplication::palette().color(QPalette::Window);
        const QColor highlight = QApplication::palette().color(QPalette::Highlight);
        // Eight bits a channel round the turned hue by a degree or two.
        EXPECT_NEAR(hue_distance(window0, window), c.turn, 2);
        EXPECT_NEAR(hue_distance(highlight0, highlight), c.turn, 2);
        // Lightness stays within 2 of the start, so only the hue moves.
        EXPECT_NEAR(window.toHsl().lightness(), window0.toHsl().lightness(), 2);
    }

    // Greys have no hue and stay as they are.
    sm.SetSkinName("Aluminium (internal)");
    sm.SetHueOffset(0);
    QPalette plain = QApplication::palette();
    sm.SetHueOffset(40);
    // HighlightedText stays under the offset while Highlight turns, and offset 0 gives back the
    // first palette.
    EXPECT_EQ(QApplication::palette().color(QPalette::HighlightedText), plain.color(QPalette::HighlightedText));
    EXPECT_NE(QApplication::palette().color(QPalette::Highlight), plain.color(QPalette::Highlight));
    sm.SetHueOffset(0);
    EXPECT_EQ(QApplication::palette(), plain);
}

TEST_F(SkinManagerApp, UnknownNamesFallBackToTopaz)
{
    const QPalette topaz = TSkinManager::SkinPalette("Topaz (internal)", 0);
    // Matching is exact: an empty name, another case, a missing suffix or a leading space count as
    // unknown.
    for (const char* name : {"", "Nope", "topaz (internal)", "Topaz", " Winter2003 (internal)"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(TSkinManager::SkinPalette(name, 0), topaz);
        TSkinManager sm;
        // A valid skin is set first, so the fallback is seen to replace it rather than just keep
        // the default.
        sm.SetSkinName("Winter2003 (internal)");
        sm.SetSkinName(name);
        EXPECT_EQ(sm.SkinName(), "Topaz (internal)");
        sm.SetActive(true);
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), topaz.color(QPalette::Window));
    }
}

TEST_F(SkinManagerApp, AManagerWithTwoSkinsLeavesTheActiveOneAlone)
{
    TSkinManager main_sm;
    main_sm.SetSkinName("Winter2003 (internal)");
    main_sm.SetActive(true);
    const QPalette winter = QApplication::palette();
    {
        // A manager limited to its list drops the unknown entry, falls back to Topaz for a skin
        // outside the list, and while inactive leaves main_sm's palette untouched, even when
        // destroyed.
        TSkinManager sm({"Office2010 Blue (internal)", "Topaz (internal)", "No such skin"});
        EXPECT_EQ(sm.InternalSkins(), (std::vector<std::string>{"Office2010 Blue (internal)", "Topaz (internal)"}));
        sm.SetSkinName("Winter2003 (internal)");
        EXPECT_EQ(sm.SkinName(), "Topaz (internal)");
        sm.SetSkinName("Office2010 Blue (internal)");
        EXPECT_EQ(sm.SkinName(), "Office2010 Blue (internal)");
        sm.SetActive(false);
        EXPECT_FALSE(sm.Active());
    }
    EXPECT_EQ(QApplication::palette(), winter);
}
